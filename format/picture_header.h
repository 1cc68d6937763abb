// The start of a picture, read once for every reader and host: picSize,
// picFrame, the version mark, and a version-2 picture's header opcode with
// its resolution and source rectangle. Parsed from bytes, so that the raster
// reading, the drawing reader and the command line's sniffer read the same
// fields the same way.
#ifndef PICT_FORMAT_PICTURE_HEADER_H
#define PICT_FORMAT_PICTURE_HEADER_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "format/big_endian.h"

namespace pict {

// Bytes from picSize to the end of a version-2 HeaderOp's data: as many as
// ParsePictureHeader ever looks at.
inline constexpr size_t kPictureHeaderBytes = 40;

struct PictureHeader {
  int32_t version = 0;  // 1 or 2
  // picFrame as stored: the raster reading takes its coordinates unsigned,
  // QuickDraw (and so the drawing reader) signed.
  PictRect picFrame;
  // The picture's own size: picFrame, or an extended header's srcRect when
  // that has a size (unsigned coordinates).
  PictRect frame;
  PictRect srcRect;          // an extended header's, as stored
  bool hasHeaderOp = false;  // version 2: HeaderOp follows the version opcode
  bool extended = false;     // HeaderOp's version is 0xFFFE
  // Version 2: 72 dpi, or an extended header's hRes and vRes (the integer
  // part of their 16.16 values). Version 1 carries none.
  bool hasResolution = false;
  int32_t xResolution = 0;
  int32_t yResolution = 0;
  // Where the first drawing opcode stands, counted from picSize.
  int32_t firstOpcode = 0;

  // The frame in QuickDraw's signed coordinates, as a drawing is placed:
  // picFrame, or an extended header's srcRect when that has a size.
  PictRect SignedFrame() const;
};

enum class HeaderParse : uint8_t {
  kPicture,      // `header` holds the picture's header
  kNotAPicture,  // the bytes are there but hold no version marks
  kShort,        // fewer bytes than the marks need
};

// Parses the header that starts at `bytes` (picSize first). A version-1
// picture has 0x11 0x01 behind picFrame. A version-2 picture has the version
// opcode 0x0011 with the version 0x02FF, then HeaderOp 0x0C00 and its 24
// bytes; a version-2 picture that goes straight to a one-byte opcode in two
// bytes (an empty picture: 0x00FF) has no header data and is read as the
// standard header would give it. Anything else after the version, a HeaderOp
// of another number among them, is not a picture header.
HeaderParse ParsePictureHeader(std::span<const uint8_t> bytes, PictureHeader& header);

}  // namespace pict

#endif
