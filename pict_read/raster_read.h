// Raster reading: picture information and the line-by-line load.
#ifndef PICT_READ_RASTER_READ_H
#define PICT_READ_RASTER_READ_H

#include "abi/pict_filter.h"
#include "format/status.h"

namespace pict {

// fltInfo in raster mode: header, first bit-map record, pages; fills the
// request's FileInfo. Reads through request->fileHandle, never closes it.
Status GetRasterInfo(InfoRequest* request);

// fltLoad in raster mode: delivers the picture's lines to the callback. When
// the callback ends the load (a result other than SUCCESS), that result is
// returned and `loadIsOver` (when given) is set: the host asked to stop, the
// picture did not fail. It is set too when the picture's QuickTime image,
// which the kernel decodes, is broken and no bit map stands behind it: the
// picture has no other reading.
Status LoadRaster(LoadRequest* request, bool* loadIsOver = nullptr);

}  // namespace pict

#endif
