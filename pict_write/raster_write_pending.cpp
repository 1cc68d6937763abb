// Placeholder until raster writing lands.
#include "pict_write/raster_write.h"

namespace pict {

Status WriteRasterPicture(SaveRequest*) { return ERROR_INVALID_REQUEST; }

}  // namespace pict
