#include "pict_read/record_rows.h"

#include <algorithm>
#include <span>

#include "format/big_endian.h"
#include "kernel_io/kernel_io.h"
#include "pict_read/packbits_decode.h"

namespace pict {
namespace {

constexpr int32_t kColourTableHeadSize = 20;  // planeBytes, pmTable, pmReserved, ctSeed, ctFlags, ctSize
constexpr int32_t kDirectHeadSkip = 12;       // planeBytes, pmTable, pmReserved
constexpr int32_t kRectsAndModeSize = 18;     // srcRect, dstRect, mode
constexpr int32_t kColourEntrySize = 8;       // value, red, green, blue
constexpr int32_t kEntriesPerRead = 256;
constexpr int32_t kOneByteCountLimit = 250;
constexpr int32_t kOtherWritersCountLimit = 200;
constexpr int32_t kNarrowRowBytes = 8;  // PackBits records store narrower rows unpacked

// Rows of a record from its srcRect; a top below the bottom counts from 0.
int32_t RowsOf(const PictRect& rect) { return rect.top > rect.bottom ? rect.bottom : rect.bottom - rect.top; }

bool IsBitMapKind(const BitMapScan& scan, const RowFormat& format) {
  return format.version == 1 || scan.bitMapInVersion2 != 0;
}

// ctSize + 1 entries; the first 256 are kept when `palette` is given, the
// others read past.
Status ReadColourEntries(int32_t file, uint32_t entries, Palette* palette) {
  uint8_t chunk[kEntriesPerRead * kColourEntrySize];
  uint32_t index = 0;
  if (palette) {
    const uint32_t kept = std::min<uint32_t>(entries, kMaxPaletteEntries);
    RETURN_IF_FAILED(ReadExact(file, chunk, static_cast<int32_t>(kept) * kColourEntrySize));
    for (; index < kept; ++index) {
      const uint8_t* entry = chunk + index * kColourEntrySize;
      palette->red[index] = entry[2];  // high bytes of the 16-bit components
      palette->green[index] = entry[4];
      palette->blue[index] = entry[6];
    }
    palette->count = static_cast<int32_t>(kept);
  }
  const int64_t rest = static_cast<int64_t>(entries - index) * kColourEntrySize;
  if (rest == 0) return kSuccess;
  // Passed over by reading, so that a table cut by the end of the file is a
  // short read as for the kept entries.
  for (int64_t left = rest; left > 0;) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(left, sizeof chunk));
    RETURN_IF_FAILED(ReadExact(file, chunk, n));
    left -= n;
  }
  return kSuccess;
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

// The standard layout first, then the layouts of other writers that apply.
Candidates LayoutCandidates(const BitMapScan& scan, const RowFormat& format) {
  Candidates candidates;
  const RowLayout standard{scan.packed != 0, CountWidthFor(format.countWidthRowBytes), format.unpackedRowBytes};
  candidates.Add(standard);
  if (standard.packed) {
    // Other writers decide the count width by the packed row's own length,
    // by the record's rowBytes, or switch above 200 instead of 250.
    const int32_t sizes[] = {format.countWidthRowBytes, format.unpackedRowBytes, scan.rowBytes};
    bool otherWidth = false;
    for (int32_t size : sizes) {
      const int32_t width250 = size > kOneByteCountLimit ? 2 : 1;
      const int32_t width200 = size > kOtherWritersCountLimit ? 2 : 1;
      otherWidth = otherWidth || width250 != standard.countWidth || width200 != standard.countWidth;
    }
    if (otherWidth) candidates.Add({true, 3 - standard.countWidth, format.unpackedRowBytes});
    const bool packBits = scan.opcode == kOpPackBitsRect || scan.opcode == kOpPackBitsRgn;
    if (packBits && scan.rowBytes < kNarrowRowBytes && scan.rowBytes >= format.unpackedRowBytes)
      candidates.Add({false, 1, scan.rowBytes});
  } else if (scan.rowBytes > format.unpackedRowBytes) {
    candidates.Add({false, 1, scan.rowBytes});  // rows padded to the record's rowBytes
  }
  return candidates;
}

// Passes over `rows` rows in `layout` and tells whether they end on the end
// of the file or on a plausible next opcode.
bool RowsAreConsistent(ReadBuffer& buffer, int32_t bufferSize, int32_t rowsStart, int32_t fileSize,
                       const RowFormat& format, const RowLayout& layout, int32_t rows) {
  if (!SeekTo(buffer.handle, rowsStart).ok()) return false;
  ReadBufferFill(buffer, bufferSize);
  for (int32_t i = 0; i < rows; ++i) {
    int32_t bytes = layout.stride;
    if (layout.packed && !ReadPackedCount(buffer, format.unpackedRowBytes, layout.countWidth, bytes).ok()) return false;
    if (!ReadBufferBytes(buffer, nullptr, bytes, true).ok()) return false;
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
      return ERROR_INVALID_REQUEST;
  }
  // The load's row and decode buffers hold 4 x width + 16 bytes: no row
  // wider than a picture can hold is served (format/limits.h).
  if (w > kMaxImageWidth) return ERROR_NO_MEMORY;
  format.version = version;
  format.bitsPerPixel = bitsPerPixel;
  format.width = width;
  format.unpackedRowBytes = static_cast<int32_t>(unpacked);
  format.countWidthRowBytes = static_cast<int32_t>(bitsPerPixel == 24 ? 4 * w : unpacked);
  return kSuccess;
}

Status ReadRecordHeader(int32_t file, const BitMapScan& scan, const RowFormat& format, Palette* palette,
                        RecordRows& record) {
  RETURN_IF_FAILED(ReadRecordHeaderBeforeRegion(file, scan, format, palette, record));
  return SkipRecordRegion(file, scan);
}

Status SkipRecordRegion(int32_t file, const BitMapScan& scan) {
  if (scan.hasRegion || scan.opcode == kOpDirectBitsRgn) return SkipRegion(file);
  return kSuccess;
}

Status ReadRecordHeaderBeforeRegion(int32_t file, const BitMapScan& scan, const RowFormat& format, Palette* palette,
                                    RecordRows& record) {
  if (IsBitMapKind(scan, format)) {
    record.rows = RowsOf(scan.imageRect);
  } else {
    if (format.bitsPerPixel <= 8) {
      uint8_t head[kColourTableHeadSize];
      RETURN_IF_FAILED(ReadExact(file, head, kColourTableHeadSize));
      const uint32_t entries = static_cast<uint32_t>(LoadU16Unchecked(head + kColourTableHeadSize - 2)) + 1;
      RETURN_IF_FAILED(ReadColourEntries(file, entries, palette));
    } else {
      RETURN_IF_FAILED(SeekBy(file, kDirectHeadSkip));
    }
    uint8_t rects[kRectsAndModeSize];
    RETURN_IF_FAILED(ReadExact(file, rects, kRectsAndModeSize));
    PictRect srcRect;
    BigEndianReader reader(rects, kRectsAndModeSize);
    if (!reader.ReadRectUnsigned(srcRect)) return ERROR_FILE_READ;
    record.rows = RowsOf(srcRect);
  }
  record.layout = {scan.packed != 0, CountWidthFor(format.countWidthRowBytes), format.unpackedRowBytes};
  return kSuccess;
}

Status ChooseRowLayout(ReadBuffer& buffer, int32_t bufferSize, const BitMapScan& scan, const RowFormat& format,
                       RecordRows& record) {
  const Candidates candidates = LayoutCandidates(scan, format);
  record.layout = candidates.layouts[0];
  if (candidates.count == 1 || record.rows <= 0) return kSuccess;
  const int32_t rowsStart = FilePosition(buffer.handle);
  const int32_t fileSize = FileSize(buffer.handle);
  if (rowsStart < 0 || fileSize < 0) return ERROR_FILE_READ;
  for (int32_t i = 0; i < candidates.count; ++i) {
    if (RowsAreConsistent(buffer, bufferSize, rowsStart, fileSize, format, candidates.layouts[i], record.rows)) {
      record.layout = candidates.layouts[i];
      break;
    }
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
  return rows * leastRowBytes > int64_t{size} - position ? Status(ERROR_FILE_READ) : kSuccess;
}

Status ReadRecordRow(ReadBuffer& buffer, const RowFormat& format, const RowLayout& layout, bool deliver,
                     uint8_t* decode, int32_t decodeSize, uint8_t* row) {
  const int32_t rowBytes = format.unpackedRowBytes;
  if (!layout.packed) {
    if (!deliver && !row) return ReadBufferBytes(buffer, nullptr, layout.stride, true);
    RETURN_IF_FAILED(ReadBufferRow(buffer, row, rowBytes));
    return ReadBufferBytes(buffer, nullptr, layout.stride - rowBytes, true);
  }
  int32_t count = 0;
  RETURN_IF_FAILED(ReadPackedCount(buffer, rowBytes, layout.countWidth, count));
  if (!deliver) return ReadBufferBytes(buffer, nullptr, count, true);
  const std::span<uint8_t> out(row, static_cast<size_t>(rowBytes));
  if (static_cast<uint32_t>(count) < buffer.filledCount - buffer.position) {
    // The whole packed row is in the read buffer: decoded where it lies.
    UnpackBitsRow(
        std::span<const uint8_t>(buffer.block + buffer.position, static_cast<size_t>(std::min(count, decodeSize))), out,
        format.bitsPerPixel == 16);
    return ReadBufferBytes(buffer, nullptr, count, true);
  }
  const int32_t held = std::min(count, decodeSize);
  RETURN_IF_FAILED(ReadBufferBytes(buffer, decode, held, false));
  RETURN_IF_FAILED(ReadBufferBytes(buffer, nullptr, count - held, true));
  UnpackBitsRow(std::span<const uint8_t>(decode, static_cast<size_t>(held)), out, format.bitsPerPixel == 16);
  return kSuccess;
}

}  // namespace pict
