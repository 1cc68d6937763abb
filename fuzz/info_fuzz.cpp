// fltInfo over an in-memory picture, in raster mode (with its fall-back to
// the drawing) and in vector mode.
//
// Control bytes, then the picture file:
//   0     fail the nth allocation (0: none)
//   1     make the nth read short (0: none)
//   2     bit 0: vector mode; bit 1: ask the library for the size (sizeMode
//         from byte 3 instead of 1)
//   3     sizeMode
//   4     InfoRequest.pageNumber, signed
//   5, 6  requestedWidth, signed 16 bits
//   7, 8  requestedHeight, signed 16 bits
#include <cstring>

#include "format/file_info.h"
#include "fuzz/fuzz_support.h"
#include "platform/kernel/kernel.h"

using namespace pict_fuzz;

namespace {

constexpr size_t kControlSize = 9;
constexpr uint8_t kHostPattern = 0x5A;

bool HostBytesKept(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != kHostPattern) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  BindVectorLibraryOfThisBuild();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInput input(data, size, kControlSize);
  const LeakGuard leaks("fuzz_info");
  {
    const MemoryPicture picture(input.Payload());
    const int32_t handle = KernelFileOpen(picture.name(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
    Require(handle >= 0, "the in-memory picture opens");

    FileInfo info;
    InfoRequest request;
    std::memset(&info, kHostPattern, sizeof info);
    std::memset(&request, kHostPattern, sizeof request);
    const uint8_t flags = input.Control(2);
    request.fileHandle = handle;
    request.fileInfo = &info;
    request.mode = (flags & 1) ? PICT_MODE_VECTOR : PICT_MODE_RASTER;
    request.sizeMode = (flags & 2) ? input.Control(3) : 1;
    request.pageNumber = static_cast<int8_t>(input.Control(4));
    request.requestedWidth = static_cast<int16_t>(input.Control16(5));
    request.requestedHeight = static_cast<int16_t>(input.Control16(7));
    request.xResolution = 72;
    request.yResolution = 72;

    int32_t result;
    {
      const ArmedFaults faults(input.Control(0), input.Control(1));
      result = fltInfo(&request);
    }
    RequireResult(IsEntryPointCode(result) || IsVectorLibraryCode(result), result,
                  "fltInfo returns one of the filter's codes");
    Require(request.fileHandle == handle, "InfoRequest.fileHandle is left as it was");
    Require(HostBytesKept(info.host0, sizeof info.host0) && HostBytesKept(info.host8, sizeof info.host8) &&
                HostBytesKept(info.host36, sizeof info.host36),
            "fltInfo leaves the host's bytes of FileInfo alone");
    Require(HostBytesKept(request.host0, sizeof request.host0) &&
                HostBytesKept(request.host56, sizeof request.host56) &&
                HostBytesKept(request.host524, sizeof request.host524),
            "fltInfo leaves the host's bytes of InfoRequest alone");
    if (result == SUCCESS) {
      Require(info.format == PICT_FORMAT_ID, "FileInfo.format is 56");
      Require(info.width >= 0 && info.height >= 0, "the image size is not negative");
      Require(info.imageSize == pict::ImageSize(info.bitsPerPixel, info.width, info.height),
              "FileInfo.imageSize follows width, height and depth");
      Require(std::memchr(info.compression, '\0', sizeof info.compression) != nullptr ||
                  HostBytesKept(reinterpret_cast<const uint8_t*>(info.compression), sizeof info.compression),
              "FileInfo.compression stays NUL-terminated inside its field");
      if (request.mode == PICT_MODE_VECTOR) Require(info.bitsPerPixel == 24, "a drawing is reported as 24 bits");
    }
    // The handle is the host's: still open, and closed here.
    const int32_t position = KernelFileSeek(handle, 0, KERNEL_SEEK_CURRENT);
    Require(position >= 0, "the host's handle is still open after fltInfo");
    KernelFileClose(handle);
  }
  leaks.Verify();
  return 0;
}
