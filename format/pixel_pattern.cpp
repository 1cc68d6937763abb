#include "format/pixel_pattern.h"

#include <algorithm>

#include "format/big_endian.h"
#include "format/colour_table.h"
#include "format/packbits.h"
#include "format/picture_format.h"

namespace pict {
namespace {

constexpr size_t kPatternHeadSize = 10;  // patType, pat1Data
constexpr size_t kDitherColourSize = 6;  // red, green, blue
constexpr size_t kPixMapSize = 46;       // rowBytes .. pmReserved, no baseAddr
constexpr size_t kPixelSizeOffset = 28;  // in the pixel map, from rowBytes

// Sums the colours of the pattern's pixels as its rows are decoded, so that
// no row needs to be held. Bytes past the bounds' width (row padding) count
// for nothing.
class ColourSum {
 public:
  // The colours of the table at `table` (its entries behind its head),
  // placed by their pixel values as QuickDraw places them; the pixels kept
  // in `grid` (width x height of them, `height` rows) when it is given.
  ColourSum(const ColourTableHead& head, const uint8_t* table, int32_t pixelSize, int32_t width, int32_t height,
            uint32_t* grid = nullptr)
      : pixelSize_(pixelSize), width_(width), height_(height), grid_(grid) {
    for (int32_t i = 0; i < head.entries; ++i) {
      const uint8_t* entry = table + i * kColourEntryBytes;
      const int32_t value = ColourEntryValue(head, i, entry);
      if (value >= kIndexes) continue;
      // The high bytes of the 16-bit components.
      colours_[value] = {entry[2], entry[4], entry[6]};
      known_[value] = true;
    }
  }

  void Byte(uint8_t value) {
    if (pixelSize_ <= 8) {
      const int32_t perByte = 8 / pixelSize_;
      const uint32_t mask = (1u << pixelSize_) - 1;
      for (int32_t k = 0; k < perByte; ++k) {
        const int64_t x = int64_t{column_} * perByte + k;
        if (x >= width_) break;
        AddIndex((value >> (8 - pixelSize_ * (k + 1))) & mask);
      }
      ++column_;
      return;
    }
    const int32_t bytesPerPixel = pixelSize_ / 8;
    pending_[column_ % bytesPerPixel] = value;
    ++column_;
    if (column_ % bytesPerPixel != 0 || column_ / bytesPerPixel > static_cast<uint32_t>(width_)) return;
    if (pixelSize_ == 16) {
      const uint32_t p = LoadU16Unchecked(pending_);
      Add(Widen5To8((p >> 10) & 31), Widen5To8((p >> 5) & 31), Widen5To8(p & 31));
    } else {
      Add(pending_[1], pending_[2], pending_[3]);
    }
  }
  void EndRow() {
    column_ = 0;
    x_ = 0;
    ++row_;
  }

  bool empty() const { return count_ == 0; }
  uint8_t Average(uint64_t sum) const { return static_cast<uint8_t>((sum + count_ / 2) / count_); }
  uint64_t red = 0, green = 0, blue = 0;

 private:
  // Values that the table leaves out are black.
  void AddIndex(uint32_t index) {
    if (index >= kIndexes || !known_[index]) {
      Add(0, 0, 0);
      return;
    }
    const Rgb& c = colours_[index];
    Add(c.red, c.green, c.blue);
  }
  void Add(uint8_t r, uint8_t g, uint8_t b) {
    red += r;
    green += g;
    blue += b;
    ++count_;
    // The pixel kept where it lies.
    if (grid_ != nullptr && x_ < width_ && row_ < height_)
      grid_[static_cast<size_t>(row_) * static_cast<size_t>(width_) + static_cast<size_t>(x_)] =
          (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
    ++x_;
  }

  struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
  };
  static constexpr int32_t kIndexes = 256;
  Rgb colours_[kIndexes];
  bool known_[kIndexes] = {};
  int32_t pixelSize_;
  int32_t width_;
  int32_t height_;
  uint32_t* grid_;
  uint32_t column_ = 0;
  int32_t x_ = 0;
  int32_t row_ = 0;
  uint8_t pending_[4] = {};
  uint64_t count_ = 0;
};

bool IsPatternPixelSize(uint16_t size) {
  return size == 1 || size == 2 || size == 4 || size == 8 || size == 16 || size == 32;
}

// The grey of the one-bit pattern: set bits are the foreground's black.
uint8_t GreyOfBits(const uint8_t (&bits)[8]) {
  int32_t set = 0;
  for (uint8_t byte : bits) set += __builtin_popcount(byte);
  return static_cast<uint8_t>((255 * (64 - set) + 32) / 64);
}

}  // namespace

Status ParsePixelPattern(std::span<const uint8_t> data, PixelPattern& pattern, uint32_t& needed,
                         std::span<uint32_t> pixels) {
  BigEndianReader in(data.data(), data.size());
  needed = 0;
  // Records how far the data must reach for a read of `n` bytes to succeed.
  auto want = [&](size_t n) {
    if (in.remaining() >= n) return true;
    needed = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{in.position()} + n, UINT32_MAX));
    return false;
  };

  PixelPattern out;
  if (!want(kPatternHeadSize) || !in.ReadU16(out.type) || !in.ReadBytes(out.bits, sizeof out.bits))
    return ERROR_FILE_READ;
  if (out.type == kDitherPatternType) {
    uint16_t rgb[3] = {};
    if (!want(kDitherColourSize) || !in.ReadU16(rgb[0]) || !in.ReadU16(rgb[1]) || !in.ReadU16(rgb[2]))
      return ERROR_FILE_READ;
    out.red = static_cast<uint8_t>(rgb[0] >> 8);
    out.green = static_cast<uint8_t>(rgb[1] >> 8);
    out.blue = static_cast<uint8_t>(rgb[2] >> 8);
    out.size = static_cast<uint32_t>(in.position());
    pattern = out;
    return kSuccess;
  }

  BigEndianReader pixMap;
  if (!want(kPixMapSize) || !in.SubReader(kPixMapSize, pixMap)) return ERROR_FILE_READ;
  uint16_t rowBytesField = 0, pixelSize = 0;
  PictRect bounds;
  if (!pixMap.ReadU16(rowBytesField) || !pixMap.ReadRectSigned(bounds) ||
      !pixMap.Skip(kPixelSizeOffset - pixMap.position()) || !pixMap.ReadU16(pixelSize))
    return ERROR_FILE_READ;
  const int32_t rowBytes = rowBytesField & kRowBytesMask;
  const int32_t width = bounds.right - bounds.left;
  const int32_t height = bounds.bottom - bounds.top;
  if (!IsPatternPixelSize(pixelSize) || width < 0 || height < 0 || int64_t{rowBytes} * 8 < int64_t{width} * pixelSize)
    return ERROR_FILE_READ;

  if (!want(kColourTableHeadBytes)) return ERROR_FILE_READ;
  const ColourTableHead head = ReadColourTableHead(in.current());
  if (!in.Skip(kColourTableHeadBytes)) return ERROR_FILE_READ;
  const size_t tableBytes = static_cast<size_t>(head.entries) * kColourEntryBytes;
  if (!want(tableBytes)) return ERROR_FILE_READ;
  const uint8_t* table = in.current();
  if (!in.Skip(tableBytes)) return ERROR_FILE_READ;

  const bool keep =
      width > 0 && height > 0 && pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
  ColourSum sum(head, table, pixelSize, width, height, keep ? pixels.data() : nullptr);
  uint8_t unpacked[kRowBytesMask + 1];
  for (int32_t row = 0; row < height; ++row) {
    std::span<const uint8_t> bytes;
    if (rowBytes < kPlainRowBytes) {
      if (!want(static_cast<size_t>(rowBytes))) return ERROR_FILE_READ;
      bytes = {in.current(), static_cast<size_t>(rowBytes)};
      for (uint8_t v : bytes) sum.Byte(v);
      sum.EndRow();
      if (!in.Skip(bytes.size())) return ERROR_FILE_READ;
      continue;
    }
    uint32_t count = 0;
    if (CountBytesFor(rowBytes) == 2) {
      uint16_t wide = 0;
      if (!want(2) || !in.ReadU16(wide)) return ERROR_FILE_READ;
      count = wide;
    } else {
      uint8_t narrow = 0;
      if (!want(1) || !in.ReadU8(narrow)) return ERROR_FILE_READ;
      count = narrow;
    }
    if (!want(count)) return ERROR_FILE_READ;
    // Decoded as every bit-map row is: a group that would pass the row's
    // end is cut there.
    UnpackBitsRow({in.current(), count}, std::span<uint8_t>(unpacked, static_cast<size_t>(rowBytes)), false);
    for (int32_t k = 0; k < rowBytes; ++k) sum.Byte(unpacked[k]);
    sum.EndRow();
    if (!in.Skip(count)) return ERROR_FILE_READ;
  }

  if (sum.empty()) {
    out.red = out.green = out.blue = GreyOfBits(out.bits);
  } else {
    out.red = sum.Average(sum.red);
    out.green = sum.Average(sum.green);
    out.blue = sum.Average(sum.blue);
  }
  out.width = width;
  out.height = height;
  out.pixelSize = pixelSize;
  out.hasPixels = keep && !sum.empty();
  out.size = static_cast<uint32_t>(in.position());
  pattern = out;
  return kSuccess;
}

}  // namespace pict
