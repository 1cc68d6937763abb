// fltInfo's and fltLoad's vector attempts for the host's requests.
#ifndef PICT_FILTER_DRAWING_REQUESTS_H
#define PICT_FILTER_DRAWING_REQUESTS_H

#include "abi/pict_filter.h"
#include "format/status.h"
#include "pict_read/raster_read.h"

namespace pict {

// fltInfo's vector attempt: the picture read as a drawing and reported as a
// 24-bit image of the requested (or the library's) size. A request of no
// size gets 400 x 400 for a drawing; a picture whose bit maps made it a
// drawing has a size of its own (`ownSize`), and its resolution.
Status VectorInfo(InfoRequest* request, const OwnSize& ownSize = OwnSize{});

// fltLoad's vector side: a vector load into the caller's drawing, or, with
// `render`, the drawing read and rendered into the host's lines after a
// failed raster attempt.
Status VectorLoad(LoadRequest* request, bool render);

}  // namespace pict

#endif
