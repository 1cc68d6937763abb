#include "bit_map_rows/record_rows.h"

#include <algorithm>
#include <span>

#include "format/big_endian.h"
#include "format/opcode_table.h"
#include "format/packbits.h"
#include "format/picture_format.h"
#include "kernel_io/kernel_io.h"

namespace pict {
namespace {

constexpr int32_t kPixMapTailSize = 12;    // planeBytes, pmTable, pmReserved
constexpr int32_t kRectsAndModeSize = 18;  // srcRect, dstRect, mode
constexpr int32_t kOtherWritersCountLimit = 200;

// Rows of a record from its srcRect; a top below the bottom counts from 0.
int32_t RowsOf(const PictRect& rect) { return rect.top > rect.bottom ? rect.bottom : rect.bottom - rect.top; }

bool IsBitMapKind(const RecordFields& scan, const RowFormat& format) {
  return format.version == 1 || scan.bitMapInVersion2;
}

// True when `opcode` may plausibly follow the rows of a bit-map record: a
// one-byte opcode that the scan can pass or stop at, NOP excepted.
bool IsPlausibleNextOpcode(uint16_t opcode) {
  if (opcode == 0 || opcode > 0xFF) return false;
  return FindOpcodeRange(opcode).raster != RasterRule::kRefuse;
}

Status SkipRegion(int32_t file) {
  uint8_t size[2];
  RETURN_IF_FAILED(ReadExact(file, size, 2));
  const uint16_t regionSize = LoadU16Unchecked(size);
  // The size counts its own two bytes; a smaller one skips nothing more.
  return regionSize > 2 ? SeekBy(file, regionSize - 2) : kSuccess;
}

struct Candidates {
  RowLayout layouts[4];
  int32_t count = 0;
  void Add(const RowLayout& layout) { layouts[count++] = layout; }
};

// QuickDraw's layout first, then the layouts of other writers that apply.
Candidates LayoutCandidates(const RecordFields& scan, const RecordRows& record, int32_t countWidthRowBytes) {
  Candidates candidates;
  const RowLayout standard{scan.packed, CountWidthFor(countWidthRowBytes), record.storedRowBytes};
  // QuickDraw stores unpacked rows as they lie in memory, rowBytes apart
  // (but packType 2's, which leave the pad byte out, three bytes a pixel);
  // other writers store only the pixels' bytes.
  if (!standard.packed && record.pixels != StoredPixels::kChunky24 && scan.rowBytes > record.storedRowBytes)
    candidates.Add({false, 1, scan.rowBytes});
  candidates.Add(standard);
  if (standard.packed) {
    // Other writers decide the count width by the packed row's own length,
    // by the record's rowBytes, or switch above 200 instead of 250.
    const int32_t sizes[] = {countWidthRowBytes, record.storedRowBytes, scan.rowBytes};
    bool otherWidth = false;
    for (int32_t size : sizes) {
      const int32_t width250 = CountBytesFor(size);
      const int32_t width200 = size > kOtherWritersCountLimit ? 2 : 1;
      otherWidth = otherWidth || width250 != standard.countWidth || width200 != standard.countWidth;
    }
    if (otherWidth) candidates.Add({true, 3 - standard.countWidth, record.storedRowBytes});
    // Rows under 8 bytes stored plain, as QuickDraw stores them; a direct
    // record's 32-bit pixels then lie as in memory.
    const bool packBits = scan.opcode == kOpPackBitsRect || scan.opcode == kOpPackBitsRgn;
    const bool asInMemory = record.pixels == StoredPixels::kPlanes;
    const int64_t plainBytes = asInMemory ? 4 * int64_t{record.storedWidth} : record.storedRowBytes;
    if ((packBits || IsDirectRecord(scan.opcode)) && scan.rowBytes < kPlainRowBytes && scan.rowBytes >= plainBytes)
      candidates.Add({false, 1, scan.rowBytes, asInMemory});
  }
  return candidates;
}

// Walks the PackBits groups of one packed row of `count` bytes and tells
// whether they use up exactly those bytes and unpack to exactly a stored
// row (of the stored row bytes, or of the record's rowBytes, which some
// writers pack whole).
bool PackedRowFits(ReadBuffer& buffer, int32_t count, const RecordRows& record) {
  int64_t unpacked = 0;
  int32_t left = count;
  const int64_t longest = std::max(record.storedRowBytes, record.recordRowBytes);
  while (left > 0) {
    uint8_t flag = 0;
    if (!ReadBufferBytes(buffer, &flag, 1, false).ok()) return false;
    --left;
    const int32_t items = flag < 0x80 ? flag + 1 : 257 - flag;
    const int32_t stored = (flag < 0x80 ? items : 1) * record.itemBytes;
    if (stored > left || !ReadBufferBytes(buffer, nullptr, stored, true).ok()) return false;
    left -= stored;
    unpacked += int64_t{items} * record.itemBytes;
    if (unpacked > longest) return false;
  }
  return unpacked == record.storedRowBytes || unpacked == record.recordRowBytes;
}

// Passes over `rows` rows in `layout` and tells whether each packed row
// unpacks exactly and the rows end on the end of the file or on an opcode
// that can follow them.
bool RowsAreConsistent(ReadBuffer& buffer, int32_t bufferSize, int32_t rowsStart, int32_t fileSize,
                       const RowFormat& format, const RecordRows& record, const RowLayout& layout) {
  if (!SeekTo(buffer.handle, rowsStart).ok()) return false;
  ReadBufferFill(buffer, bufferSize);
  for (int32_t i = 0; i < record.rows; ++i) {
    if (!layout.packed) {
      if (!ReadBufferBytes(buffer, nullptr, layout.stride, true).ok()) return false;
      continue;
    }
    // The count as it stands: a reading that must resynchronise is not the
    // writer's layout.
    uint8_t countBytes[2] = {};
    if (!ReadBufferBytes(buffer, countBytes, layout.countWidth, false).ok()) return false;
    const int32_t count = layout.countWidth == 2 ? LoadU16Unchecked(countBytes) : countBytes[0];
    if (!PackedRowFits(buffer, count, record)) return false;
  }
  int32_t end = ReadBufferFileOffset(buffer);
  if (end < 0 || end > fileSize) return false;
  if (end == fileSize) return true;
  if (format.version == 2) end += end % 2;
  uint8_t next[2] = {};
  const int32_t opcodeSize = format.version == 2 ? 2 : 1;
  if (!SeekTo(buffer.handle, end).ok() || !ReadExact(buffer.handle, next, opcodeSize).ok()) return false;
  return IsPlausibleNextOpcode(format.version == 2 ? LoadU16Unchecked(next) : next[0]);
}

// Bytes of `width` pixels stored as `pixels` at the delivered depth.
int64_t StoredRowBytes(StoredPixels pixels, int32_t bitsPerPixel, int64_t width) {
  switch (pixels) {
    case StoredPixels::kTwoBit:
      return (width + 3) / 4;
    case StoredPixels::kChunky32:
      return 4 * width;
    case StoredPixels::kChunky24:
      return 3 * width;
    case StoredPixels::kPlanes:
      return (bitsPerPixel == 32 ? 4 : 3) * width;
    case StoredPixels::kAsDelivered:
      break;
  }
  return PixelRowBytes(bitsPerPixel, width);
}

// How the record stores its rows, from its bounds, srcRect and pixel map.
void DescribeStoredRows(const RecordFields& scan, const RowFormat& format, const PictRect& srcRect, bool bitMap,
                        RecordRows& record) {
  StoredPixels pixels = StoredPixels::kAsDelivered;
  if (!bitMap && scan.pixelSize == 2 && format.bitsPerPixel == 4) pixels = StoredPixels::kTwoBit;
  if (IsDirectRecord(scan.opcode) && format.bitsPerPixel >= 24) {
    pixels = StoredPixels::kPlanes;
    if (scan.packType == 1) pixels = StoredPixels::kChunky32;
    if (scan.packType == 2 && format.bitsPerPixel == 24) pixels = StoredPixels::kChunky24;
  }
  record.pixels = pixels;
  record.recordRowBytes = scan.rowBytes;
  record.itemBytes = format.bitsPerPixel == 16 ? 2 : 1;
  // Rows at the bounds' width when the bounds hold the whole srcRect part
  // that is delivered; otherwise (bounds that do not describe the rows) at
  // the delivered width.
  const int64_t boundsWidth = int64_t{scan.bounds.right} - scan.bounds.left;
  const int64_t left = int64_t{srcRect.left} - scan.bounds.left;
  const bool boundsHoldTheLine = left >= 0 && boundsWidth >= left + format.width && boundsWidth <= kMaxImageWidth;
  record.storedWidth = boundsHoldTheLine ? static_cast<int32_t>(boundsWidth) : format.width;
  record.left = boundsHoldTheLine ? static_cast<int32_t>(left) : 0;
  record.storedRowBytes = static_cast<int32_t>(StoredRowBytes(pixels, format.bitsPerPixel, record.storedWidth));
}

// The count width that the standard layout takes for the stored rows.
int32_t CountWidthRowBytes(const RowFormat& format, const RecordRows& record) {
  if (record.pixels == StoredPixels::kPlanes && format.bitsPerPixel == 24) return 4 * record.storedWidth;
  return record.storedRowBytes;
}

}  // namespace

Status MakeRowFormat(int32_t version, int32_t bitsPerPixel, int32_t width, RowFormat& format) {
  if (width <= 0) return ERROR_INVALID_REQUEST;
  int64_t unpacked = 0;
  const int64_t w = width;
  switch (bitsPerPixel) {
    case 1:
      unpacked = (w + 7) / 8;
      break;
    case 4:
      unpacked = (w + 1) / 2;
      break;
    case 8:
      unpacked = w;
      break;
    case 16:
      unpacked = 2 * w;
      break;
    case 24:
      unpacked = 3 * w;
      break;
    case 32:
      unpacked = 4 * w;
      break;
    default:
      return Failure(ERROR_INVALID_REQUEST, StatusReason::kBitMapDepth).WithValue(bitsPerPixel);
  }
  // The load's row and decode buffers hold 4 x width + 16 bytes: no row
  // wider than a picture can hold is served (format/limits.h).
  if (w > kMaxImageWidth) return Failure(ERROR_NO_MEMORY, StatusReason::kRowTooWide).WithValue(w);
  format.version = version;
  format.bitsPerPixel = bitsPerPixel;
  format.width = width;
  format.unpackedRowBytes = static_cast<int32_t>(unpacked);
  format.countWidthRowBytes = static_cast<int32_t>(bitsPerPixel == 24 ? 4 * w : unpacked);
  return kSuccess;
}

Status ReadRecordHeader(int32_t file, const RecordFields& scan, const RowFormat& format, Palette* palette,
                        RecordRows& record) {
  RETURN_IF_FAILED(ReadRecordHeaderBeforeRegion(file, scan, format, palette, record));
  return SkipRecordRegion(file, scan);
}

Status SkipRecordRegion(int32_t file, const RecordFields& scan) {
  if (scan.hasRegion || scan.opcode == kOpDirectBitsRgn) return SkipRegion(file);
  return kSuccess;
}

Status ReadRecordHeaderBeforeRegion(int32_t file, const RecordFields& scan, const RowFormat& format, Palette* palette,
                                    RecordRows& record) {
  const bool bitMap = IsBitMapKind(scan, format);
  if (bitMap) {
    record.source = scan.imageRect;
    record.destination = scan.destination;
    record.mode = scan.mode;
  } else {
    RETURN_IF_FAILED(ReadPixMapTail(file, scan, Coordinates::kUnsigned, palette, record));
  }
  DescribeRecordRows(scan, format, bitMap, record);
  return kSuccess;
}

Status ReadPixMapTail(int32_t file, const RecordFields& fields, Coordinates coordinates, Palette* palette,
                      RecordRows& record) {
  RETURN_IF_FAILED(SeekBy(file, kPixMapTailSize));
  if (!IsDirectRecord(fields.opcode)) RETURN_IF_FAILED(ReadColourTable(file, palette));
  uint8_t rects[kRectsAndModeSize];
  RETURN_IF_FAILED(ReadExact(file, rects, kRectsAndModeSize));
  BigEndianReader reader(rects, kRectsAndModeSize);
  uint16_t mode = 0;
  const bool read = coordinates == Coordinates::kSigned
                        ? reader.ReadRectSigned(record.source) && reader.ReadRectSigned(record.destination)
                        : reader.ReadRectUnsigned(record.source) && reader.ReadRectUnsigned(record.destination);
  if (!read || !reader.ReadU16(mode)) return ERROR_FILE_READ;
  record.mode = mode;
  return kSuccess;
}

void DescribeRecordRows(const RecordFields& fields, const RowFormat& format, bool bitMap, RecordRows& record) {
  record.rows = RowsOf(record.source);
  DescribeStoredRows(fields, format, record.source, bitMap, record);
  record.layout = LayoutCandidates(fields, record, CountWidthRowBytes(format, record)).layouts[0];
}

Status ChooseRowLayout(ReadBuffer& buffer, int32_t bufferSize, const RecordFields& scan, const RowFormat& format,
                       RecordRows& record) {
  const Candidates candidates = LayoutCandidates(scan, record, CountWidthRowBytes(format, record));
  record.layout = candidates.layouts[0];
  if (candidates.count == 1 || record.rows <= 0) return kSuccess;
  const int32_t rowsStart = FilePosition(buffer.handle);
  const int32_t fileSize = FileSize(buffer.handle);
  if (rowsStart < 0 || fileSize < 0) return ERROR_FILE_READ;
  for (int32_t i = 0; i < candidates.count; ++i) {
    if (RowsAreConsistent(buffer, bufferSize, rowsStart, fileSize, format, record, candidates.layouts[i])) {
      record.layout = candidates.layouts[i];
      break;
    }
  }
  if (record.layout.pixelsAsInMemory) {
    // At most one pixel a row (4 bytes, under 8): no more than any row
    // buffer sized for the line holds.
    record.pixels = StoredPixels::kChunky32;
    record.storedRowBytes = 4 * record.storedWidth;
  }
  return SeekTo(buffer.handle, rowsStart);
}

Status CheckRowsFitInFile(int32_t file, const RowFormat& format, int64_t rows) {
  const int32_t position = FilePosition(file);
  const int32_t size = FileSize(file);
  if (position < 0 || size < 0 || size == INT32_MAX) return kSuccess;
  constexpr int64_t kLongestRun = 128;
  const bool sixteenBit = format.bitsPerPixel == 16;
  const int64_t items = sixteenBit ? (format.unpackedRowBytes + 1) / 2 : format.unpackedRowBytes;
  const int64_t runs = (items + kLongestRun - 1) / kLongestRun;
  // A row stored plain (narrow records, BitsRect) costs its bytes, which
  // may be fewer for rows of one or two bytes.
  const int64_t leastRowBytes = std::min<int64_t>(1 + runs * (sixteenBit ? 3 : 2), format.unpackedRowBytes);
  if (rows * leastRowBytes <= int64_t{size} - position) return kSuccess;
  return Failure(ERROR_FILE_READ, StatusReason::kBitMapRowsBeyondFile).WithValue(rows);
}

Status ReadRecordRow(ReadBuffer& buffer, const RecordRows& record, bool deliver, uint8_t* decode, int32_t decodeSize,
                     uint8_t* row) {
  const RowLayout& layout = record.layout;
  const int32_t rowBytes = record.storedRowBytes;
  if (!layout.packed) {
    if (!deliver && !row) return ReadBufferBytes(buffer, nullptr, layout.stride, true);
    RETURN_IF_FAILED(ReadBufferRow(buffer, row, rowBytes));
    return ReadBufferBytes(buffer, nullptr, layout.stride - rowBytes, true);
  }
  int32_t count = 0;
  RETURN_IF_FAILED(ReadPackedCount(buffer, rowBytes, layout.countWidth, count));
  if (!deliver) return ReadBufferBytes(buffer, nullptr, count, true);
  const std::span<uint8_t> out(row, static_cast<size_t>(rowBytes));
  const bool items16 = record.itemBytes == 2;
  if (static_cast<uint32_t>(count) < buffer.filledCount - buffer.position) {
    // The whole packed row is in the read buffer: decoded where it lies.
    UnpackBitsRow(
        std::span<const uint8_t>(buffer.block + buffer.position, static_cast<size_t>(std::min(count, decodeSize))), out,
        items16);
    return ReadBufferBytes(buffer, nullptr, count, true);
  }
  const int32_t held = std::min(count, decodeSize);
  RETURN_IF_FAILED(ReadBufferBytes(buffer, decode, held, false));
  RETURN_IF_FAILED(ReadBufferBytes(buffer, nullptr, count - held, true));
  UnpackBitsRow(std::span<const uint8_t>(decode, static_cast<size_t>(held)), out, items16);
  return kSuccess;
}

}  // namespace pict
