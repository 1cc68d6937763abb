// Files that sit beside pictures in Macintosh archives and hold one image,
// read as the picture that draws it: QuickTime image files ('idsc' and
// 'idat' atoms: the image description and the compressed data), drawn by a
// CompressedQuickTime opcode and so decoded by the kernel's image-decoding
// service, and MacPaint files (a 512-byte header of patterns, then 720
// PackBits-packed rows of 72 bytes: 576 x 720 pixels of 1 bit), drawn as a
// 1-bit bit map. The filter then reads them as it reads any picture.
#ifndef PICT_MAC_CONTAINERS_FOREIGN_IMAGES_H
#define PICT_MAC_CONTAINERS_FOREIGN_IMAGES_H

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pict_cli {

enum class ForeignKind { kNone, kQuickTimeImage, kMacPaint };

inline constexpr int32_t kMacPaintWidth = 576;
inline constexpr int32_t kMacPaintHeight = 720;
inline constexpr int32_t kMacPaintRowBytes = 72;
inline constexpr size_t kMacPaintHeaderSize = 512;

// What the bytes of a whole file are: a QuickTime image file whose atoms
// cover the file and hold a description and data, or a MacPaint file whose
// header starts with its version (0, 2 or 3) and whose rows unpack to all
// 720 rows; kNone for anything else (a picture is never asked about).
// `macPaintType` says a container named the file type 'PNTG': then any
// header is taken.
ForeignKind RecogniseForeign(std::span<const uint8_t> file, bool macPaintType = false);

// A cheap look at the first bytes of a file of `fileSize` bytes: false when
// it cannot be either, so that other files are not read whole to find out.
bool MightBeForeign(std::span<const uint8_t> start, uint64_t fileSize);

// The picture (with its 512-byte preamble) that draws the file's image.
// False when the file is not of `kind` after all (cut short, or atoms that
// lie). Reads only the bytes it is given, so that it can be fuzzed alone.
bool PictureOfForeign(std::span<const uint8_t> file, ForeignKind kind, std::vector<uint8_t>* picture);

// "QuickTime image", "MacPaint": what pict info says the file is.
const char* ForeignKindName(ForeignKind kind);
// "quicktime-image", "macpaint": the same for --json.
const char* ForeignKindKey(ForeignKind kind);

}  // namespace pict_cli

#endif
