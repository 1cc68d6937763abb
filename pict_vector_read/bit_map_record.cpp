#include "pict_vector_read/bit_map_record.h"

#include <algorithm>
#include <cstring>

#include "format/big_endian.h"
#include "format/packbits.h"
#include "kernel_io/kernel_io.h"
#include "pict_vector_read/vector_handlers.h"

namespace pict {
namespace {

constexpr int32_t kDirectBitsRect = 0x9A;
constexpr int32_t kBitsRect = 0x90;
constexpr int32_t kBitsRgn = 0x91;
constexpr uint16_t kPixMapFlag = 0x8000;
constexpr uint16_t kRowBytesMask = 0x3FFF;
constexpr size_t kPixMapFieldBytes = 36;  // pmVersion to pmReserved
constexpr uint16_t kDeviceColourTable = 0x8000;
constexpr int32_t kMaxSide = VECTOR_IMAGE_MAX_SIDE;
constexpr int64_t kMaxImageBytes = VECTOR_IMAGE_MAX_BYTES;
// Rows of more than this many bytes have a two-byte count when packed.
constexpr int32_t kOneByteCountLimit = 250;
constexpr int32_t kDitherFlag = 0x40;
constexpr int32_t kSrcOrMode = 1;
constexpr int32_t kTransparentMode = 36;

Status ReadFields(int32_t file, uint8_t* buffer, int32_t size, BigEndianReader& reader) {
  RETURN_IF_FAILED(ReadExact(file, buffer, size));
  reader = BigEndianReader(buffer, static_cast<size_t>(size));
  return kSuccess;
}

// How the stored rows are arranged once unpacked.
enum class Stored { kIndexed, kPixels16, kPlanes, kChunky32, kChunky24 };

struct Layout {
  int32_t depth = 1;
  int32_t rowBytes = 0;  // the record's
  int32_t width = 0;
  int32_t height = 0;
  Stored stored = Stored::kIndexed;
  int32_t components = 3;  // planes of a packType-4 row
  int32_t storedRowBytes = 0;
  bool packed = false;
};

Status MakeLayout(int32_t opcode, uint16_t packType, uint16_t cmpCount, Layout& layout) {
  const int32_t depth = layout.depth;
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 32) return ERROR_INVALID_REQUEST;
  if (layout.width <= 0 || layout.height <= 0 || layout.width > kMaxSide || layout.height > kMaxSide)
    return ERROR_INVALID_REQUEST;
  const int64_t width = layout.width;
  // packType 0 is the depth's default: PackBits of 2-byte pixels, or of planes.
  if (depth == 32) {
    if (packType == 2) {
      layout.stored = Stored::kChunky24;
      layout.storedRowBytes = static_cast<int32_t>(3 * width);
    } else if (packType == 1 || layout.rowBytes < 8) {
      layout.stored = Stored::kChunky32;
      layout.storedRowBytes = static_cast<int32_t>(4 * width);
    } else {
      layout.stored = Stored::kPlanes;
      layout.components = cmpCount == 4 ? 4 : 3;
      layout.storedRowBytes = static_cast<int32_t>(layout.components * width);
    }
  } else {
    layout.stored = depth == 16 ? Stored::kPixels16 : Stored::kIndexed;
    layout.storedRowBytes = static_cast<int32_t>((width * depth + 7) / 8);
  }
  layout.packed = opcode != kBitsRect && opcode != kBitsRgn && layout.rowBytes >= 8 && packType != 1 && packType != 2;
  // Plain rows are stored at the record's row bytes.
  if (!layout.packed && layout.rowBytes < layout.storedRowBytes) return ERROR_INVALID_REQUEST;
  return kSuccess;
}

// The colour table: value (an index unless the table is the device's), red,
// green and blue of 16 bits each.
Status ReadColourTable(int32_t file, StreamBitMap& bitMap) {
  uint8_t head[8];
  BigEndianReader reader(nullptr, 0);
  RETURN_IF_FAILED(ReadFields(file, head, sizeof head, reader));
  uint32_t seed = 0;
  uint16_t flags = 0, last = 0;
  if (!reader.ReadU32(seed) || !reader.ReadU16(flags) || !reader.ReadU16(last)) return ERROR_FILE_READ;
  const int32_t entries = static_cast<int32_t>(last) + 1;
  if (last == 0xFFFF) return kSuccess;  // an empty table
  // The entries are read a chunk at a time, not one read of the file each.
  constexpr int32_t kEntryBytes = 8;
  constexpr int32_t kEntriesPerRead = 256;
  uint8_t chunk[kEntriesPerRead * kEntryBytes];
  for (int32_t i = 0; i < entries;) {
    const int32_t count = std::min(entries - i, kEntriesPerRead);
    RETURN_IF_FAILED(ReadFields(file, chunk, count * kEntryBytes, reader));
    for (const int32_t end = i + count; i < end; ++i) {
      uint16_t value = 0, red = 0, green = 0, blue = 0;
      if (!reader.ReadU16(value) || !reader.ReadU16(red) || !reader.ReadU16(green) || !reader.ReadU16(blue))
        return ERROR_FILE_READ;
      const int32_t index = (flags & kDeviceColourTable) ? i : (value & 0xFF);
      if (index >= 256) continue;
      bitMap.palette[index] = RGB(red >> 8, green >> 8, blue >> 8);
      bitMap.paletteCount = std::max(bitMap.paletteCount, index + 1);
    }
  }
  return kSuccess;
}

// Reads one stored row into `row` (storedRowBytes bytes).
Status ReadRow(int32_t file, const Layout& layout, KernelBlock& packed, uint8_t* row) {
  if (!layout.packed) {
    RETURN_IF_FAILED(ReadExact(file, row, layout.storedRowBytes));
    return SeekBy(file, layout.rowBytes - layout.storedRowBytes);
  }
  uint8_t countBytes[2];
  const int32_t countWidth = layout.rowBytes > kOneByteCountLimit ? 2 : 1;
  RETURN_IF_FAILED(ReadExact(file, countBytes, countWidth));
  const int32_t count = countWidth == 2 ? LoadU16Unchecked(countBytes) : countBytes[0];
  RETURN_IF_FAILED(ReadExact(file, packed.bytes(), count));
  (void)UnpackBitsRow(std::span<const uint8_t>(packed.bytes(), static_cast<size_t>(count)),
                      std::span<uint8_t>(row, static_cast<size_t>(layout.storedRowBytes)),
                      layout.stored == Stored::kPixels16);
  return kSuccess;
}

uint8_t Widen5(uint32_t value) { return static_cast<uint8_t>((value << 3) | (value >> 2)); }

// The pixels `left` to `left + width` of a stored row as the image's row.
void MakeImageRow(const Layout& layout, const uint8_t* row, int32_t left, int32_t width, uint8_t* out) {
  const int32_t depth = layout.depth;
  switch (layout.stored) {
    case Stored::kIndexed:
      if (depth == 1) {
        std::memset(out, 0, static_cast<size_t>((width + 7) / 8));
        for (int32_t x = 0; x < width; ++x) {
          const int32_t from = left + x;
          if (row[from / 8] & (0x80 >> (from % 8))) out[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        return;
      }
      for (int32_t x = 0; x < width; ++x) {
        const int32_t bit = (left + x) * depth;
        const int32_t shift = 8 - depth - bit % 8;
        out[x] = static_cast<uint8_t>((row[bit / 8] >> shift) & ((1 << depth) - 1));
      }
      return;
    case Stored::kPixels16:
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t pixel = LoadU16Unchecked(row + 2 * (left + x));
        out[4 * x] = Widen5(pixel & 0x1F);
        out[4 * x + 1] = Widen5((pixel >> 5) & 0x1F);
        out[4 * x + 2] = Widen5((pixel >> 10) & 0x1F);
        out[4 * x + 3] = 0;
      }
      return;
    case Stored::kPlanes: {
      // Planes of the stored width: alpha first when there are four.
      const int32_t planeWidth = layout.width;
      const uint8_t* red = row + (layout.components - 3) * planeWidth;
      for (int32_t x = 0; x < width; ++x) {
        out[4 * x] = red[2 * planeWidth + left + x];
        out[4 * x + 1] = red[planeWidth + left + x];
        out[4 * x + 2] = red[left + x];
        out[4 * x + 3] = 0;
      }
      return;
    }
    case Stored::kChunky32:
    case Stored::kChunky24: {
      const int32_t step = layout.stored == Stored::kChunky32 ? 4 : 3;
      const int32_t skip = step - 3;  // the pad byte before red
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* pixel = row + (left + x) * step + skip;
        out[4 * x] = pixel[2];
        out[4 * x + 1] = pixel[1];
        out[4 * x + 2] = pixel[0];
        out[4 * x + 3] = 0;
      }
      return;
    }
  }
}

bool Contains(const PictRect& outer, const PictRect& inner) {
  return outer.top <= inner.top && outer.left <= inner.left && outer.bottom >= inner.bottom &&
         outer.right >= inner.right;
}

// The maskRgn of a *Rgn record, which QuickDraw applies in destination
// coordinates: a rectangular region (size 10) is its bounding box, which
// masks nothing when it holds the whole destination.
Status ReadMaskRegion(int32_t file, StreamBitMap& bitMap) {
  uint8_t sizeBytes[2];
  BigEndianReader reader(nullptr, 0);
  RETURN_IF_FAILED(ReadFields(file, sizeBytes, sizeof sizeBytes, reader));
  uint16_t size = 0;
  if (!reader.ReadU16(size) || size < kRegionHeaderBytes) return ERROR_FILE_READ;
  KernelBlock region;
  RETURN_IF_FAILED(region.Allocate(size - 2));
  RETURN_IF_FAILED(ReadFields(file, region.bytes(), size - 2, reader));
  PictRect box;
  if (!reader.ReadRectSigned(box)) return ERROR_FILE_READ;
  bitMap.masked = true;
  bitMap.mask.count = 0;
  if (box.right <= box.left || box.bottom <= box.top) return kSuccess;  // no area
  if (size > kRegionHeaderBytes) return DecodeRegionRects(reader, bitMap.mask);
  if (Contains(box, bitMap.destination)) {
    bitMap.masked = false;
    return kSuccess;
  }
  RETURN_IF_FAILED(bitMap.mask.block.Allocate(static_cast<int32_t>(sizeof(RegionRect))));
  bitMap.mask.at()[0] = {box.top, box.left, box.bottom, box.right};
  bitMap.mask.count = 1;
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

  uint8_t head[4 + 2 + 8 + kPixMapFieldBytes];
  BigEndianReader reader(nullptr, 0);
  const bool direct = (opcode & ~1) == kDirectBitsRect;
  if (direct) RETURN_IF_FAILED(SeekBy(file, 4));  // baseAddr
  RETURN_IF_FAILED(ReadFields(file, head, 10, reader));
  uint16_t rowBytesField = 0;
  PictRect bounds;
  if (!reader.ReadU16(rowBytesField) || !reader.ReadRectSigned(bounds)) return ERROR_FILE_READ;
  const bool pixMap = direct || (rowBytesField & kPixMapFlag) != 0;
  Layout layout;
  layout.rowBytes = rowBytesField & kRowBytesMask;
  layout.width = bounds.right - bounds.left;
  layout.height = bounds.bottom - bounds.top;
  uint16_t packType = 0, cmpCount = 0;
  if (pixMap) {
    RETURN_IF_FAILED(ReadFields(file, head, kPixMapFieldBytes, reader));
    uint16_t pmVersion = 0, pixelType = 0, pixelSize = 0, cmpSize = 0;
    if (!reader.ReadU16(pmVersion) || !reader.ReadU16(packType) || !reader.Skip(12) || !reader.ReadU16(pixelType) ||
        !reader.ReadU16(pixelSize) || !reader.ReadU16(cmpCount) || !reader.ReadU16(cmpSize))
      return ERROR_FILE_READ;
    layout.depth = pixelSize;
    if (!direct) RETURN_IF_FAILED(ReadColourTable(file, bitMap));
  } else {
    bitMap.plainBitMap = true;
  }
  RETURN_IF_FAILED(MakeLayout(opcode, packType, cmpCount, layout));

  uint8_t rects[18];
  RETURN_IF_FAILED(ReadFields(file, rects, sizeof rects, reader));
  PictRect source;
  uint16_t mode = 0;
  if (!reader.ReadRectSigned(source) || !reader.ReadRectSigned(bitMap.destination) || !reader.ReadU16(mode))
    return ERROR_FILE_READ;
  bitMap.mode = mode;
  if (opcode & 1) RETURN_IF_FAILED(ReadMaskRegion(file, bitMap));

  // The image is the srcRect's part of the bounds; a srcRect outside them
  // leaves no image, and the rows are still passed.
  const int32_t left = std::max(source.left, bounds.left) - bounds.left;
  const int32_t top = std::max(source.top, bounds.top) - bounds.top;
  const int32_t right = std::min(source.right, bounds.right) - bounds.left;
  const int32_t bottom = std::min(source.bottom, bounds.bottom) - bounds.top;
  const int32_t width = std::max(0, right - left);
  const int32_t height = std::max(0, bottom - top);
  const int32_t imageBits = layout.stored == Stored::kIndexed ? (layout.depth == 1 ? 1 : 8) : 32;
  const int64_t imageRowBytes = (int64_t{width} * imageBits + 31) / 32 * 4;
  if (imageRowBytes * height > kMaxImageBytes) return ERROR_INVALID_REQUEST;

  KernelBlock row, packed, pixels;
  RETURN_IF_FAILED(row.Allocate(layout.storedRowBytes));
  // A packed row's count is at most 65535; its bytes are read whole.
  if (layout.packed) RETURN_IF_FAILED(packed.Allocate(layout.rowBytes > kOneByteCountLimit ? 0xFFFF : 0xFF));
  if (width > 0 && height > 0) RETURN_IF_FAILED(pixels.Allocate(static_cast<int32_t>(imageRowBytes * height)));
  for (int32_t y = 0; y < layout.height; ++y) {
    RETURN_IF_FAILED(ReadRow(file, layout, packed, row.bytes()));
    if (y < top || y >= bottom || width == 0) continue;
    MakeImageRow(layout, row.bytes(), left, width, pixels.bytes() + (y - top) * imageRowBytes);
  }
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
  if (bitMap.masked && bitMap.mask.count == 0) return kSuccess;  // a mask of no area shows nothing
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
  if (mode == kSrcOrMode && image.bitsPerPixel == 1) image.mode = VECTOR_IMAGE_OR;
  if (mode == kTransparentMode) image.mode = VECTOR_IMAGE_TRANSPARENT;
  image.foreground = reader->foreground;
  image.background = reader->background;
  image.pen = reader->invisiblePen;
  KernelBlock clip;
  if (bitMap.masked) {
    RETURN_IF_FAILED(clip.Allocate(bitMap.mask.count * static_cast<int32_t>(sizeof(VectorClipRect))));
    auto* rects = reinterpret_cast<VectorClipRect*>(clip.bytes());
    const RegionRect* from = bitMap.mask.at();
    for (int32_t i = 0; i < bitMap.mask.count; ++i) {
      // Drawing units: x = h, y = -v.
      rects[i] = {static_cast<double>(from[i].left), static_cast<double>(-from[i].top),
                  static_cast<double>(from[i].right), static_cast<double>(-from[i].bottom)};
    }
    image.clip = rects;
    image.clipCount = bitMap.mask.count;
  }
  return AddToDrawing(reader, VECTOR_IMAGE, &image);
}

}  // namespace pict
