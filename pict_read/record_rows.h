// One bit-map record between the scan and its rows: the record's header
// behind the depth fields (colour table, srcRect, dstRect, mode), its region,
// the layout of its rows, and reading one row.
#ifndef PICT_READ_RECORD_ROWS_H
#define PICT_READ_RECORD_ROWS_H

#include <cstdint>

#include "format/limits.h"
#include "format/status.h"
#include "pict_read/opcode_scanner.h"
#include "pict_read/read_buffer.h"

namespace pict {

// Row sizes of a picture, from its width and bits per pixel.
struct RowFormat {
  int32_t version = 2;
  int32_t bitsPerPixel = 0;
  int32_t width = 0;
  int32_t unpackedRowBytes = 0;    // bytes of one decoded row
  int32_t countWidthRowBytes = 0;  // decides one- or two-byte counts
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

struct RecordRows {
  int32_t rows = 0;  // rows that the record holds
  RowLayout layout;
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

// Chooses the layout of the rows that start at the file's position. The
// standard layout (rows of 0x98 to 0x9B packed, two-byte counts above 250
// count-width row bytes, unpacked rows of the unpacked row bytes) is kept when
// its rows lead exactly to a plausible next opcode or to the end of the file,
// or when no other writer's layout applies. Otherwise the first alternative
// that is consistent wins: the other count width, unpacked rows for a narrow
// PackBits record (rowBytes below 8), unpacked rows of the record's rowBytes.
// Uses `buffer` (whose block holds `bufferSize` bytes) to read ahead, and
// leaves the file on the first row again with the buffer to be filled.
Status ChooseRowLayout(ReadBuffer& buffer, int32_t bufferSize, const BitMapScan& scan, const RowFormat& format,
                       RecordRows& record);

// ERROR_FILE_READ when the file, from its position on, cannot hold `rows`
// rows of the format even at PackBits' densest (a count byte and runs of
// 128 items in two bytes, three for 16-bit items; plain rows when fewer):
// a picture that claims a
// larger image than its file can hold is refused before any row is decoded.
// A file whose size the kernel's positions cannot give is not refused.
Status CheckRowsFitInFile(int32_t file, const RowFormat& format, int64_t rows);

// Reads one row. Delivered rows are decoded into `row` (unpackedRowBytes
// bytes); a packed row passes through `decode` (decodeSize bytes). A count
// beyond the decode buffer is cut to it, and the rest of its bytes passed
// over. Rows not delivered are passed over without decoding.
Status ReadRecordRow(ReadBuffer& buffer, const RowFormat& format, const RowLayout& layout, bool deliver,
                     uint8_t* decode, int32_t decodeSize, uint8_t* row);

}  // namespace pict

#endif
