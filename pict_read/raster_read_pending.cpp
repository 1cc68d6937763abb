// Placeholder until raster reading lands: every raster request fails, so the
// entry points go on to the drawing.
#include "pict_read/raster_read.h"

namespace pict {

Status GetRasterInfo(InfoRequest*) { return ERROR_INVALID_REQUEST; }
Status LoadRaster(LoadRequest*) { return ERROR_INVALID_REQUEST; }

}  // namespace pict
