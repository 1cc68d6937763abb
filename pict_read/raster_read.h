// Raster reading: picture information and the line-by-line load.
#ifndef PICT_READ_RASTER_READ_H
#define PICT_READ_RASTER_READ_H

#include <cstdint>

#include "format/status.h"
#include "kernel_io/line_sink.h"

namespace pict {

// What a picture with bit maps measures of its own: its frame (an extended
// header's srcRect, at the header's resolution), for a drawing that holds
// them and is rendered whole.
struct OwnSize {
  int32_t width = 0;
  int32_t height = 0;
  bool hasResolution = false;
  int32_t xResolution = 0;
  int32_t yResolution = 0;

  bool known() const { return width > 0 && height > 0; }
};

// What raster information finds, for the entry point to tell the host.
struct RasterDescription {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;  // the depth of the lines: 15 bits as 16, 2 as 4
  // "Run Length", "QuickTime JPEG" and the like; null for plain rows.
  const char* compression = nullptr;
  int32_t colorOrder = 0;  // 1: pixels of more than 8 bits, blue-green-red
  int32_t pageCount = 0;   // the pages found: 1, or more
  int32_t pageNumber = 1;  // in: the page asked for; out: clamped to the pages
  // A version-2 header's resolution, known as soon as the header is read,
  // whatever comes after it.
  bool hasResolution = false;
  int32_t xResolution = 0;
  int32_t yResolution = 0;
  // A picture whose bit maps make it a drawing (PICTURE_IS_DRAWING): its
  // own size.
  OwnSize ownSize;
};

// fltInfo in raster mode: header, first bit-map record, pages. Reads through
// `file` (the host's handle), never closes it.
Status GetRasterInfo(int32_t file, RasterDescription& description);

// How a raster load ended: its status, and whether the drawing reader is to
// read the picture next. It is not when the sink ended the load (a result
// other than SUCCESS, returned as it stands: the host asked to stop, the
// picture did not fail), nor when the picture's QuickTime image, which the
// kernel decodes, is broken with no bit map behind it (the picture has no
// other reading), nor after any failure of the picture but those that
// LeavesPictureToDrawing names.
struct RasterLoad {
  Status status;
  bool drawingNext = false;
};

// fltLoad in raster mode: delivers the picture's lines to `sink`.
// `plan.pageNumber` receives the page taken.
RasterLoad LoadRaster(LoadPlan& plan, LineSink& sink);

// The raster answers that leave a picture to the drawing reader: no bit map
// (END_OF_PICTURE), a bit map with drawing around it (PICTURE_IS_DRAWING), a
// QuickTime image without a decoder. Any other failure is the picture's own:
// a drawing reading would meet the same broken file or lack of memory, or
// hide why.
inline bool LeavesPictureToDrawing(const Status& raster) {
  return raster.code == END_OF_PICTURE || raster.code == PICTURE_IS_DRAWING ||
         raster.code == ERROR_UNSUPPORTED_COMPRESSION;
}

}  // namespace pict

#endif
