#include "pict_read/opcode_scanner.h"

#include "bit_map_rows/record_head.h"
#include "format/opcode_table.h"
#include "kernel_io/kernel_io.h"
#include "kernel_io/opcode_data.h"
#include "kernel_io/pixel_pattern_file.h"

namespace pict {
namespace {

// Field offsets inside a bit-map record, counted from the byte after the
// opcode (a direct record's baseAddr moves them by 4).
constexpr int32_t kPixMapHeadSize = 34;  // rowBytes .. cmpSize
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

// Passes over the data of an opcode that the scan does not stop at, as the
// one measurer counts it.
Status SkipOpcodeData(ScanCursor& cursor, uint16_t opcode, const OpcodeRange& range, int32_t version) {
  if (range.data == OpcodeData::kPixelPattern) return PassPixelPattern(cursor);
  if (range.data == OpcodeData::kBitMap) return ERROR_FILE_READ;
  OpcodeExtent extent;
  const Status measured = MeasureOpcodeData(cursor.file, opcode, range, version, extent);
  cursor.position += extent.headBytes;
  RETURN_IF_FAILED(measured);
  return cursor.Skip(extent.restBytes);
}

Status StopAtBitMap(ScanCursor& cursor, int32_t version, uint16_t opcode, BitMapScan& scan) {
  scan.isPackBitsRect = opcode == kOpPackBitsRect;
  if (opcode == kOpPackBitsRect) scan.recordOffset = static_cast<int32_t>(cursor.position - 2);
  // A version-1 picture has no pixel maps: its records are bit maps, a
  // direct one's rows one bit deep.
  if (version == 1 && IsDirectRecord(opcode)) {
    uint8_t head[kBaseAddrSize + kPixMapHeadSize];
    RETURN_IF_FAILED(cursor.Read(head, kPixMapHeadSize));
    BigEndianReader reader(head + kBaseAddrSize, 10);
    uint16_t rowBytes = 0;
    if (!reader.ReadU16(rowBytes) || !reader.ReadRectUnsigned(scan.bounds)) return ERROR_FILE_READ;
    scan.opcode = opcode;
    scan.rowBytes = rowBytes & kRowBytesMask;
    scan.packed = true;
    scan.hasRegion = false;
    scan.bitMapInVersion2 = false;
    scan.depthFactor1 = 1;
    scan.depthFactor2 = 1;
    return kSuccess;
  }
  bool pixMap = false;
  int32_t read = 0;
  const PictRect frame = scan.imageRect;
  const Status head = ReadRecordHead(cursor.file, opcode, version, Coordinates::kUnsigned, scan, pixMap, read);
  cursor.position += read;
  RETURN_IF_FAILED(head);
  if (!pixMap) {
    // A bit map's srcRect is the image; a version-1 picture's records are
    // all bit maps.
    scan.bitMapInVersion2 = version == 2;
    scan.depthFactor1 = 1;
    scan.depthFactor2 = 1;
    return kSuccess;
  }
  scan.imageRect = frame;
  if (IsDirectRecord(opcode)) {
    scan.depthFactor1 = scan.cmpCount;
    scan.depthFactor2 = scan.cmpSize;
  } else {
    scan.depthFactor1 = scan.pixelSize;
    scan.depthFactor2 = scan.cmpCount;
  }
  return kSuccess;
}

// Passes a QuickTime opcode by its 32-bit length and notes the first one met,
// so that a picture whose only image is QuickTime's can be told apart from
// one with a bit map behind it.
Status PassQuickTime(ScanCursor& cursor, uint16_t opcode, const OpcodeRange& range, int32_t version, BitMapScan& scan) {
  OpcodeExtent extent;
  RETURN_IF_FAILED(MeasureOpcodeData(cursor.file, opcode, range, version, extent));
  cursor.position += extent.headBytes;
  if (scan.quickTimeOpcode == 0) {
    scan.quickTimeOpcode = opcode;
    scan.quickTimeOffset = static_cast<int32_t>(cursor.position);
    scan.quickTimeLength = static_cast<uint32_t>(extent.restBytes);
  }
  return cursor.Skip(extent.restBytes);
}

// What the scan does at one opcode: passes it (SUCCESS), or stops at a bit
// map (`stopped`, the record's head read), or gives its answer (the end, a
// drawing, a failure).
Status PassOpcode(ScanCursor& cursor, int32_t version, uint16_t opcode, BitMapScan& scan, ScanFrom from,
                  bool& stopped) {
  const OpcodeRange& range = FindOpcodeRange(opcode);
  switch (range.raster) {
    case RasterRule::kBitMap:
      stopped = true;
      scan.opcodeAt = static_cast<int32_t>(cursor.position) - (version == 1 ? 1 : 2);
      return StopAtBitMap(cursor, version, opcode, scan);
    case RasterRule::kEnd:
      scan.opcode = opcode;
      return END_OF_PICTURE;
    case RasterRule::kQuickTime:
      return PassQuickTime(cursor, opcode, range, version, scan);
    case RasterRule::kPolygon:
      if (from == ScanFrom::kBetweenBands) {
        scan.passedDrawing = true;
        return SkipOpcodeData(cursor, opcode, range, version);
      }
      scan.opcode = opcode;
      return PICTURE_IS_DRAWING;
    case RasterRule::kRefuse:
      scan.opcode = opcode;
      return PICTURE_IS_DRAWING;
    case RasterRule::kSkip:
      if (DrawsShapeOrText(opcode)) scan.passedDrawing = true;
      return SkipOpcodeData(cursor, opcode, range, version);
  }
  return kSuccess;
}

// Reads the opcode at the cursor, behind a version-2 pad after odd data.
Status ReadOpcode(ScanCursor& cursor, int32_t version, uint16_t& opcode) {
  if (version == 1) {
    uint8_t byte = 0;
    RETURN_IF_FAILED(cursor.Read(&byte, 1));
    opcode = byte;
    return kSuccess;
  }
  if (cursor.position % 2 != 0) RETURN_IF_FAILED(cursor.Skip(1));
  uint32_t value = 0;
  RETURN_IF_FAILED(cursor.ReadU16(value));
  opcode = static_cast<uint16_t>(value);
  return kSuccess;
}

Status ScanOpcodes(ScanCursor& cursor, int32_t version, BitMapScan& scan, ScanFrom from) {
  int32_t previous = 0, previousAt = -1;
  for (;;) {
    uint16_t opcode = 0;
    const int32_t before = static_cast<int32_t>(cursor.position);
    const Status read = ReadOpcode(cursor, version, opcode);
    if (!read.ok()) return EndsBeforeOpcode(read, cursor.file, previous, previousAt, before);
    const int32_t at = static_cast<int32_t>(cursor.position) - (version == 1 ? 1 : 2);
    previous = opcode;
    previousAt = at;
    bool stopped = false;
    const Status passed = PassOpcode(cursor, version, opcode, scan, from, stopped);
    if (stopped || !passed.ok()) return InOpcode(passed, opcode, at);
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
  scan.passedDrawing = false;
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
