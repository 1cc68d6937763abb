// Raster writing: a version-2 picture with one PackBits bit-map record.
#ifndef PICT_WRITE_RASTER_WRITE_H
#define PICT_WRITE_RASTER_WRITE_H

#include "abi/pict_filter.h"
#include "format/status.h"

namespace pict {

// fltSave in raster mode.
Status WriteRasterPicture(SaveRequest* request);

}  // namespace pict

#endif
