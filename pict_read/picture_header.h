// The raster reading's two readings of the picture's header (the format's
// one header parse, format/picture_header.h): the strict one of raster
// information and the lenient one of the raster load.
#ifndef PICT_READ_PICTURE_HEADER_H
#define PICT_READ_PICTURE_HEADER_H

#include <cstdint>

#include "format/big_endian.h"
#include "format/picture_format.h"
#include "format/picture_header.h"
#include "format/status.h"

namespace pict {

// Width and height of a rectangle, right - left and bottom - top.
inline int32_t RectWidth(const PictRect& r) { return r.right - r.left; }
inline int32_t RectHeight(const PictRect& r) { return r.bottom - r.top; }

// The strict reading of raster information: ERROR_FILE_READ for a file that
// holds no picture header, with `marksMissing` (when given) set to tell it
// from a file that ends inside the header. Leaves the file on the first
// opcode.
Status ReadPictureHeader(int32_t file, PictureHeader& header, bool* marksMissing = nullptr);

// The lenient reading of the raster load: anything that is not a version-1
// picture is taken as version 2; the file is left on the first opcode when
// the header is a picture's, else behind the 20 bytes that the marks would
// fill.
Status ReadPictureHeaderLenient(int32_t file, int32_t& version);

}  // namespace pict

#endif
