#include "format/pixel_pattern.h"

#include <algorithm>

#include "format/big_endian.h"

namespace pict {
namespace {

constexpr size_t kPatternHeadSize = 10;  // patType, pat1Data
constexpr size_t kDitherColourSize = 6;  // red, green, blue
constexpr size_t kPixMapSize = 46;       // rowBytes .. pmReserved, no baseAddr
constexpr size_t kColourTableHead = 8;   // ctSeed, ctFlags, ctSize
constexpr size_t kColourEntrySize = 8;   // value, red, green, blue
constexpr size_t kPixelSizeOffset = 28;  // in the pixel map, from rowBytes
constexpr int32_t kPlainRowBytes = 8;    // narrower rows are stored plain
constexpr int32_t kOneByteCountRows = 250;

// Sums the colours of the pattern's pixels as its rows are decoded, so that
// no row needs to be held. Bytes past the bounds' width (row padding) count
// for nothing.
class ColourSum {
 public:
  ColourSum(const uint8_t* table, uint32_t entries, int32_t pixelSize, int32_t width, uint32_t* grid = nullptr)
      : table_(table), entries_(entries), pixelSize_(pixelSize), width_(width), grid_(grid) {}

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
      Add(Widen5((p >> 10) & 31), Widen5((p >> 5) & 31), Widen5(p & 31));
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
  static uint8_t Widen5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
  void AddIndex(uint32_t index) {
    if (index >= entries_) {
      Add(0, 0, 0);
      return;
    }
    const uint8_t* entry = table_ + index * kColourEntrySize;
    Add(entry[2], entry[4], entry[6]);  // high bytes of the 16-bit components
  }
  void Add(uint8_t r, uint8_t g, uint8_t b) {
    red += r;
    green += g;
    blue += b;
    ++count_;
    // The pixel kept where it lies, for patterns small enough to keep.
    if (grid_ != nullptr && x_ < width_ && row_ < kPixelPatternGridSide)
      grid_[row_ * width_ + x_] = (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
    ++x_;
  }

  const uint8_t* table_;
  uint32_t entries_;
  int32_t pixelSize_;
  int32_t width_;
  uint32_t* grid_;
  uint32_t column_ = 0;
  int32_t x_ = 0;
  int32_t row_ = 0;
  uint8_t pending_[4] = {};
  uint64_t count_ = 0;
};

// Feeds one PackBits row of `rowBytes` bytes to `sum`: a literal or run that
// would pass the row's end is cut there, as QuickDraw's unpacking stops at it.
void UnpackRowInto(std::span<const uint8_t> packed, int32_t rowBytes, ColourSum& sum) {
  BigEndianReader in(packed.data(), packed.size());
  int32_t written = 0;
  uint8_t flag = 0;
  while (written < rowBytes && in.ReadU8(flag)) {
    if (flag < 0x80) {
      for (int32_t i = 0; i <= flag && written < rowBytes; ++i, ++written) {
        uint8_t v = 0;
        if (!in.ReadU8(v)) return;
        sum.Byte(v);
      }
    } else {
      uint8_t v = 0;
      if (!in.ReadU8(v)) return;
      for (int32_t i = 0; i < 257 - flag && written < rowBytes; ++i, ++written) sum.Byte(v);
    }
  }
}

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

Status ParsePixelPattern(std::span<const uint8_t> data, PixelPattern& pattern, uint32_t& needed) {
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
  const int32_t rowBytes = rowBytesField & 0x7FFF;
  const int32_t width = bounds.right - bounds.left;
  const int32_t height = bounds.bottom - bounds.top;
  if (!IsPatternPixelSize(pixelSize) || width < 0 || height < 0 || int64_t{rowBytes} * 8 < int64_t{width} * pixelSize)
    return ERROR_FILE_READ;

  uint16_t ctSize = 0;
  if (!want(kColourTableHead) || !in.Skip(6) || !in.ReadU16(ctSize)) return ERROR_FILE_READ;
  const uint32_t entries = uint32_t{ctSize} + 1;
  if (!want(entries * kColourEntrySize)) return ERROR_FILE_READ;
  const uint8_t* table = in.current();
  if (!in.Skip(entries * kColourEntrySize)) return ERROR_FILE_READ;

  const bool keep = width > 0 && height > 0 && width <= kPixelPatternGridSide && height <= kPixelPatternGridSide;
  ColourSum sum(table, entries, pixelSize, width, keep ? out.pixels : nullptr);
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
    if (rowBytes > kOneByteCountRows) {
      uint16_t wide = 0;
      if (!want(2) || !in.ReadU16(wide)) return ERROR_FILE_READ;
      count = wide;
    } else {
      uint8_t narrow = 0;
      if (!want(1) || !in.ReadU8(narrow)) return ERROR_FILE_READ;
      count = narrow;
    }
    if (!want(count)) return ERROR_FILE_READ;
    UnpackRowInto({in.current(), count}, rowBytes, sum);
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
