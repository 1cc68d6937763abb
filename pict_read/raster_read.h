// Raster reading: picture information and the line-by-line load.
#ifndef PICT_READ_RASTER_READ_H
#define PICT_READ_RASTER_READ_H

#include "abi/pict_filter.h"
#include "format/status.h"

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

// fltInfo in raster mode: header, first bit-map record, pages; fills the
// request's FileInfo. Reads through request->fileHandle, never closes it.
// When the picture's bit maps make a drawing (PICTURE_IS_DRAWING),
// `ownSize` (when given) receives the picture's own size.
Status GetRasterInfo(InfoRequest* request, OwnSize* ownSize = nullptr);

// fltLoad in raster mode: delivers the picture's lines to the callback. When
// the callback ends the load (a result other than SUCCESS), that result is
// returned and `loadIsOver` (when given) is set: the host asked to stop, the
// picture did not fail. It is set too when the picture's QuickTime image,
// which the kernel decodes, is broken and no bit map stands behind it: the
// picture has no other reading. And it is set for every failure of the
// picture but those that LeavesPictureToDrawing names.
Status LoadRaster(LoadRequest* request, bool* loadIsOver = nullptr);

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
