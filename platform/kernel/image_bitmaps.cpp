// Images whose pixels the kernel reads itself: BMP files ('WRLE': plain
// rows of 1 to 32 bits, bit fields, RLE8 and RLE4) and uncompressed pixels
// ('raw ': QuickDraw's big-endian direct pixels and grey levels). Plain rows
// are read one at a time where they lie; RLE images are decoded whole.
#include <algorithm>
#include <cstring>

#include "format/big_endian.h"
#include "format/picture_format.h"
#include "platform/kernel/image_codecs.h"

namespace kernel {
namespace {

uint32_t LittleEndian(const uint8_t* bytes, int32_t n) {
  uint32_t value = 0;
  for (int32_t i = n - 1; i >= 0; --i) value = value * 256 + bytes[i];
  return value;
}

// The bits of pixel i of a packed row of 1, 2, 4 or 8 bits, first pixel in
// the high bits.
uint32_t PackedPixel(const uint8_t* row, int32_t i, int32_t bits) {
  const int32_t bit = i * bits;
  return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// A channel of a bit-field pixel, scaled to 8 bits.
uint8_t Field(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 255;
  int32_t shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const uint32_t maximum = mask >> shift;
  return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / maximum);
}

constexpr uint32_t kBmpPlain = 0;
constexpr uint32_t kBmpRle8 = 1;
constexpr uint32_t kBmpRle4 = 2;
constexpr uint32_t kBmpBitFields = 3;
constexpr int32_t kFileHeaderSize = 14;
constexpr int32_t kCoreHeaderSize = 12;
constexpr int32_t kInfoHeaderSize = 40;

// The sizes of the info headers that BMP files use.
bool IsHeaderSize(uint32_t size) {
  return size == kCoreHeaderSize || size == kInfoHeaderSize || size == 52 || size == 56 || size == 108 || size == 124;
}

class BmpDecoder final : public ImageDecoder {
 public:
  explicit BmpDecoder(const KernelImageSource& source) : ImageDecoder(source) {}

  int32_t Open() override {
    uint8_t head[kFileHeaderSize + 4];
    if (!bytes_.ReadExact(head, 2)) return ERROR_FILE_READ;
    // With or without the file header: the pixels follow the header and
    // palette unless the file header says where they are.
    int64_t headerStart = 0;
    int64_t pixelsAt = -1;
    if (head[0] == 'B' && head[1] == 'M') {
      if (!bytes_.ReadExact(head + 2, kFileHeaderSize - 2)) return ERROR_FILE_READ;
      pixelsAt = LittleEndian(head + 10, 4);
      headerStart = kFileHeaderSize;
    }
    uint8_t header[124] = {};
    if (!bytes_.Seek(headerStart) || !bytes_.ReadExact(header, 4)) return ERROR_FILE_READ;
    const uint32_t headerSize = LittleEndian(header, 4);
    int64_t width = 0, height = 0;
    int32_t entrySize = 4;
    if (headerStart == 0 && !IsHeaderSize(headerSize)) {
      // Pixels alone, as QuickTime's BMP images hold them: the description
      // gives the size and depth; rows as in a file, bottom line first.
      width = source_.width;
      height = source_.height;
      bits_ = source_.depth;
      if (bits_ != 16 && bits_ != 24 && bits_ != 32) return ERROR_UNSUPPORTED_COMPRESSION;
      if (!bytes_.Seek(0)) return ERROR_FILE_READ;
    } else if (!IsHeaderSize(headerSize)) {
      return ERROR_UNSUPPORTED_COMPRESSION;
    } else if (!bytes_.ReadExact(header + 4, static_cast<int32_t>(headerSize) - 4)) {
      return ERROR_FILE_READ;
    } else if (headerSize == kCoreHeaderSize) {
      width = LittleEndian(header + 4, 2);
      height = LittleEndian(header + 6, 2);
      bits_ = static_cast<int32_t>(LittleEndian(header + 10, 2));
      entrySize = 3;
    } else {
      width = static_cast<int32_t>(LittleEndian(header + 4, 4));
      height = static_cast<int32_t>(LittleEndian(header + 8, 4));
      bits_ = static_cast<int32_t>(LittleEndian(header + 14, 2));
      compression_ = LittleEndian(header + 16, 4);
      colours_ = LittleEndian(header + 32, 4);
    }
    if (height < 0) {
      topDown_ = true;
      height = -height;
    }
    if (compression_ == kBmpBitFields) {
      if (bits_ != 16 && bits_ != 32) return ERROR_FILE_READ;
      uint8_t masks[12];
      if (headerSize >= 52) {
        std::memcpy(masks, header + 40, 12);
      } else {
        if (!bytes_.ReadExact(masks, 12)) return ERROR_FILE_READ;
      }
      for (int32_t i = 0; i < 3; ++i) masks_[i] = LittleEndian(masks + 4 * i, 4);
      if (headerSize >= 56) masks_[3] = LittleEndian(header + 52, 4);
    } else if (bits_ == 16) {
      masks_[0] = 0x7C00, masks_[1] = 0x03E0, masks_[2] = 0x001F;
    } else if (bits_ >= 24) {
      masks_[0] = 0xFF0000, masks_[1] = 0xFF00, masks_[2] = 0xFF;
    }
    const bool known = (compression_ == kBmpPlain &&
                        (bits_ == 1 || bits_ == 4 || bits_ == 8 || bits_ == 16 || bits_ == 24 || bits_ == 32)) ||
                       compression_ == kBmpBitFields || (compression_ == kBmpRle8 && bits_ == 8) ||
                       (compression_ == kBmpRle4 && bits_ == 4);
    if (!known) return ERROR_UNSUPPORTED_COMPRESSION;
    const int32_t sized = SetSize(width, height, masks_[3] != 0 && bits_ == 32);
    if (sized != SUCCESS) return sized;

    if (bits_ <= 8) {
      const uint32_t entries = colours_ == 0 || colours_ > (1u << bits_) ? (1u << bits_) : colours_;
      uint8_t table[256 * 4];
      if (!bytes_.ReadExact(table, static_cast<int32_t>(entries) * entrySize)) return ERROR_FILE_READ;
      for (uint32_t i = 0; i < entries; ++i) std::memcpy(palette_[i], table + i * entrySize, 3);
    }
    // Without a file header the pixels follow the palette; an offset into
    // the header or palette is not believed.
    pixelsAt_ = std::max<int64_t>(pixelsAt, bytes_.position());
    stride_ = (int64_t{info.width} * bits_ + 31) / 32 * 4;
    if (compression_ == kBmpRle8 || compression_ == kBmpRle4) {
      if (!indices_.Allocate(int64_t{info.width} * info.height)) return ERROR_NO_MEMORY;
      std::memset(indices_.bytes(), 0, static_cast<size_t>(info.width) * info.height);
    } else {
      if (pixelsAt_ + stride_ * info.height > bytes_.size()) return ERROR_FILE_READ;
      if (!line_.Allocate(stride_)) return ERROR_NO_MEMORY;
    }
    return SUCCESS;
  }

  int32_t ReadRow(uint8_t* row) override {
    const int32_t stored = topDown_ ? nextRow : info.height - 1 - nextRow;
    if (indices_.bytes()) {
      if (nextRow == 0 && !DecodeRle()) return ERROR_FILE_READ;
      const uint8_t* line = indices_.bytes() + static_cast<size_t>(stored) * info.width;
      for (int32_t i = 0; i < info.width; ++i) PutIndex(row, i, line[i]);
      return SUCCESS;
    }
    if (!bytes_.Seek(pixelsAt_ + stride_ * stored) || !bytes_.ReadExact(line_.bytes(), static_cast<int32_t>(stride_))) {
      return ERROR_FILE_READ;
    }
    const uint8_t* line = line_.bytes();
    for (int32_t i = 0; i < info.width; ++i) {
      if (bits_ <= 8) {
        PutIndex(row, i, PackedPixel(line, i, bits_));
        continue;
      }
      const int32_t size = bits_ / 8;
      const uint32_t pixel = LittleEndian(line + static_cast<size_t>(i) * size, size);
      PutPixel(row, i, info.bitsPerPixel, Field(pixel, masks_[0]), Field(pixel, masks_[1]), Field(pixel, masks_[2]),
               Field(pixel, masks_[3]));
    }
    return SUCCESS;
  }

 private:
  void PutIndex(uint8_t* row, int32_t i, uint32_t index) {
    const uint8_t* entry = palette_[index & 0xFF];
    PutPixel(row, i, 24, entry[2], entry[1], entry[0], 255);
  }

  // RLE8 and RLE4: runs and literal pieces, bottom line first, with
  // end-of-line, end-of-image and delta escapes. Pixels that no code sets
  // keep palette entry 0.
  bool DecodeRle() {
    if (!bytes_.Seek(pixelsAt_)) return false;
    int64_t x = 0, y = 0;
    const bool four = compression_ == kBmpRle4;
    auto put = [&](uint32_t index) {
      if (x < info.width && y < info.height) indices_.bytes()[y * info.width + x] = static_cast<uint8_t>(index);
      ++x;
    };
    uint8_t pair[2];
    while (y < info.height) {
      if (!bytes_.ReadExact(pair, 2)) return false;
      if (pair[0] > 0) {
        for (int32_t i = 0; i < pair[0]; ++i) put(four ? (i % 2 ? pair[1] & 15 : pair[1] >> 4) : pair[1]);
        continue;
      }
      if (pair[1] == 0) {
        x = 0, ++y;
      } else if (pair[1] == 1) {
        return true;
      } else if (pair[1] == 2) {
        uint8_t delta[2];
        if (!bytes_.ReadExact(delta, 2)) return false;
        x += delta[0], y += delta[1];
      } else {
        const int32_t count = pair[1];
        const int32_t size = four ? (count + 1) / 2 : count;
        uint8_t literal[256];
        if (!bytes_.ReadExact(literal, size + size % 2)) return false;  // pieces are padded to 16 bits
        for (int32_t i = 0; i < count; ++i)
          put(four ? (i % 2 ? literal[i / 2] & 15 : literal[i / 2] >> 4) : literal[i]);
      }
    }
    return true;
  }

  int32_t bits_ = 0;
  uint32_t compression_ = kBmpPlain;
  uint32_t colours_ = 0;
  uint32_t masks_[4] = {};
  uint8_t palette_[256][3] = {};
  bool topDown_ = false;
  int64_t pixelsAt_ = 0;
  int64_t stride_ = 0;
  Block line_;
  Block indices_;
};

// QuickDraw's uncompressed pixels: depth 1 and 33 to 40 are grey levels of
// 1, 2, 4 and 8 bits with 0 as white; 16 is xRRRRRGGGGGBBBBB, 24 is RGB,
// 32 is ARGB, all big-endian.
class RawDecoder final : public ImageDecoder {
 public:
  explicit RawDecoder(const KernelImageSource& source) : ImageDecoder(source) {}

  int32_t Open() override {
    const int32_t depth = source_.depth;
    greyBits_ = (depth == 1 || depth == 33) ? 1 : (depth == 34 || depth == 36 || depth == 40) ? depth - 32 : 0;
    bits_ = greyBits_ > 0 ? greyBits_ : depth;
    if (bits_ != 1 && bits_ != 2 && bits_ != 4 && bits_ != 8 && bits_ != 16 && bits_ != 24 && bits_ != 32) {
      return ERROR_UNSUPPORTED_COMPRESSION;
    }
    if (greyBits_ == 0 && bits_ <= 8) return ERROR_UNSUPPORTED_COMPRESSION;  // indexed: no colour table here
    const int32_t sized = SetSize(source_.width, source_.height, bits_ == 32);
    if (sized != SUCCESS) return sized;
    // Rows are as wide as the pixels need, or as the data size shares out
    // among the rows when the writer padded them.
    const int64_t narrowest = pict::PixelRowBytes(bits_, info.width);
    stride_ = std::max<int64_t>(narrowest, bytes_.size() / info.height);
    if (stride_ * info.height > bytes_.size()) return ERROR_FILE_READ;
    if (!line_.Allocate(stride_)) return ERROR_NO_MEMORY;
    return SUCCESS;
  }

  int32_t ReadRow(uint8_t* row) override {
    if (!bytes_.Seek(stride_ * nextRow) || !bytes_.ReadExact(line_.bytes(), static_cast<int32_t>(stride_))) {
      return ERROR_FILE_READ;
    }
    const uint8_t* line = line_.bytes();
    for (int32_t i = 0; i < info.width; ++i) {
      if (greyBits_ > 0) {
        const uint32_t maximum = (1u << greyBits_) - 1;
        const uint8_t level = static_cast<uint8_t>(255 - PackedPixel(line, i, greyBits_) * 255 / maximum);
        PutPixel(row, i, 24, level, level, level, 255);
      } else if (bits_ == 16) {
        const uint32_t pixel = pict::LoadU16Unchecked(line + 2 * i);
        PutPixel(row, i, 24, Field(pixel, 0x7C00), Field(pixel, 0x03E0), Field(pixel, 0x001F), 255);
      } else if (bits_ == 24) {
        const uint8_t* p = line + 3 * i;
        PutPixel(row, i, 24, p[0], p[1], p[2], 255);
      } else {
        const uint8_t* p = line + 4 * i;
        PutPixel(row, i, 32, p[1], p[2], p[3], p[0]);
      }
    }
    return SUCCESS;
  }

 private:
  int32_t greyBits_ = 0;
  int32_t bits_ = 0;
  int64_t stride_ = 0;
  Block line_;
};

}  // namespace

ImageDecoder* MakeBmpDecoder(const KernelImageSource& source) { return MakeInKernelBlock<BmpDecoder>(source); }
ImageDecoder* MakeRawDecoder(const KernelImageSource& source) { return MakeInKernelBlock<RawDecoder>(source); }

}  // namespace kernel
