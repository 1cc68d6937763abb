// Pictures that hold a CompressedQuickTime image, built byte by byte: the
// opcode's head (matrix, matte, mode, srcRect, mask), the image description
// and the codec's data.
#ifndef PICT_TESTS_SUPPORT_QUICKTIME_PICTURES_H
#define PICT_TESTS_SUPPORT_QUICKTIME_PICTURES_H

#include <cstdint>

#include "support/picture_builder.h"

namespace pict_test {

struct QuickTimeFields {
  uint32_t codec = 0;  // four characters, big-endian
  int width = 0, height = 0, depth = 24;
  Bytes data;                     // the compressed image
  int64_t dataSizeField = -1;     // the description's dataSize; -1: data.size()
  uint32_t descriptionSize = 86;  // idSize; bytes beyond 86 are zeros
  Bytes description;              // a whole description to write instead (its own idSize)
  Bytes matte;                    // matteSize bytes between the head and the mask
  Bytes mask;                     // maskSize bytes (a region)
  int64_t opcodeLengthDelta = 0;  // added to the opcode's 32-bit length
  // a, b, u, c, d, v, tx, ty, w (16.16, the third column 2.30): identity.
  uint32_t matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
  int srcTop = 0, srcLeft = 0, srcBottom = -1, srcRight = -1;  // srcRect; -1: the image's height, width
};

// A 16.16 fixed-point number.
inline uint32_t Fixed(double value) { return static_cast<uint32_t>(static_cast<int32_t>(value * 65536.0)); }

// The opcode 0x8200 with its 32-bit length and data, at the builder's end.
void AppendCompressedQuickTime(PictureBuilder& b, const QuickTimeFields& fields);

// A version-2 picture of frame height x width holding the image; a plain
// 8-bit bit map of `behind` rows (width bytes each) follows when given.
Bytes QuickTimePicture(const QuickTimeFields& fields, const std::vector<Bytes>& behind = {});

}  // namespace pict_test

#endif
