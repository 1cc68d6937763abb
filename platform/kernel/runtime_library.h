// Libraries that the kernel opens when it first needs them (dlopen), not when
// it is loaded: a process that never meets a compressed image does not load
// an image codec and the libraries behind it, and a system without one
// still reads every other image.
//
// A library is described by its file names and the functions wanted of it;
// LoadRuntimeLibrary opens it once for the process and fills each function's
// address. Code calls the functions through those addresses: either directly
// (a record of function pointers) or, for code written against the library's
// header, through functions of the same names that forward to them
// (image_libraries.cpp), so that the decoders read as ordinary library code.
#ifndef PICT_PLATFORM_KERNEL_RUNTIME_LIBRARY_H
#define PICT_PLATFORM_KERNEL_RUNTIME_LIBRARY_H

#include <cstddef>
#include <mutex>

namespace kernel {

// A function wanted of a library: its name, and where its address goes.
struct LibraryFunction {
  const char* name;
  void** address;
};

struct RuntimeLibrary {
  const char* const* fileNames;  // tried in order; ends with a null
  const LibraryFunction* functions;
  size_t functionCount;
  std::once_flag once{};
  bool loaded = false;
};

// Opens the library at the first call, from any thread: the first of its
// file names that opens and has every function is kept open for the
// process, and true. False when none does (a file without every function is
// closed again); the verdict holds for the process.
bool LoadRuntimeLibrary(RuntimeLibrary* library);

}  // namespace kernel

#endif
