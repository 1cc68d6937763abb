#include "pict_read/opcode_scanner.h"

#include "format/opcode_table.h"
#include "kernel_io/kernel_io.h"
#include "kernel_io/pixel_pattern_file.h"

namespace pict {
namespace {

// Field offsets inside a bit-map record, counted from the byte after the
// opcode (a direct record's baseAddr moves them by 4).
constexpr int32_t kPixMapHeadSize = 34;  // rowBytes .. cmpSize
constexpr int32_t kPackTypeOffset = 12;
constexpr int32_t kPixelSizeOffset = 28;
constexpr int32_t kBitMapSrcRectOffset = 10;
constexpr int32_t kBitMapHeadSize = 28;  // rowBytes, bounds, srcRect, dstRect, mode
constexpr int32_t kBaseAddrSize = 4;

// The file position, followed locally so that the scan need not ask the
// kernel before each opcode.
struct ScanCursor {
  int32_t file;
  int64_t position;

  Status Read(void* destination, int32_t n) {
    RETURN_IF_FAILED(ReadExact(file, destination, n));
    position += n;
    return kSuccess;
  }
  Status ReadU16(uint32_t& out) {
    uint8_t bytes[2];
    RETURN_IF_FAILED(Read(bytes, 2));
    out = LoadU16Unchecked(bytes);
    return kSuccess;
  }
  Status ReadU32(uint32_t& out) {
    uint8_t bytes[4];
    RETURN_IF_FAILED(Read(bytes, 4));
    out = LoadU32Unchecked(bytes);
    return kSuccess;
  }
  // Skips forward; a target beyond what a 32-bit offset holds lies past the
  // end of any file, so the scan ends there.
  Status Skip(int64_t n) {
    if (n <= 0) return kSuccess;
    if (position + n > INT32_MAX) return ERROR_FILE_READ;
    RETURN_IF_FAILED(SeekBy(file, static_cast<int32_t>(n)));
    position += n;
    return kSuccess;
  }
};

Status PassPixelPattern(ScanCursor& cursor) {
  PixelPattern pattern;
  RETURN_IF_FAILED(ReadPixelPatternFromFile(cursor.file, pattern));
  cursor.position += pattern.size;
  return kSuccess;
}

// Passes over the data of an opcode that the scan does not stop at.
Status SkipOpcodeData(ScanCursor& cursor, uint16_t opcode, const OpcodeRange& range, int32_t version) {
  uint32_t value = 0;
  switch (range.data) {
    case OpcodeData::kNone:
      return kSuccess;
    case OpcodeData::kFixed:
      return cursor.Skip(FixedDataSize(range, version));
    case OpcodeData::kTwiceHighByte:
      return cursor.Skip(TwiceHighByteDataSize(opcode));
    case OpcodeData::kSelfSized:
      // A size below 2 cannot count its own field: nothing more is skipped.
      RETURN_IF_FAILED(cursor.ReadU16(value));
      return cursor.Skip(value > 2 ? value - 2 : 0);
    case OpcodeData::kLength16:
      RETURN_IF_FAILED(cursor.ReadU16(value));
      return cursor.Skip(value);
    case OpcodeData::kLongComment:
      RETURN_IF_FAILED(cursor.Skip(2));  // kind
      RETURN_IF_FAILED(cursor.ReadU16(value));
      return cursor.Skip(value);
    case OpcodeData::kLength32:
      RETURN_IF_FAILED(cursor.ReadU32(value));
      return cursor.Skip(value);
    case OpcodeData::kPixelPattern:
      return PassPixelPattern(cursor);
    case OpcodeData::kCountLast: {
      uint8_t head[8];
      RETURN_IF_FAILED(cursor.Read(head, range.size));
      return cursor.Skip(head[range.size - 1]);
    }
    default:
      return ERROR_FILE_READ;
  }
}

// rowBytes and bounds, where bit maps and pixel maps both begin.
void ReadRowFields(const uint8_t* head, BitMapScan& scan) {
  scan.rowBytes = LoadU16Unchecked(head) & 0x7FFF;
  BigEndianReader reader(head + 2, 8);
  (void)reader.ReadRectUnsigned(scan.bounds);
}

void ReadBitMapFields(const uint8_t* head, BitMapScan& scan) {
  ReadRowFields(head, scan);
  BigEndianReader reader(head + kBitMapSrcRectOffset, 18);
  uint16_t mode = 0;
  (void)reader.ReadRectUnsigned(scan.imageRect);
  (void)reader.ReadRectUnsigned(scan.destination);
  (void)reader.ReadU16(mode);
  scan.mode = mode;
  scan.depthFactor1 = 1;
  scan.depthFactor2 = 1;
  scan.pixelSize = 1;
  scan.packType = 0;
  scan.cmpCount = 1;
}

void ReadPixMapFields(const uint8_t* pixMap, BitMapScan& scan) {
  ReadRowFields(pixMap, scan);
  scan.packType = LoadU16Unchecked(pixMap + kPackTypeOffset);
  scan.pixelSize = LoadU16Unchecked(pixMap + kPixelSizeOffset);
  scan.cmpCount = LoadU16Unchecked(pixMap + kPixelSizeOffset + 2);
}

Status StopAtBitMap(ScanCursor& cursor, int32_t version, uint16_t opcode, BitMapScan& scan) {
  scan.opcode = opcode;
  scan.packed = opcode >= kOpPackBitsRect ? 1 : 0;
  scan.hasRegion = (opcode == kOpBitsRgn || opcode == kOpPackBitsRgn) ? 1 : 0;
  scan.isPackBitsRect = opcode == kOpPackBitsRect ? 1 : 0;
  scan.bitMapInVersion2 = 0;
  if (opcode == kOpPackBitsRect) scan.recordOffset = static_cast<int32_t>(cursor.position - 2);

  uint8_t head[kBaseAddrSize + kPixMapHeadSize];
  if (opcode == kOpDirectBitsRect || opcode == kOpDirectBitsRgn) {
    if (version == 1) {
      RETURN_IF_FAILED(cursor.Read(head, kPixMapHeadSize));
      ReadRowFields(head + kBaseAddrSize, scan);
      scan.depthFactor1 = 1;
      scan.depthFactor2 = 1;
      return kSuccess;
    }
    RETURN_IF_FAILED(cursor.Read(head, kBaseAddrSize + kPixMapHeadSize));
    const uint8_t* pixMap = head + kBaseAddrSize;
    ReadPixMapFields(pixMap, scan);
    // packType 1 (rows as in memory) and 2 (red, green, blue without the pad
    // byte) store their rows unpacked.
    if (scan.packType == 1 || scan.packType == 2) scan.packed = 0;
    scan.depthFactor1 = LoadU16Unchecked(pixMap + kPixelSizeOffset + 2);  // cmpCount
    scan.depthFactor2 = LoadU16Unchecked(pixMap + kPixelSizeOffset + 4);  // cmpSize
    return kSuccess;
  }

  if (version == 1) {
    RETURN_IF_FAILED(cursor.Read(head, kBitMapHeadSize));
    ReadBitMapFields(head, scan);
    return kSuccess;
  }
  RETURN_IF_FAILED(cursor.Read(head, kPixMapHeadSize));
  const uint16_t pixelSize = LoadU16Unchecked(head + kPixelSizeOffset);
  const uint16_t cmpCount = LoadU16Unchecked(head + kPixelSizeOffset + 2);
  const uint16_t cmpSize = LoadU16Unchecked(head + kPixelSizeOffset + 4);
  if (cmpCount == 1 || cmpSize == 8) {
    ReadPixMapFields(head, scan);
    scan.depthFactor1 = pixelSize;
    scan.depthFactor2 = cmpCount;
    return kSuccess;
  }
  // Not a pixel map after all: a one-bit bit map, whose head ends 6 bytes
  // before a pixel map's.
  scan.bitMapInVersion2 = 1;
  ReadBitMapFields(head, scan);
  RETURN_IF_FAILED(SeekBy(cursor.file, kBitMapHeadSize - kPixMapHeadSize));
  cursor.position -= kPixMapHeadSize - kBitMapHeadSize;
  return kSuccess;
}

// Passes a QuickTime opcode by its 32-bit length and notes the first one met,
// so that a picture whose only image is QuickTime's can be told apart from
// one with a bit map behind it.
Status PassQuickTime(ScanCursor& cursor, uint16_t opcode, BitMapScan& scan) {
  uint32_t length = 0;
  RETURN_IF_FAILED(cursor.ReadU32(length));
  if (scan.quickTimeOpcode == 0) {
    scan.quickTimeOpcode = opcode;
    scan.quickTimeOffset = static_cast<int32_t>(cursor.position);
    scan.quickTimeLength = length;
  }
  return cursor.Skip(length);
}

Status ScanOpcodes(ScanCursor& cursor, int32_t version, BitMapScan& scan, ScanFrom from) {
  for (;;) {
    uint16_t opcode = 0;
    if (version == 1) {
      uint8_t byte = 0;
      RETURN_IF_FAILED(cursor.Read(&byte, 1));
      opcode = byte;
    } else {
      if (cursor.position % 2 != 0) RETURN_IF_FAILED(cursor.Skip(1));  // pad after odd data
      uint32_t value = 0;
      RETURN_IF_FAILED(cursor.ReadU16(value));
      opcode = static_cast<uint16_t>(value);
    }
    const OpcodeRange& range = FindOpcodeRange(opcode);
    switch (range.raster) {
      case RasterRule::kBitMap:
        return StopAtBitMap(cursor, version, opcode, scan);
      case RasterRule::kEnd:
        scan.opcode = opcode;
        return END_OF_PICTURE;
      case RasterRule::kQuickTime:
        RETURN_IF_FAILED(PassQuickTime(cursor, opcode, scan));
        break;
      case RasterRule::kPolygon:
        if (from == ScanFrom::kBetweenBands) {
          scan.passedDrawing = 1;
          RETURN_IF_FAILED(SkipOpcodeData(cursor, opcode, range, version));
          break;
        }
        scan.opcode = opcode;
        return PICTURE_IS_DRAWING;
      case RasterRule::kRefuse:
        scan.opcode = opcode;
        return PICTURE_IS_DRAWING;
      case RasterRule::kSkip:
        if (DrawsShapeOrText(opcode)) scan.passedDrawing = 1;
        RETURN_IF_FAILED(SkipOpcodeData(cursor, opcode, range, version));
    }
  }
}

}  // namespace

Status ScanToBitMap(int32_t file, int32_t version, BitMapScan& scan, ScanFrom from) {
  const int32_t start = FilePosition(file);
  if (start < 0) return ERROR_FILE_READ;
  ScanCursor cursor{file, start};
  scan.quickTimeOpcode = 0;
  scan.quickTimeOffset = 0;
  scan.quickTimeLength = 0;
  scan.passedDrawing = 0;
  const Status found = ScanOpcodes(cursor, version, scan, from);
  // Where a QuickTime image has no bit map behind it, decoding the image is
  // the only way to its pixels.
  if (!found.ok() && scan.quickTimeOpcode != 0 && from == ScanFrom::kPictureStart) {
    scan.opcode = scan.quickTimeOpcode;
    return ERROR_UNSUPPORTED_COMPRESSION;
  }
  return found;
}

Status PassOpcodeData(int32_t file, int32_t version, uint16_t opcode) {
  const int32_t start = FilePosition(file);
  if (start < 0) return ERROR_FILE_READ;
  ScanCursor cursor{file, start};
  return SkipOpcodeData(cursor, opcode, FindOpcodeRange(opcode), version);
}

}  // namespace pict
