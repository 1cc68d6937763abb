/*
 * Turns the start of a bit-map record into RecordFields by reading the kernel file strictly
 * forward. The row fields come first because rowBytes, together with the opcode and version,
 * decides which second block follows: depth fields or rectangles and mode. Each block is read in
 * full and then decoded from big-endian. A failure returns at once, with the fields and bytesRead
 * as far as they had got.
 */
#include "bit_map_rows/record_head.h"

#include "format/big_endian.h"
#include "kernel_io/kernel_io.h"

namespace pict {
namespace {

constexpr int32_t kBaseAddrSize = 4;
constexpr int32_t kRowFieldsSize = 10;    // rowBytes, bounds
constexpr int32_t kDepthFieldsSize = 24;  // pmVersion .. cmpSize
constexpr int32_t kBitMapTailSize = 18;   // srcRect, dstRect, mode

bool ReadRect(BigEndianReader& reader, Coordinates coordinates, PictRect& rect) {
  return coordinates == Coordinates::kSigned ? reader.ReadRectSigned(rect) : reader.ReadRectUnsigned(rect);
}

}  // namespace

Status ReadRecordHead(int32_t file, uint16_t opcode, int32_t version, Coordinates coordinates, RecordFields& fields,
                      bool& pixMap, int32_t& bytesRead) {
  const bool direct = IsDirectRecord(opcode);
  bytesRead = 0;
  if (direct) {
    RETURN_IF_FAILED(SeekBy(file, kBaseAddrSize));
    bytesRead += kBaseAddrSize;
  }
  // Room for both blocks of a pixel map, 10 + 24 = 34 bytes; a bit map uses only the first 10.
  uint8_t head[kRowFieldsSize + kDepthFieldsSize];
  RETURN_IF_FAILED(ReadExact(file, head, kRowFieldsSize));
  bytesRead += kRowFieldsSize;
  BigEndianReader rowFields(head, kRowFieldsSize);
  uint16_t rowBytes = 0;
  if (!rowFields.ReadU16(rowBytes) || !ReadRect(rowFields, coordinates, fields.bounds)) return ERROR_FILE_READ;
  // A version-2 rowBytes of 0x80C8 means a pixel map with 200 bytes a row; in version 1 the same
  // word is a bit map's.
  pixMap = direct || (version == 2 && (rowBytes & kPixMapFlag) != 0);
  fields.opcode = opcode;
  fields.rowBytes = rowBytes & kRowBytesMask;
  fields.hasRegion = opcode == kOpBitsRgn || opcode == kOpPackBitsRgn;
  fields.bitMapInVersion2 = !pixMap;
  if (pixMap) {
    RETURN_IF_FAILED(ReadExact(file, head + kRowFieldsSize, kDepthFieldsSize));
    bytesRead += kDepthFieldsSize;
    BigEndianReader depth(head + kRowFieldsSize, kDepthFieldsSize);
    uint16_t pmVersion = 0, packType = 0, pixelType = 0, pixelSize = 0, cmpCount = 0, cmpSize = 0;
    // The 12 bytes passed over are packSize, hRes and vRes, 4 each.
    if (!depth.ReadU16(pmVersion) || !depth.ReadU16(packType) || !depth.Skip(12) || !depth.ReadU16(pixelType) ||
        !depth.ReadU16(pixelSize) || !depth.ReadU16(cmpCount) || !depth.ReadU16(cmpSize))
      return ERROR_FILE_READ;
    fields.packType = packType;
    fields.pixelSize = pixelSize;
    fields.cmpCount = cmpCount;
    fields.cmpSize = cmpSize;
  } else {
    // Only this branch sets imageRect, destination and mode; for a pixel map they stay as the
    // caller passed them.
    uint8_t tail[kBitMapTailSize];
    RETURN_IF_FAILED(ReadExact(file, tail, kBitMapTailSize));
    bytesRead += kBitMapTailSize;
    BigEndianReader reader(tail, kBitMapTailSize);
    uint16_t mode = 0;
    if (!ReadRect(reader, coordinates, fields.imageRect) || !ReadRect(reader, coordinates, fields.destination) ||
        !reader.ReadU16(mode))
      return ERROR_FILE_READ;
    fields.mode = mode;
    // A bit map stores no depth fields, so they are set to one component of one bit.
    fields.packType = 0;
    fields.pixelSize = 1;
    fields.cmpCount = 1;
    fields.cmpSize = 1;
  }
  // packType 1 (rows as in memory) and 2 (red, green, blue without the pad
  // byte) store a direct record's rows unpacked.
  fields.packed = opcode >= kOpPackBitsRect && !(direct && (fields.packType == 1 || fields.packType == 2));
  return kSuccess;
}

}  // namespace pict
