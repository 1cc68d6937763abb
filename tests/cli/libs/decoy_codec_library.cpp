// A stand-in for a codec library: loadable, without the library's functions.
#include <unistd.h>

namespace {

__attribute__((constructor)) void SayLoaded() {
  static const char kText[] = "decoy codec library loaded\n";
  ssize_t ignored = write(STDERR_FILENO, kText, sizeof kText - 1);
  (void)ignored;
}

}  // namespace
