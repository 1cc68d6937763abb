// Shared pieces of the raster reading tests: pictures of a few rows built
// with the PictureBuilder, and the load and information calls with what they
// delivered.
#ifndef PICT_TESTS_RASTER_READ_HELPERS_H
#define PICT_TESTS_RASTER_READ_HELPERS_H

#include <cstdint>
#include <string>
#include <vector>

#include "abi/pict_filter.h"
#include "support/picture_builder.h"

namespace pict_test {

// Rows of `rowBytes` bytes with a pattern that differs per row and column.
std::vector<Bytes> PatternRows(int rows, int rowBytes, int seed = 0);

// A PixMap description of an indexed picture `width` x `height` (rowBytes
// even, the given depth, a grey colour table of 2^depth entries).
PictureBuilder::PixMap IndexedPixMap(int width, int height, int depth);
// A direct pixel map of 16 or 32 bits (cmpCount 3 or 4 at 32 bits).
PictureBuilder::PixMap DirectPixMap(int width, int height, int pixelSize, int cmpCount);

// A version-2 picture of one 8-bit PackBitsRect holding `rows`.
Bytes PackBits8Picture(int width, const std::vector<Bytes>& rows);

struct InfoResult {
  int32_t status = 0;
  FileInfo info{};
  int32_t requestPage = 0;
};
// fltInfo in raster mode through the real plug-in.
InfoResult RasterInfo(const Bytes& picture, int32_t pageNumber = 1);

struct LoadOptions {
  int32_t readBufferSize = 31744;
  int32_t partialLoad = 0, firstLine = 0, lineCount = 0;
  int32_t pageNumber = 1;
  int32_t bitmapBitsPerPixel = 0;  // 0: the picture's
  int32_t stopAtRow = -1;          // the callback returns `stopResult` there
  int32_t stopResult = 0;
  bool throughFilter = false;  // fltLoad of the plug-in instead of LoadRaster
};
struct LoadResult {
  int32_t status = 0;
  std::vector<Bytes> lines;
  std::vector<int32_t> flags;
  std::vector<int32_t> rows;
  int32_t colorCount = -1, colorOrder = -1, rowOrder = -1;
  std::vector<uint32_t> palette;  // 0xRRGGBB as the kernel holds it
  int32_t pageNumber = 0;
};
// Loads `picture` described by `info` (format 56 is set). Line bytes are
// (width x bits + 7) / 8.
LoadResult LoadPicture(const Bytes& picture, FileInfo info, const LoadOptions& options = {});
// The FileInfo of a picture of this size and depth.
FileInfo MakeInfo(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t pageCount = 0);

}  // namespace pict_test

#endif
