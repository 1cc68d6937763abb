// Asking the filter about a picture (fltInfo in raster mode), as both
// `pict info` and `pict convert` need it.
#ifndef PICT_CLI_PICTURE_QUERY_H
#define PICT_CLI_PICTURE_QUERY_H

#include <cstdint>
#include <string>

#include "abi/pict_filter.h"
#include "cli/picture_input.h"
#include "platform/kernel/kernel_host.h"

namespace pict_cli {

inline constexpr int32_t kDefaultDrawingSize = 400;
inline constexpr int32_t kDefaultResolution = 72;  // QuickDraw's, for pictures whose header has none

struct DrawingSize {
  int32_t width = kDefaultDrawingSize;
  int32_t height = kDefaultDrawingSize;
};

struct PictureFacts {
  FileInfo info{};
  bool drawing = false;  // no bit map: described as the rendered drawing
  int32_t page = 1;      // the page asked about, as the filter clamped it
  int32_t pages = 1;
};

// fltInfo on the open input. SUCCESS or the filter's code (or
// ERROR_FILE_OPEN when the kernel cannot open the file).
int32_t QueryPicture(const FilterModule& filter, const PictureInput& input, int32_t page, const DrawingSize& size,
                     PictureFacts* facts);

}  // namespace pict_cli

#endif
