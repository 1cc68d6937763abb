// The data of a QuickTime image opcode (CompressedQuickTime, 0x8200), as both
// readers see it: the opcode's head (matrix, matte, mode, srcRect, mask) and
// the image description in front of the compressed data, where the image
// lands in the picture, and the writer's stand-in for readers without
// QuickTime that may follow the opcode.
#ifndef PICT_KERNEL_IO_QUICKTIME_HEAD_H
#define PICT_KERNEL_IO_QUICKTIME_HEAD_H

#include <cstddef>
#include <cstdint>

#include "format/big_endian.h"
#include "format/opcodes.h"
#include "format/status.h"
#include "platform/kernel/kernel_image.h"

namespace pict {

// What the opcode's data says of its image. The data is: version (2), a
// 3 x 3 matrix (36), matteSize (4), matteRect (8), mode (2), srcRect (8),
// accuracy (4), maskSize (4), the matte (matteSize bytes: a description and
// its data), the mask region (maskSize bytes), then the image description
// and the compressed data.
struct QuickTimeImage {
  int32_t matrix[9] = {};  // a, b, u, c, d, v, tx, ty, w: 16.16, the third column 2.30
  uint32_t matteSize = 0;
  PictRect matteRect;
  int32_t mode = 0;
  PictRect srcRect;  // the part of the image drawn, in the image's pixels
  uint32_t maskSize = 0;
  int32_t maskOffset = 0;  // file offset of the mask region (maskSize bytes)
  // The image description.
  uint32_t codec = 0;  // cType, four characters
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  int32_t descriptionOffset = 0;  // file offset of the description (its size field)
  int32_t descriptionSize = 0;
  int32_t dataOffset = 0;  // file offset of the compressed data
  int32_t dataSize = 0;
};

// Reads the opcode data of `length` bytes that starts at `offset` (behind
// the opcode's 32-bit length). ERROR_FILE_READ when the file ends inside
// what must be read; ERROR_INVALID_REQUEST when the description does not
// fit the opcode's data or claims no size; ERROR_UNSUPPORTED_COMPRESSION when
// the data is too short to hold any description. Moves the file.
Status ReadQuickTimeImage(int32_t file, int32_t offset, uint32_t length, QuickTimeImage& image);

// The decoder's view of the image's data.
KernelImageSource QuickTimeSource(int32_t file, const QuickTimeImage& image);

// Where the image lands: the part of the image inside srcRect (`part`, in
// the image's pixels; empty when srcRect misses the image) and the
// rectangle that the matrix puts it on, in picture coordinates. A matrix
// that turns or skews the image puts it on the bounding rectangle of the
// turned part (`turned` set); a perspective column is not applied.
struct QuickTimePlacement {
  PictRect part;
  double top = 0, left = 0, bottom = 0, right = 0;
  bool turned = false;
  bool Empty() const { return part.right <= part.left || part.bottom <= part.top; }
  // The place to whole coordinates, as a bit map's dstRect is given.
  PictRect Rounded() const;
};
QuickTimePlacement PlaceQuickTimeImage(const QuickTimeImage& image);

// Writers store a drawing for readers without QuickTime right behind the
// opcode: a plain bit map on the image's place, or QuickTime's notice
// ("QuickTime and a ... decompressor are needed to see this picture.") in
// lines of text over it, the first of which begins with "QuickTime". Once the
// image is drawn from its data, its stand-in is not drawn over it. Opcodes
// that draw nothing keep the stand-in pending; the first that draws ends it,
// whether it is the stand-in or not.
struct QuickTimeStandIn {
  bool pending = false;   // nothing drawn since the image
  bool inNotice = false;  // the lines of the notice are being passed
  PictRect place{};       // the image's place, rounded
};

// Looks for the stand-in of an image drawn on `place`.
QuickTimeStandIn ExpectStandIn(const PictRect& place);
// A bit-map record: true when it is the stand-in (on the image's place).
bool TakeStandInBitMap(QuickTimeStandIn& standIn, const PictRect& destination);
// A text record (LongText, DHText, DVText, DHDVText) given by its bytes
// behind the opcode: true when it is a line of the notice.
bool TakeStandInText(QuickTimeStandIn& standIn, int32_t opcode, const uint8_t* record, size_t size);

}  // namespace pict

#endif
