// The start of a picture file: 512 bytes of preamble, picSize, picFrame, and
// the version mark that tells a version-1 picture (one-byte opcodes) from a
// version-2 picture (two-byte opcodes at even offsets, behind HeaderOp).
#ifndef PICT_READ_PICTURE_HEADER_H
#define PICT_READ_PICTURE_HEADER_H

#include <cstdint>

#include "format/big_endian.h"
#include "format/picture_format.h"
#include "format/status.h"

namespace pict {

struct PictureHeader {
  int32_t version = 0;         // 1 or 2
  PictRect frame;              // picFrame, or the extended header's srcRect
  bool hasResolution = false;  // version 2: the resolution fields below hold
  int32_t xResolution = 0;
  int32_t yResolution = 0;
};

// Width and height of a rectangle, right - left and bottom - top.
inline int32_t RectWidth(const PictRect& r) { return r.right - r.left; }
inline int32_t RectHeight(const PictRect& r) { return r.bottom - r.top; }

// The strict reading of raster information: a version-2 header must carry
// the version and HeaderOp marks, else ERROR_FILE_READ, with `marksMissing`
// (when given) set to tell it from a read that failed. Leaves the file on the
// first opcode.
Status ReadPictureHeader(int32_t file, PictureHeader& header, bool* marksMissing = nullptr);

// The lenient reading of the raster load: anything that is not a version-1
// mark is taken as version 2; the file is left on the first opcode when the
// marks are there, else where the reads left it.
Status ReadPictureHeaderLenient(int32_t file, int32_t& version);

}  // namespace pict

#endif
