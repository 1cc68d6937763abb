// One bit-map record between its opcode's fields and its rows, for both
// readers: the record's header behind the depth fields (colour table,
// srcRect, dstRect, mode), its region, how its rows are stored, the choice
// of the layout that the rows were written in, and reading one row. What a
// reader makes of a decoded row is its own.
#ifndef BIT_MAP_ROWS_RECORD_ROWS_H
#define BIT_MAP_ROWS_RECORD_ROWS_H

#include <cstdint>

#include "bit_map_rows/colour_table.h"
#include "bit_map_rows/read_buffer.h"
#include "format/opcodes.h"
#include "format/picture_format.h"
#include "format/status.h"

namespace pict {

// DirectBitsRect and DirectBitsRgn: pixel maps of direct pixels, no colour
// table.
inline bool IsDirectRecord(int32_t opcode) { return opcode == kOpDirectBitsRect || opcode == kOpDirectBitsRgn; }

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

// The fields of a bit-map record that decide how its rows are stored, as
// read up to its depth fields.
struct RecordFields {
  int32_t opcode = 0;
  PictRect imageRect;    // preset by the caller; a bit map's srcRect replaces it
  PictRect destination;  // a bit map's dstRect and transfer mode, read with its head
  int32_t mode = 0;
  bool packed = false;            // 0x98 to 0x9B but direct records of packType 1 and 2: rows are PackBits-compressed
  bool hasRegion = false;         // BitsRgn and PackBitsRgn
  bool bitMapInVersion2 = false;  // a version-2 record taken as a one-bit bit map
  int32_t rowBytes = 0;           // the record's rowBytes, low 15 bits
  // The stored rows: the record's bounds (rows are stored at the bounds'
  // width), and for a pixel map its pixelSize, packType and cmpCount (for a
  // bit map 1, 0, 1).
  PictRect bounds;
  int32_t pixelSize = 1;
  int32_t packType = 0;
  int32_t cmpCount = 1;
  int32_t cmpSize = 1;
};

// How the rows of one record lie in the file.
struct RowLayout {
  bool packed = false;
  int32_t countWidth = 1;  // packed rows: bytes of each row's count
  int32_t stride = 0;      // unpacked rows: bytes of each row in the file
  // Unpacked rows of a direct record's 32-bit pixels as they lie in memory
  // (pad or alpha, red, green, blue), which rows under 8 bytes are when
  // QuickDraw writes them, not planes.
  bool pixelsAsInMemory = false;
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
Status ReadRecordHeader(int32_t file, const RecordFields& scan, const RowFormat& format, Palette* palette,
                        RecordRows& record);
// The two halves of ReadRecordHeader, for the first record of a load, which
// sets the host's palette in between: the header up to the region, and then
// the region (of BitsRgn, PackBitsRgn and DirectBitsRgn) passed over.
Status ReadRecordHeaderBeforeRegion(int32_t file, const RecordFields& scan, const RowFormat& format, Palette* palette,
                                    RecordRows& record);
Status SkipRecordRegion(int32_t file, const RecordFields& scan);
// The pieces of ReadRecordHeaderBeforeRegion. A pixel map's header from
// planeBytes (behind the depth fields) to the transfer mode: the colour table
// of the records that have one (all but DirectBitsRect and DirectBitsRgn)
// into `palette` (passed over when null), then srcRect, dstRect and mode into
// `record`, their coordinates read as `coordinates` says (the raster reading
// takes them unsigned, a drawing signed).
enum class Coordinates : uint8_t { kUnsigned, kSigned };
Status ReadPixMapTail(int32_t file, const RecordFields& fields, Coordinates coordinates, Palette* palette,
                      RecordRows& record);
// How the rows are stored (`bitMap`: a bit map, not a pixel map) and their
// standard layout, from the fields and record.source, for lines of `format`:
// rows at the bounds' width when the bounds hold the line that starts at
// srcRect.left, and the srcRect's height of them.
void DescribeRecordRows(const RecordFields& fields, const RowFormat& format, bool bitMap, RecordRows& record);

// Chooses the layout of the rows that start at the file's position. A layout
// is consistent when every row's packed bytes unpack to exactly a stored
// row (no PackBits group runs past it or falls short, and the groups use up
// the row's count) and the rows end where the record's data ends: at the end
// of the file or on an opcode that can follow a bit map. QuickDraw's layout
// comes first: rows of 0x98 to 0x9B packed but for packTypes 1 and 2,
// two-byte counts above 250 count-width row bytes; unpacked rows the
// record's rowBytes apart (as they lie in memory) when that is more than the
// stored row bytes. Then the layouts of other writers that apply: the other
// count width, unpacked rows for a narrow PackBits record (rowBytes below 8),
// unpacked rows of the stored row bytes alone. The first consistent one wins,
// QuickDraw's when none is. Uses `buffer` (whose block holds `bufferSize`
// bytes) to read ahead, and leaves the file on the first row again with the
// buffer to be filled.
Status ChooseRowLayout(ReadBuffer& buffer, int32_t bufferSize, const RecordFields& scan, const RowFormat& format,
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

}  // namespace pict

#endif
