#include "pict_read/picture_kind.h"

#include <algorithm>

#include "format/big_endian.h"
#include "kernel_io/kernel_io.h"
#include "pict_read/page_table.h"
#include "pict_read/picture_header.h"
#include "pict_read/record_rows.h"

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

// Where a record's pixels go, in QuickDraw's signed coordinates, as the
// drawing reader places them.
struct Placement {
  PictRect source;
  PictRect destination;
  uint16_t mode = 0;
  bool Copies() const { return (mode & ~kDitherFlag) == 0; }
  bool SpansWidth(const PictRect& frame) const {
    return destination.left <= frame.left && destination.right >= frame.right;
  }
  // QuickDraw stretches srcRect onto dstRect: pixels of another size than
  // the frame's are a drawing's to scale.
  bool Scales() const {
    return RectWidth(source) != RectWidth(destination) || RectHeight(source) != RectHeight(destination);
  }
};

bool IsPlainBitMap(int32_t version, const BitMapScan& scan) {
  return (version == 1 && !IsDirect(scan)) || scan.bitMapInVersion2;
}

// The record's srcRect, dstRect and mode, read from where the scan stopped
// (behind the mode for a plain bit map, whose srcRect the scan read; at
// planeBytes for a pixel map), the file left there.
Status ReadPlacement(int32_t file, int32_t version, const BitMapScan& scan, Placement& placement) {
  uint8_t bytes[kPlacementBytes];
  BigEndianReader reader(nullptr, 0);
  if (IsPlainBitMap(version, scan)) {
    RETURN_IF_FAILED(SeekBy(file, -kBitMapTailBytes));
    RETURN_IF_FAILED(ReadExact(file, bytes, kBitMapTailBytes));
    reader = BigEndianReader(bytes, kBitMapTailBytes);
    placement.source = scan.imageRect;
    if (!reader.ReadRectUnsigned(placement.destination) || !reader.ReadU16(placement.mode)) return ERROR_FILE_READ;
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
  if (!reader.ReadRectUnsigned(placement.source) || !reader.ReadRectUnsigned(placement.destination) ||
      !reader.ReadU16(placement.mode))
    return ERROR_FILE_READ;
  return kSuccess;
}

Status PlaceRecord(int32_t file, int32_t version, const BitMapScan& scan, Placement& placement) {
  const int32_t position = FilePosition(file);
  if (position < 0) return ERROR_FILE_READ;
  const Status placed = ReadPlacement(file, version, scan, placement);
  RETURN_IF_FAILED(SeekTo(file, position));
  RETURN_IF_FAILED(placed);
  placement.source = Signed(placement.source);
  placement.destination = Signed(placement.destination);
  return kSuccess;
}

// The records after the first, which spans the frame's width from its top:
// bands that go on down the frame, copied pixel for pixel with nothing
// drawn between them, and once the frame is covered, the bands of the next
// page from its top. Anything else is drawing: a bit map that stops short of
// the frame's bottom or is scaled, captions or a second image over it.
Status CheckRestOfPicture(int32_t file, const PictureHeader& header, const PictRect& frame, const BitMapScan& first,
                          const Placement& firstPlacement) {
  const int32_t version = header.version;
  // The lines as the raster reading makes them: a plain bit map's srcRect
  // wide, else the frame's width; 15-bit pixels in 16, 2-bit in 4.
  const int64_t depth = int64_t{first.depthFactor1} * first.depthFactor2;
  const int32_t width = IsPlainBitMap(version, first) ? RectWidth(first.imageRect) : RectWidth(header.frame);
  RowFormat format;
  // A depth or size that the raster reading refuses is its to report.
  if (depth > 32 || !MakeRowFormat(version,
                                   depth == 15  ? 16
                                   : depth == 2 ? 4
                                                : static_cast<int32_t>(depth),
                                   width, format)
                         .ok())
    return kSuccess;
  // Nor is a picture read through whose file cannot hold its rows.
  if (!CheckRowsFitInFile(file, format, RectHeight(frame)).ok()) return kSuccess;
  KernelBlock block;
  RETURN_IF_FAILED(block.Allocate(kPageCountBufferSize));
  ReadBuffer buffer{file, block.bytes(), 0, 0};
  int32_t coveredTo = firstPlacement.destination.bottom;
  BitMapScan record = first;
  for (;;) {
    RETURN_IF_FAILED(PassRecord(buffer, kPageCountBufferSize, record, format));
    BitMapScan next;
    const Status found = ScanToBitMap(file, version, next, ScanFrom::kBetweenBands);
    if (next.passedDrawing) return PICTURE_IS_DRAWING;
    if (found.code == END_OF_PICTURE) return coveredTo < frame.bottom ? PICTURE_IS_DRAWING : kSuccess;
    RETURN_IF_FAILED(found);
    Placement placement;
    RETURN_IF_FAILED(PlaceRecord(file, version, next, placement));
    const PictRect& to = placement.destination;
    if (!placement.Copies() || placement.Scales() || !placement.SpansWidth(frame)) return PICTURE_IS_DRAWING;
    if (coveredTo >= frame.bottom) {
      // Once the frame is covered, what follows can only be the next page,
      // starting at the frame's top.
      if (to.top > frame.top) return PICTURE_IS_DRAWING;
      coveredTo = to.bottom;
    } else {
      if (to.top > coveredTo) return PICTURE_IS_DRAWING;
      coveredTo = std::max(coveredTo, to.bottom);
    }
    record = next;
  }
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
  Placement first;
  RETURN_IF_FAILED(PlaceRecord(file, header.version, scan, first));
  // The record is placed by QuickDraw's signed coordinates, the drawing
  // reader's: a frame of no size even so is the raster reading's to refuse.
  const PictRect frame = Signed(header.frame);
  if (frame.right <= frame.left || frame.bottom <= frame.top) return kSuccess;
  if (first.Scales() || !first.SpansWidth(frame) || first.destination.top > frame.top ||
      (scan.passedDrawing && !first.Copies()))
    return PICTURE_IS_DRAWING;
  // The rest of the picture is read as far as it can be: a file that breaks
  // off is the raster reading's to report, with the rows that came; memory
  // that cannot be had for the reading is the load's failure.
  const Status rest = CheckRestOfPicture(file, header, frame, scan, first);
  RETURN_IF_FAILED(SeekTo(file, position));
  return rest.code == PICTURE_IS_DRAWING || rest.code == ERROR_NO_MEMORY ? rest : kSuccess;
}

}  // namespace pict
