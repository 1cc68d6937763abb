// The benchmarks' side of the host: the real plug-in opened by path, images
// in the forms that a save hands over, pictures written with fltSave and
// read back with fltInfo and fltLoad, and drawings made of many shapes.
#ifndef PICT_BENCH_TOOLS_BENCH_HOST_H
#define PICT_BENCH_TOOLS_BENCH_HOST_H

#include <cstdint>
#include <string>
#include <vector>

#include "abi/pict_filter.h"
#include "bench/tools/synthetic_images.h"
#include "platform/kernel/kernel_host.h"

namespace bench {

using Bytes = std::vector<uint8_t>;

// libpictfilter.so of this build, opened once; aborts when it cannot load.
const FilterModule& Plugin();

// An image as the host hands it to a save at `depth`: 24 bits blue, green,
// red; 16 bits x-5-5-5 low byte first; 8 bits palette indices with the
// palette block (entries blue, green, red, 0 from byte 8 on).
struct DepthImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  int32_t rowBytes = 0;
  Bytes rows;  // top line first
  Bytes paletteBlock;
  int32_t colours = 0;
};

// False when the image has more colours than an 8-bit palette holds.
bool ToDepth(const RgbImage& image, int32_t depth, DepthImage* out);

// fltSave in raster mode; the filter's status.
int32_t SavePicture(const DepthImage& image, const std::string& path);

// The bytes of a file (empty when it cannot be read).
Bytes ReadFileBytes(const std::string& path);

// A folder for the benchmarks' files, made once: in /dev/shm when it is
// writable, else in $TMPDIR or /tmp.
std::string ScratchDir();

// fltInfo in raster mode on a kernel file name; the filter's status.
int32_t InfoPicture(const std::string& name, FileInfo* info);

// A version-2 drawing of `shapes` shapes (lines, rectangles, ovals, round
// rectangles, arcs, polygons and some text, in many colours and pen sizes)
// on a frame of width x height.
Bytes DrawingPicture(int32_t width, int32_t height, int32_t shapes, uint64_t seed);

// The preamble and the version-2 picture start (picSize, picFrame, VersionOp,
// HeaderOp) of a `width` x `height` picture, for benchmarks that write their
// own opcodes after it.
Bytes PictureStart(int32_t width, int32_t height);

// A host bitmap record without pixel storage that a load fills with
// palette and orders; released (its palette) when it goes.
class LoadBitmap {
 public:
  LoadBitmap(int32_t width, int32_t height, int32_t bitsPerPixel);
  LoadBitmap(const LoadBitmap&) = delete;
  LoadBitmap& operator=(const LoadBitmap&) = delete;
  ~LoadBitmap();
  BitmapHandle* get() { return &record_; }

 private:
  BitmapHandle record_;
};

// A raster-mode fltLoad request of page 1 of `name` into `bitmap`, lines to
// `onLine` with `userData`, read through a 64 KiB buffer. A drawing is
// rendered at `renderWidth` x `renderHeight` (0: the size fltInfo gave) and
// 72 dpi.
LoadRequest RasterLoadRequest(const char* name, BitmapHandle* bitmap, FileInfo* info, LineCallback onLine,
                              void* userData, int32_t renderWidth = 0, int32_t renderHeight = 0);

}  // namespace bench

#endif
