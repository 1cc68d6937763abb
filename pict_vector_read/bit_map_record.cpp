#include "pict_vector_read/bit_map_record.h"

#include <algorithm>
#include <cstring>

#include "bit_map_rows/record_head.h"
#include "bit_map_rows/record_rows.h"
#include "bit_map_rows/row_convert.h"
#include "format/big_endian.h"
#include "format/limits.h"
#include "kernel_io/kernel_io.h"
#include "pict_vector_read/vector_handlers.h"

namespace pict {
namespace {

constexpr int32_t kMaxSide = VECTOR_IMAGE_MAX_SIDE;
constexpr int64_t kMaxImageBytes = VECTOR_IMAGE_MAX_BYTES;
// A packed row that runs past the read buffer's end is gathered in a decode
// buffer of 2 x the row bytes (the longest two-byte count accepted) and
// this, which holds any one-byte count.
constexpr int32_t kDecodeSlack = 256;
constexpr int32_t kDitherFlag = 0x40;

// A bit-map record that a drawing does not take.
Status RefusedBitMap(StatusReason reason, int32_t opcode, int32_t at, int64_t value) {
  return Failure(ERROR_INVALID_REQUEST, reason).OfOpcode(opcode).AtByte(at).WithValue(value);
}

Status ReadFields(int32_t file, uint8_t* buffer, int32_t size, BigEndianReader& reader) {
  RETURN_IF_FAILED(ReadExact(file, buffer, size));
  reader = BigEndianReader(buffer, static_cast<size_t>(size));
  return kSuccess;
}

// The depth of lines that the row reading describes a record's stored rows
// for: 2-bit indexes as 4-bit lines; a direct record's 32-bit pixels of three
// components as 24 bits (four as 32, packType 2's three bytes as 24); other
// records' 32-bit pixels as they lie in memory.
int32_t StoredRowsDepth(const RecordFields& fields) {
  if (fields.pixelSize == 2) return 4;
  if (fields.pixelSize != 32 || !IsDirectRecord(fields.opcode)) return fields.pixelSize;
  return fields.cmpCount == 4 && fields.packType != 2 ? 32 : 24;
}

// The record from behind its opcode to its mode: rowBytes, bounds, a pixel
// map's depth fields and colour table, srcRect, dstRect and mode; the file is
// left on the region or the first row. ERROR_INVALID_REQUEST for a depth
// other than 1, 2, 4, 8, 16, 32 or bounds that no image can have; `at` is
// where the record's opcode stands, for the failure's words.
Status ReadRecordHeadAndTail(int32_t file, int32_t opcode, int32_t at, int32_t version, RecordFields& fields,
                             RowFormat& format, Palette& palette, bool& pixMap, RecordRows& record) {
  int32_t read = 0;
  RETURN_IF_FAILED(
      ReadRecordHead(file, static_cast<uint16_t>(opcode), version, Coordinates::kSigned, fields, pixMap, read));
  const int32_t depth = fields.pixelSize;
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 32)
    return RefusedBitMap(StatusReason::kBitMapDepth, opcode, at, depth);
  const int32_t width = fields.bounds.right - fields.bounds.left;
  const int32_t height = fields.bounds.bottom - fields.bounds.top;
  if (width <= 0 || width > kMaxSide) return RefusedBitMap(StatusReason::kBitMapBounds, opcode, at, width);
  if (height <= 0 || height > kMaxSide) return RefusedBitMap(StatusReason::kBitMapBounds, opcode, at, height);
  RETURN_IF_FAILED(MakeRowFormat(version, StoredRowsDepth(fields), width, format));
  if (pixMap) return ReadPixMapTail(file, fields, Coordinates::kSigned, &palette, record);
  record.source = fields.imageRect;
  record.destination = fields.destination;
  record.mode = fields.mode;
  return kSuccess;
}

bool Contains(const PictRect& outer, const PictRect& inner) {
  return outer.top <= inner.top && outer.left <= inner.left && outer.bottom >= inner.bottom &&
         outer.right >= inner.right;
}

}  // namespace

Status ReadMaskRegion(int32_t file, const PictRect& destination, ImageMask& mask) {
  uint8_t sizeBytes[2];
  BigEndianReader reader(nullptr, 0);
  RETURN_IF_FAILED(ReadFields(file, sizeBytes, sizeof sizeBytes, reader));
  uint16_t size = 0;
  if (!reader.ReadU16(size)) return ERROR_FILE_READ;
  if (size < kRegionHeaderBytes) return Failure(ERROR_FILE_READ, StatusReason::kRegionCutShort).WithValue(size);
  KernelBlock region;
  RETURN_IF_FAILED(region.Allocate(size - 2));
  RETURN_IF_FAILED(ReadFields(file, region.bytes(), size - 2, reader));
  PictRect box;
  if (!reader.ReadRectSigned(box)) return ERROR_FILE_READ;
  mask.masked = true;
  mask.rects.count = 0;
  if (box.right <= box.left || box.bottom <= box.top) return kSuccess;  // no area
  if (size > kRegionHeaderBytes) return DecodeRegionRects(reader, mask.rects);
  if (Contains(box, destination)) {
    mask.masked = false;
    return kSuccess;
  }
  RETURN_IF_FAILED(mask.rects.block.Allocate(static_cast<int32_t>(sizeof(RegionRect))));
  mask.rects.at()[0] = {box.top, box.left, box.bottom, box.right};
  mask.rects.count = 1;
  return kSuccess;
}

namespace {

// An image object's clip from the mask's rectangles, in `clip`, which must
// outlive the object's record.
Status SetImageClip(const ImageMask& mask, KernelBlock& clip, VectorImageObject& image) {
  if (!mask.masked) return kSuccess;
  RETURN_IF_FAILED(clip.Allocate(mask.rects.count * static_cast<int32_t>(sizeof(VectorClipRect))));
  auto* rects = reinterpret_cast<VectorClipRect*>(clip.bytes());
  const RegionRect* from = mask.rects.at();
  for (int32_t i = 0; i < mask.rects.count; ++i) {
    // Drawing units: x = h, y = -v.
    rects[i] = {static_cast<double>(from[i].left), static_cast<double>(-from[i].top),
                static_cast<double>(from[i].right), static_cast<double>(-from[i].bottom)};
  }
  image.clip = rects;
  image.clipCount = mask.rects.count;
  return kSuccess;
}

}  // namespace

Status ReadBitMapRecord(OpcodeStream* stream) {
  const int32_t file = stream->file;
  const int32_t opcode = stream->opcode;
  StreamBitMap& bitMap = stream->bitMap;
  bitMap.pixels.Reset();
  bitMap = StreamBitMap{};
  const int32_t start = FilePosition(file);
  if (start < 0) return ERROR_FILE_READ;

  RecordFields fields;
  RowFormat format;
  Palette palette;
  bool pixMap = false;
  RecordRows record;
  const int32_t at = stream->opcodeAt;
  RETURN_IF_FAILED(ReadRecordHeadAndTail(file, opcode, at, stream->version, fields, format, palette, pixMap, record));
  bitMap.plainBitMap = !pixMap;
  for (int32_t i = 0; i < palette.count; ++i)
    bitMap.palette[i] = RGB(palette.red[i], palette.green[i], palette.blue[i]);
  bitMap.paletteCount = palette.count;
  bitMap.destination = record.destination;
  bitMap.mode = record.mode;
  // Rows are stored whole at the bounds' width; the image is cut from them.
  const PictRect source = record.source;
  record.source = fields.bounds;
  DescribeRecordRows(fields, format, !pixMap, record);
  // Plain rows hold at least their pixels.
  const bool plainStandard = !record.layout.packed || fields.rowBytes < kPlainRowBytes;
  if (plainStandard && fields.rowBytes < record.storedRowBytes)
    return RefusedBitMap(StatusReason::kBitMapRowBytes, opcode, at, fields.rowBytes);
  if (opcode & 1) RETURN_IF_FAILED(ReadMaskRegion(file, bitMap.destination, bitMap.mask));  // the Rgn forms

  // The image is the srcRect's part of the bounds; a srcRect outside them
  // leaves no image, and the rows are still passed.
  const PictRect& bounds = fields.bounds;
  const int32_t left = std::max(source.left, bounds.left) - bounds.left;
  const int32_t top = std::max(source.top, bounds.top) - bounds.top;
  const int32_t right = std::min(source.right, bounds.right) - bounds.left;
  const int32_t bottom = std::min(source.bottom, bounds.bottom) - bounds.top;
  const int32_t width = std::max(0, right - left);
  const int32_t height = std::max(0, bottom - top);
  const bool indexed = fields.pixelSize <= 8;
  const int32_t imageBits = indexed ? (fields.pixelSize == 1 ? 1 : 8) : 32;
  const int64_t imageRowBytes = (int64_t{width} * imageBits + 31) / 32 * 4;
  if (imageRowBytes * height > kMaxImageBytes)
    return RefusedBitMap(StatusReason::kBitMapTooLarge, opcode, at, imageRowBytes * height);

  KernelBlock readBlock, row, decode, pixels;
  RETURN_IF_FAILED(readBlock.Allocate(kPageCountBufferSize));
  ReadBuffer buffer{file, readBlock.bytes(), 0, 0};
  // The layout may change how a row is stored: the row buffers follow it.
  RETURN_IF_FAILED(ChooseRowLayout(buffer, kPageCountBufferSize, fields, format, record));
  const int32_t decodeSize = 2 * record.storedRowBytes + kDecodeSlack;
  RETURN_IF_FAILED(row.Allocate(record.storedRowBytes));
  RETURN_IF_FAILED(decode.Allocate(decodeSize));
  if (width > 0 && height > 0) RETURN_IF_FAILED(pixels.Allocate(static_cast<int32_t>(imageRowBytes * height)));
  ReadBufferFill(buffer, kPageCountBufferSize);
  for (int32_t y = 0; y < record.rows; ++y) {
    const bool deliver = y >= top && y < bottom && width > 0;
    RETURN_IF_FAILED(ReadRecordRow(buffer, record, deliver, decode.bytes(), decodeSize, row.bytes()));
    if (deliver) MakeImageRow(format, record, row.bytes(), left, width, pixels.bytes() + (y - top) * imageRowBytes);
  }
  RETURN_IF_FAILED(RewindToReadBuffer(buffer));
  // A version-2 record ends on an even offset.
  const int32_t end = FilePosition(file);
  if (end < 0) return ERROR_FILE_READ;
  if (stream->version == 2 && (end - start) % 2 != 0) RETURN_IF_FAILED(SeekBy(file, 1));

  bitMap.width = width;
  bitMap.height = height;
  bitMap.bitsPerPixel = imageBits;
  bitMap.rowBytes = static_cast<int32_t>(imageRowBytes);
  bitMap.pixels = std::move(pixels);
  return kSuccess;
}

Status HandleBitMap(VectorReader* reader) {
  const StreamBitMap& bitMap = reader->stream.bitMap;
  if (bitMap.pixels.get() == nullptr) return kSuccess;  // nothing of the bit map lies in its srcRect
  const PictRect& to = bitMap.destination;
  if (to.right <= to.left || to.bottom <= to.top) return kSuccess;
  if (bitMap.mask.ShowsNothing()) return kSuccess;
  VectorImageObject image;
  std::memset(&image, 0, sizeof image);
  (void)reader->binding.initObject(&image);
  image.header.size = sizeof image;
  image.header.type = VECTOR_IMAGE;
  image.corner1 = DrawingPoint(to.top, to.left);
  image.corner2 = DrawingPoint(to.bottom, to.right);
  image.width = bitMap.width;
  image.height = bitMap.height;
  image.bitsPerPixel = bitMap.bitsPerPixel;
  image.rowBytes = bitMap.rowBytes;
  image.pixels = bitMap.pixels.bytes();
  COLORREF portColours[2] = {reader->background, reader->foreground};
  if (bitMap.plainBitMap) {
    image.palette = portColours;
    image.paletteCount = 2;
  } else if (bitMap.paletteCount > 0) {
    image.palette = const_cast<COLORREF*>(bitMap.palette);
    image.paletteCount = bitMap.paletteCount;
  }
  // The ditherCopy flag changes nothing here; srcOr lays the set pixels of
  // a 1-bit bit map over the drawing, transparent leaves the background
  // colour out; the other modes copy.
  const int32_t mode = bitMap.mode & ~kDitherFlag;
  image.mode = VECTOR_IMAGE_COPY;
  if (mode > VECTOR_MODE_COPY && mode <= VECTOR_MODE_NOT_BIC && image.bitsPerPixel == 1) image.mode = mode;
  if (mode >= VECTOR_MODE_BLEND && mode <= VECTOR_MODE_AD_MIN) image.mode = mode;
  return AddImageObject(reader, bitMap.mask, image);
}

Status AddImageObject(VectorReader* reader, const ImageMask& mask, VectorImageObject& image) {
  image.foreground = reader->foreground;
  image.background = reader->background;
  image.pen = reader->invisiblePen;
  image.pen.colour = reader->opColour;
  KernelBlock clip;
  RETURN_IF_FAILED(SetImageClip(mask, clip, image));
  return AddToDrawing(reader, VECTOR_IMAGE, &image);
}

}  // namespace pict
