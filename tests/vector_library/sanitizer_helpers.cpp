// Fontconfig parses its configuration files once per process and keeps
// parts of them without a pointer that the leak checker can see; that is
// the system library's, not the vector library's. Under the sanitizers the
// leak checker asks the program for suppressions through this hook.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
