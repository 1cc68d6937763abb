// One bit-map record between the scan and its rows: the record's header
// behind the depth fields (colour table, srcRect, dstRect, mode), its region,
// how its rows are stored, and reading one row and making the delivered line
// of it.
#ifndef PICT_READ_RECORD_ROWS_H
#define PICT_READ_RECORD_ROWS_H

#include <cstdint>

#include "format/limits.h"
#include "format/status.h"
#include "pict_read/opcode_scanner.h"
#include "pict_read/read_buffer.h"

namespace pict {

// The lines that a load delivers: the picture's width and bits per pixel.
struct RowFormat {
  int32_t version = 2;
  int32_t bitsPerPixel = 0;
  int32_t width = 0;
  int32_t unpackedRowBytes = 0;    // bytes of one delivered row before reordering
  int32_t countWidthRowBytes = 0;  // decides one- or two-byte counts at this width
};

// SUCCESS, or ERROR_INVALID_REQUEST for a depth other than 1, 4, 8, 16, 24,
// 32 or a width that is not positive, or ERROR_NO_MEMORY when the row sizes
// do not fit the buffers that a load can hold.
Status MakeRowFormat(int32_t version, int32_t bitsPerPixel, int32_t width, RowFormat& format);

// The colour table as the file gives it (the high byte of each component).
struct Palette {
  int32_t count = 0;
  uint8_t red[kMaxPaletteEntries];
  uint8_t green[kMaxPaletteEntries];
  uint8_t blue[kMaxPaletteEntries];
};

// How the rows of one record lie in the file.
struct RowLayout {
  bool packed = false;
  int32_t countWidth = 1;  // packed rows: bytes of each row's count
  int32_t stride = 0;      // unpacked rows: bytes of each row in the file
};

// How the pixels of a stored row are arranged once unpacked.
enum class StoredPixels : uint8_t {
  kAsDelivered,  // indexed pixels and 16-bit pixels, of the delivered depth
  kTwoBit,       // 2-bit indexes, delivered widened to 4 bits
  kPlanes,       // direct: one plane per component, each of the stored width
  kChunky32,     // direct, packType 1: 4 bytes a pixel (alpha or pad, red, green, blue)
  kChunky24,     // direct, packType 2: red, green, blue
};

struct RecordRows {
  // Where the record's pixels go: srcRect, dstRect and transfer mode.
  PictRect source;
  PictRect destination;
  int32_t mode = 0;
  int32_t rows = 0;  // rows that the record holds
  RowLayout layout;
  StoredPixels pixels = StoredPixels::kAsDelivered;
  // Rows are stored at the width of the record's bounds; the delivered line
  // is the part that starts `left` pixels in (srcRect.left - bounds.left).
  int32_t storedWidth = 0;
  int32_t storedRowBytes = 0;  // bytes of an unpacked stored row
  int32_t left = 0;
  int32_t itemBytes = 1;       // PackBits items: 2 for 16-bit pixels
  int32_t recordRowBytes = 0;  // the record's rowBytes field
};

// Reads the record's header from where the scan left the file, the colour
// table into `palette` when it is not null (else passed over), and the
// region. Leaves the file on the first row.
Status ReadRecordHeader(int32_t file, const BitMapScan& scan, const RowFormat& format, Palette* palette,
                        RecordRows& record);
// The two halves of ReadRecordHeader, for the first record of a load, which
// sets the host's palette in between: the header up to the region, and then
// the region (of BitsRgn, PackBitsRgn and DirectBitsRgn) passed over.
Status ReadRecordHeaderBeforeRegion(int32_t file, const BitMapScan& scan, const RowFormat& format, Palette* palette,
                                    RecordRows& record);
Status SkipRecordRegion(int32_t file, const BitMapScan& scan);

// Chooses the layout of the rows that start at the file's position. A layout
// is consistent when every row's packed bytes unpack to exactly a stored
// row (no PackBits group runs past it or falls short, and the groups use up
// the row's count) and the rows end where the record's data ends: at the end
// of the file or on an opcode that can follow a bit map. The standard layout
// (rows of 0x98 to 0x9B packed but for packTypes 1 and 2, two-byte counts
// above 250 count-width row bytes, unpacked rows of the stored row bytes)
// comes first; then the layouts of other writers that apply: the other count
// width, unpacked rows for a narrow PackBits record (rowBytes below 8),
// unpacked rows of the record's rowBytes. The first consistent one wins, the
// standard one when none is. Uses `buffer` (whose block holds `bufferSize`
// bytes) to read ahead, and leaves the file on the first row again with the
// buffer to be filled.
Status ChooseRowLayout(ReadBuffer& buffer, int32_t bufferSize, const BitMapScan& scan, const RowFormat& format,
                       RecordRows& record);

// ERROR_FILE_READ when the file, from its position on, cannot hold `rows`
// rows of the format even at PackBits' densest (a count byte and runs of
// 128 items in two bytes, three for 16-bit items; plain rows when fewer):
// a picture that claims a
// larger image than its file can hold is refused before any row is decoded.
// A file whose size the kernel's positions cannot give is not refused.
Status CheckRowsFitInFile(int32_t file, const RowFormat& format, int64_t rows);

// Reads one row. Delivered rows are decoded into `row` (storedRowBytes
// bytes); a packed row passes through `decode` (decodeSize bytes). A count
// beyond the decode buffer is cut to it, and the rest of its bytes passed
// over. Rows not delivered are passed over without decoding.
Status ReadRecordRow(ReadBuffer& buffer, const RecordRows& record, bool deliver, uint8_t* decode, int32_t decodeSize,
                     uint8_t* row);

// The delivered line of a decoded stored row: the srcRect's part, in the
// delivered depth's byte order. Returns `row` itself or `out`, where lines
// that must be rebuilt are written (room for 4 x width + 16 bytes).
const uint8_t* MakeLine(const RowFormat& format, const RecordRows& record, const uint8_t* row, uint8_t* out);

}  // namespace pict

#endif
