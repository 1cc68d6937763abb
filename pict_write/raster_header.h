// The shape of a raster picture as the writer produces it: the bit-map record
// and field values per depth, the row sizes, and the header up to the first
// row (preamble, picture header, DefHilite, Clip and the bit-map record).
#ifndef PICT_WRITE_RASTER_HEADER_H
#define PICT_WRITE_RASTER_HEADER_H

#include <cstddef>
#include <cstdint>

#include "format/big_endian.h"
#include "format/limits.h"
#include "format/opcodes.h"
#include "format/readable_rows.h"
#include "format/status.h"

namespace pict {

// Field values of the one bit-map record, by depth.
struct DepthFormat {
  int32_t bitsPerPixel;
  uint16_t opcode;  // PackBitsRect (0x98) with a colour table, or DirectBitsRect (0x9A)
  uint16_t packType;
  uint16_t pixelType;
  uint16_t pixelSize;
  uint16_t cmpCount;
  uint16_t cmpSize;
  uint16_t transferMode;  // srcCopy (0), or ditherCopy (64) at 16 bits
};

// Rows narrower than kPlainRowBytes (format/picture_format.h) are stored
// plain, as the PICT format has it for every bit-map record: at 1, 4 and 8
// bits in a BitsRect, at 16 bits in a DirectBitsRect of packType 1 (rows not
// packed). At 24 bits rowBytes is 4 x width, so only one-pixel-wide images
// would qualify; they stay packed.

// The format for 1, 4, 8, 16 or 24 bits per pixel; null for any other depth.
const DepthFormat* FindDepthFormat(int32_t bitsPerPixel);

inline bool HasColorTable(const DepthFormat& format) { return format.opcode == kOpPackBitsRect; }

// Largest values the picture's fields can hold (kLargestDimension,
// kLargestRowBytes): format/limits.h.

// Rows whose rowBytes is above kOneByteCountRowBytes take two-byte counts.

struct RasterLayout {
  const DepthFormat* format = nullptr;
  uint16_t opcode = 0;     // the format's, or BitsRect for narrow indexed rows
  uint16_t packType = 0;   // the format's, or 1 for narrow 16-bit rows, 2 for one 24-bit pixel
  bool plainRows = false;  // rows stored as they are, without counts
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowBytes = 0;         // as the record states it (4 x width at 24 bits; padded, see readable_rows.h)
  int32_t hostRowBytes = 0;     // bytes of the host's row (3 x width at 24 bits)
  int32_t packedRowBytes = 0;   // bytes handed to PackBits per row (3 or 4 x width at 24 bits), or stored plain
  uint16_t cmpCount = 0;        // the format's, or 4 where four planes read alike everywhere
  int32_t countBytes = 1;       // width of each row's byte count: 1, or 2 above 250 rowBytes
  int32_t colorCount = 0;       // colour table entries (PackBitsRect only)
  bool defaultPalette = false;  // the host gave no palette: the table is a grey ramp
  // Dots per inch of the prepared bitmap; other than 72, the header is the
  // extended version-2 header that states it (and the pixel map too).
  int32_t xResolution = 72;
  int32_t yResolution = 72;
};

// The resolution a host's bitmap states, or 72 for none (0, negative or
// past what the 16.16 fields hold).
int32_t WritableResolution(int32_t dotsPerInch);

// The layout of a prepared bitmap of `width` x `height` with `colorCount`
// palette entries. Sizes that the record's fields cannot hold (negative, above
// 65535, or rowBytes of 0x8000 or more) are ERROR_INVALID_REQUEST. At 1, 4 and
// 8 bits the table holds at most the entries that the depth can index, and a
// bitmap without palette entries gets the depth's full grey ramp, white at
// index 0 down to black at the last index (at 1 bit: white, black).
Status MakeRasterLayout(const DepthFormat& format, int32_t width, int32_t height, int32_t colorCount,
                        RasterLayout* layout);

// Bytes from the start of the file to the first row: 636 for DirectBitsRect,
// 640 + 8 x colorCount for PackBitsRect.
size_t RasterHeaderSize(const RasterLayout& layout);

// Puts the header into `out`. `palette` holds layout.colorCount entries of
// blue, green, red and an unread byte (ignored for a default palette or a
// DirectBitsRect). False when `out` has no room for RasterHeaderSize bytes.
[[nodiscard]] bool PutRasterHeader(BigEndianWriter& out, const RasterLayout& layout, const uint8_t* palette);

}  // namespace pict

#endif
