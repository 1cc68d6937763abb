/*
 * Defines libtiff functions under the names that tiffio.h declares, so callers compile against the
 * header without linking the library. TiffLibraryReady has a table of untyped pointers filled by
 * name, and each forwarder calls through its slot. TiffLibraryReady must therefore have returned
 * true before a forwarder runs.
 */
#include "image_io/tiff_library.h"

#include <tiffio.h>

#include <cstdarg>
#include <iterator>

#include "platform/kernel/runtime_library.h"

namespace pict_cli {
namespace {

using kernel::LibraryFunction;
using kernel::RuntimeLibrary;

struct TiffFunctions {
  void *TIFFOpen, *TIFFClose, *TIFFFlush, *TIFFVSetField, *TIFFWriteScanline, *TIFFSetErrorHandler,
      *TIFFSetWarningHandler;
} tiff;

// One name gives both the symbol to look up and the slot for its address, so the two cannot drift
// apart.
#define TIFF_FUNCTION(name) \
  LibraryFunction { #name, &tiff.name }

const LibraryFunction kTiffFunctions[] = {
    TIFF_FUNCTION(TIFFOpen),
    TIFF_FUNCTION(TIFFClose),
    TIFF_FUNCTION(TIFFFlush),
    TIFF_FUNCTION(TIFFVSetField),
    TIFF_FUNCTION(TIFFWriteScanline),
    TIFF_FUNCTION(TIFFSetErrorHandler),
    TIFF_FUNCTION(TIFFSetWarningHandler),
};
const char* const kTiffNames[] = {"libtiff.so.6", nullptr};
RuntimeLibrary tiffLibrary{kTiffNames, kTiffFunctions, std::size(kTiffFunctions)};

// The header's declaration gives the untyped slot its signature back.
#define TIFF_CALL(name) reinterpret_cast<decltype(&::name)>(tiff.name)

}  // namespace

bool TiffLibraryReady() { return kernel::LoadRuntimeLibrary(&tiffLibrary); }

}  // namespace pict_cli

// The functions of libtiff that the writer calls, under their own names,
// forwarding to the library that TiffLibraryReady opened.
using pict_cli::tiff;

TIFF* TIFFOpen(const char* name, const char* mode) { return TIFF_CALL(TIFFOpen)(name, mode); }
void TIFFClose(TIFF* tif) { TIFF_CALL(TIFFClose)(tif); }
int TIFFFlush(TIFF* tif) { return TIFF_CALL(TIFFFlush)(tif); }
// C++ cannot pass a variable argument list on to another variadic function, so the values travel
// as a va_list, which TIFFVSetField takes.
int TIFFSetField(TIFF* tif, uint32_t tag, ...) {
  va_list arguments;
  va_start(arguments, tag);
  const int result = TIFF_CALL(TIFFVSetField)(tif, tag, arguments);
  va_end(arguments);
  return result;
}
int TIFFWriteScanline(TIFF* tif, void* buf, uint32_t row, uint16_t sample) {
  return TIFF_CALL(TIFFWriteScanline)(tif, buf, row, sample);
}
TIFFErrorHandler TIFFSetErrorHandler(TIFFErrorHandler handler) { return TIFF_CALL(TIFFSetErrorHandler)(handler); }
TIFFErrorHandler TIFFSetWarningHandler(TIFFErrorHandler handler) { return TIFF_CALL(TIFFSetWarningHandler)(handler); }
