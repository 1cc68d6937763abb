#include "pict_read/picture_kind.h"

#include "format/big_endian.h"
#include "kernel_io/kernel_io.h"
#include "pict_read/picture_header.h"

namespace pict {
namespace {

constexpr int32_t kPlacementBytes = 18;   // srcRect, dstRect, mode
constexpr int32_t kBitMapTailBytes = 10;  // dstRect and mode, behind a bit map's head
constexpr int32_t kPixMapTailBytes = 12;  // planeBytes, pmTable, pmReserved
constexpr int32_t kColourTableHeadBytes = 8;
constexpr int32_t kColourEntryBytes = 8;
constexpr uint16_t kDitherFlag = 0x40;

int32_t Signed(int32_t coordinate) { return static_cast<int16_t>(static_cast<uint16_t>(coordinate)); }
PictRect Signed(const PictRect& r) { return {Signed(r.top), Signed(r.left), Signed(r.bottom), Signed(r.right)}; }

bool IsDirect(const BitMapScan& scan) { return scan.opcode == kOpDirectBitsRect || scan.opcode == kOpDirectBitsRgn; }

// The record's dstRect and mode, read from where the scan stopped: behind
// the mode for a plain bit map, at planeBytes for a pixel map.
Status ReadPlacement(int32_t file, int32_t version, const BitMapScan& scan, PictRect& destination, uint16_t& mode) {
  uint8_t bytes[kPlacementBytes];
  BigEndianReader reader(nullptr, 0);
  if ((version == 1 && !IsDirect(scan)) || scan.bitMapInVersion2) {
    RETURN_IF_FAILED(SeekBy(file, -kBitMapTailBytes));
    RETURN_IF_FAILED(ReadExact(file, bytes, kBitMapTailBytes));
    reader = BigEndianReader(bytes, kBitMapTailBytes);
    if (!reader.ReadRectUnsigned(destination) || !reader.ReadU16(mode)) return ERROR_FILE_READ;
    return kSuccess;
  }
  RETURN_IF_FAILED(SeekBy(file, kPixMapTailBytes));
  if (!IsDirect(scan)) {
    RETURN_IF_FAILED(ReadExact(file, bytes, kColourTableHeadBytes));
    reader = BigEndianReader(bytes, kColourTableHeadBytes);
    uint16_t last = 0;
    if (!reader.Skip(6) || !reader.ReadU16(last)) return ERROR_FILE_READ;
    const int32_t entries = last == 0xFFFF ? 0 : last + 1;
    RETURN_IF_FAILED(SeekBy(file, entries * kColourEntryBytes));
  }
  RETURN_IF_FAILED(ReadExact(file, bytes, kPlacementBytes));
  reader = BigEndianReader(bytes, kPlacementBytes);
  PictRect source;
  if (!reader.ReadRectSigned(source) || !reader.ReadRectUnsigned(destination) || !reader.ReadU16(mode))
    return ERROR_FILE_READ;
  return kSuccess;
}

}  // namespace

Status CheckPictureIsBitMap(int32_t file, const BitMapScan& scan) {
  const int32_t position = FilePosition(file);
  if (position < 0) return ERROR_FILE_READ;
  PictureHeader header;
  const Status readHeader = ReadPictureHeader(file, header);
  RETURN_IF_FAILED(SeekTo(file, position));
  // A header that only the lenient reading takes keeps the line-by-line path.
  if (!readHeader.ok()) return kSuccess;
  // Direct records in a version-1 picture keep it too.
  if (header.version == 1 && IsDirect(scan)) return kSuccess;
  PictRect destination;
  uint16_t mode = 0;
  const Status placed = ReadPlacement(file, header.version, scan, destination, mode);
  RETURN_IF_FAILED(SeekTo(file, position));
  RETURN_IF_FAILED(placed);
  // The record is placed by QuickDraw's signed coordinates, the drawing
  // reader's: a frame of no size even so is the raster reading's to refuse.
  const PictRect frame = Signed(header.frame);
  destination = Signed(destination);
  if (frame.right <= frame.left || frame.bottom <= frame.top) return kSuccess;
  const bool spansFrame =
      destination.left <= frame.left && destination.right >= frame.right && destination.top <= frame.top;
  const bool copies = (mode & ~kDitherFlag) == 0;
  if (!spansFrame || (scan.drewBeforeBitMap && !copies)) return PICTURE_IS_DRAWING;
  return kSuccess;
}

}  // namespace pict
