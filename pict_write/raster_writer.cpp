// fltSave in raster mode: the host prepares the image, hands out its rows one
// at a time, and the writer packs them behind the header of a version-2
// picture with a single bit-map record.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>

#include "abi/pict_filter.h"
#include "kernel_io/kernel_io.h"
#include "pict_write/packbits_encode.h"
#include "pict_write/raster_header.h"
#include "pict_write/raster_write.h"
#include "platform/kernel/kernel.h"

namespace pict {
namespace {

// The file buffer holds the header and then collects rows; at 1, 4, 8 and 24
// bits it goes to the file in blocks of one byte less than its size.
constexpr int32_t kFileBufferBytes = 32767;
constexpr size_t kOutputBlockBytes = 32766;
constexpr size_t kPaletteOffset = 8;                   // entries start at byte 8 of the host's palette block
constexpr uint8_t kEndPicture[] = {0x00, 0x00, 0xFF};  // pad byte, then OpEndPic 00 FF
constexpr int32_t kBottomLineFirst = 4;

// What prepareBitmap hands back: the prepared bitmap and the two conversion
// words (the host's row buffer and palette block). releaseBitmap is called
// once when the session goes, on every exit after prepareBitmap was called.
class HostSession {
 public:
  explicit HostSession(SaveRequest* request) : request_(request) {}
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;
  ~HostSession() {
    if (prepareCalled_) request_->releaseBitmap(request_->bitmap, &prepared_, SaveFlags(), &rowWord_, &paletteWord_);
  }

  int32_t Prepare() {
    prepareCalled_ = true;
    return request_->prepareBitmap(request_->bitmap, &prepared_, request_->bitsPerPixel, SaveFlags(), &rowWord_, 1,
                                   request_->saveParam1, request_->saveParam2, &paletteWord_);
  }
  int32_t GetRow(uint8_t* destination, int32_t row) const {
    return request_->getSaveRow(request_->bitmap, prepared_, destination, row, 1, request_->saveFlags,
                                request_->saveParam1, request_->saveParam2, paletteWord_);
  }

  const BitmapHandle* prepared() const { return prepared_; }
  uint8_t* hostRow() const { return reinterpret_cast<uint8_t*>(rowWord_); }
  const uint8_t* paletteEntries() const {
    return paletteWord_ ? reinterpret_cast<const uint8_t*>(paletteWord_) + kPaletteOffset : nullptr;
  }

 private:
  // The callbacks receive the address of the request's own flags word. The
  // record is packed; the field sits at offset 16.
  int32_t* SaveFlags() const {
    return reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(request_) + offsetof(SaveRequest, saveFlags));
  }

  SaveRequest* request_;
  BitmapHandle* prepared_ = nullptr;
  uintptr_t rowWord_ = 0;
  uintptr_t paletteWord_ = 0;
  bool prepareCalled_ = false;
};

// Collects output in the file buffer and writes it in 32766-byte blocks.
class BlockOutput {
 public:
  BlockOutput(int32_t file, uint8_t* buffer, size_t filled) : file_(file), buffer_(buffer), filled_(filled) {}

  Status Append(const uint8_t* bytes, size_t n) {
    while (n > 0) {
      const size_t part = std::min(n, kOutputBlockBytes - filled_);
      std::memcpy(buffer_ + filled_, bytes, part);
      filled_ += part;
      bytes += part;
      n -= part;
      if (filled_ == kOutputBlockBytes) RETURN_IF_FAILED(WriteFilled());
    }
    return kSuccess;
  }
  // Writes what the buffer still holds.
  Status Finish() { return filled_ > 0 ? WriteFilled() : kSuccess; }
  uint64_t length() const { return written_ + filled_; }

 private:
  Status WriteFilled() {
    RETURN_IF_FAILED(WriteExact(file_, buffer_, static_cast<int32_t>(filled_)));
    written_ += filled_;
    filled_ = 0;
    return kSuccess;
  }

  int32_t file_;
  uint8_t* buffer_;
  size_t filled_;
  uint64_t written_ = 0;
};

// The row asked of the host for picture line `line`: a bitmap stored bottom
// line first hands its top line out as its last row.
int32_t SourceRow(const BitmapHandle* source, int32_t height, int32_t line) {
  return source && source->rowOrder == kBottomLineFirst ? height - 1 - line : line;
}

void PutCount(uint8_t* at, int32_t countBytes, size_t count) {
  if (countBytes == 2) {
    StoreU16Unchecked(at, static_cast<uint16_t>(count));
  } else {
    at[0] = static_cast<uint8_t>(count);
  }
}

// Blue-green-red pixels into the red, green and blue planes of a 24-bit row.
// Four pixels (three 32-bit words) at a time: the bytes are sorted with
// shifts in registers and each plane takes one 32-bit store.
void SplitPlanes(const uint8_t* pixels, int32_t width, uint8_t* planes) {
  uint8_t* red = planes;
  uint8_t* green = planes + width;
  uint8_t* blue = planes + 2 * width;
  int32_t i = 0;
#if defined(__SSE2__)
  // Sixteen pixels at a time: each 12-byte group of four pixels is spread
  // into four-byte pixels (blue, green, red, 0), then every plane gathers its
  // byte of each pixel with packs. The loads read 4 bytes past their group;
  // the last stays inside the row.
  const __m128i lowPixel = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
  const __m128i highPixel = _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0);
  const __m128i lowByte = _mm_set1_epi32(0xFF);
  for (; i + 18 <= width; i += 16) {
    __m128i quads[4];
    for (int q = 0; q < 4; ++q) {
      // Bytes 0-5 (pixels 0, 1) in the low half, 6-11 (pixels 2, 3) in the
      // high half, then pixel 1 and 3 moved up to their own 32 bits.
      const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 3 * i + 12 * q));
      const __m128i halves = _mm_unpacklo_epi64(group, _mm_srli_si128(group, 6));
      quads[q] = _mm_or_si128(_mm_and_si128(halves, lowPixel), _mm_and_si128(_mm_slli_epi64(halves, 8), highPixel));
    }
    auto plane = [&](int shift) {
      __m128i parts[4];
      for (int q = 0; q < 4; ++q) parts[q] = _mm_and_si128(_mm_srli_epi32(quads[q], shift), lowByte);
      return _mm_packus_epi16(_mm_packs_epi32(parts[0], parts[1]), _mm_packs_epi32(parts[2], parts[3]));
    };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(blue + i), plane(0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(green + i), plane(8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(red + i), plane(16));
  }
#endif
  for (; i + 4 <= width; i += 4) {
    uint32_t w0, w1, w2;  // B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3, lowest byte first
    std::memcpy(&w0, pixels + 3 * i, 4);
    std::memcpy(&w1, pixels + 3 * i + 4, 4);
    std::memcpy(&w2, pixels + 3 * i + 8, 4);
    const uint32_t b = (w0 & 0xFF) | (w0 >> 24 << 8) | (w1 >> 16 & 0xFF) << 16 | (w2 >> 8 & 0xFF) << 24;
    const uint32_t g = (w0 >> 8 & 0xFF) | (w1 & 0xFF) << 8 | (w1 >> 24) << 16 | (w2 >> 16 & 0xFF) << 24;
    const uint32_t r = (w0 >> 16 & 0xFF) | (w1 >> 8 & 0xFF) << 8 | (w2 & 0xFF) << 16 | (w2 >> 24) << 24;
    std::memcpy(blue + i, &b, 4);
    std::memcpy(green + i, &g, 4);
    std::memcpy(red + i, &r, 4);
  }
  for (; i < width; ++i) {
    blue[i] = pixels[3 * i];
    green[i] = pixels[3 * i + 1];
    red[i] = pixels[3 * i + 2];
  }
}

// The writer's row buffer: 4 x rowBytes, which holds the fetched 24-bit row,
// any packed row behind its count, and the literal pixels of a 16-bit row.
// Never less than an empty row's count needs.
int32_t RowBufferBytes(const RasterLayout& layout) {
  const size_t packed = layout.countBytes + PackBitsRowBound(static_cast<size_t>(layout.packedRowBytes));
  return static_cast<int32_t>(std::max<size_t>(4 * static_cast<size_t>(layout.rowBytes), packed));
}

// The file buffer: 32767 bytes, or at 16 bits whatever the widest packed row
// needs behind its count (rows above 16319 pixels do not fit 32767).
int32_t FileBufferBytes(const RasterLayout& layout) {
  if (layout.format->bitsPerPixel != 16) return kFileBufferBytes;
  const size_t packed = layout.countBytes + PackBitsPixelRowBound(static_cast<size_t>(layout.width));
  return static_cast<int32_t>(std::max<size_t>(kFileBufferBytes, packed));
}

// Whether the rows are written from a zeroed copy longer than the host's
// row: rows padded to rowBytes, or four planes whose first stays zero.
bool RowsPadded(const RasterLayout& layout) {
  return layout.format->bitsPerPixel == 24 ? layout.cmpCount == 4 : layout.packedRowBytes > layout.hostRowBytes;
}

// 1, 4, 8 and 24 bits: rows packed behind their counts into the row buffer
// (narrow rows as they are), collected in the file buffer behind the
// header, written in blocks.
Status WriteBlockedRows(const HostSession& host, const RasterLayout& layout, int32_t file, KernelBlock& rowBuffer,
                        KernelBlock& fileBuffer, KernelBlock& padded, size_t headerBytes, const BitmapHandle* source) {
  const bool planes = layout.format->bitsPerPixel == 24;
  const size_t packedRowBytes = static_cast<size_t>(layout.packedRowBytes);
  uint8_t* hostRow = host.hostRow();
  uint8_t* fetched = planes ? rowBuffer.bytes() : hostRow;
  const std::span<uint8_t> packedArea(rowBuffer.bytes() + layout.countBytes, rowBuffer.size() - layout.countBytes);
  // What is packed: the host's row, or the padded copy (four planes: the
  // colour planes behind the zero one).
  uint8_t* row = RowsPadded(layout) ? padded.bytes() : hostRow;
  uint8_t* colourPlanes = planes && RowsPadded(layout) ? padded.bytes() + layout.width : hostRow;
  BlockOutput output(file, fileBuffer.bytes(), headerBytes);

  for (int32_t line = 0; line < layout.height; ++line) {
    if (planes) std::memset(fetched, 0, static_cast<size_t>(layout.hostRowBytes));
    const int32_t result = host.GetRow(fetched, SourceRow(source, layout.height, line));
    if (result != SUCCESS) return result;
    if (planes) {
      SplitPlanes(fetched, layout.width, colourPlanes);
    } else if (row != hostRow) {
      std::memcpy(row, hostRow, static_cast<size_t>(layout.hostRowBytes));
    }
    if (layout.plainRows) {
      RETURN_IF_FAILED(output.Append(row, packedRowBytes));
      continue;
    }
    const size_t packed = PackBitsRow({row, packedRowBytes}, packedArea);
    PutCount(rowBuffer.bytes(), layout.countBytes, packed);
    RETURN_IF_FAILED(output.Append(rowBuffer.bytes(), layout.countBytes + packed));
  }
  const bool odd = output.length() % 2 != 0;
  RETURN_IF_FAILED(output.Append(odd ? kEndPicture : kEndPicture + 1, odd ? 3 : 2));
  return output.Finish();
}

// 16 bits: the header at once, then each row's count and packed pixels as
// soon as the row is packed (narrow rows: the pixels alone).
Status WritePixelRows(const HostSession& host, const RasterLayout& layout, int32_t file, KernelBlock& rowBuffer,
                      KernelBlock& fileBuffer, KernelBlock& padded, size_t headerBytes, const BitmapHandle* source) {
  RETURN_IF_FAILED(WriteExact(file, fileBuffer.bytes(), static_cast<int32_t>(headerBytes)));
  uint8_t* hostRow = host.hostRow();
  const size_t rowBytes = static_cast<size_t>(layout.rowBytes);
  const std::span<uint8_t> literal(rowBuffer.bytes(), rowBuffer.size());
  const std::span<uint8_t> packedArea(fileBuffer.bytes() + layout.countBytes, fileBuffer.size() - layout.countBytes);

  for (int32_t line = 0; line < layout.height; ++line) {
    const int32_t result = host.GetRow(hostRow, SourceRow(source, layout.height, line));
    if (result != SUCCESS) return result;
    if (layout.plainRows) {  // the pixels high byte first, as they are
      uint8_t* plain = fileBuffer.bytes();
      for (size_t i = 0; i + 1 < rowBytes; i += 2) {
        plain[i] = hostRow[i + 1];
        plain[i + 1] = hostRow[i];
      }
      RETURN_IF_FAILED(WriteExact(file, plain, static_cast<int32_t>(rowBytes)));
      continue;
    }
    uint8_t* row = hostRow;
    if (RowsPadded(layout)) {  // the pixels, then zero pixels up to rowBytes
      row = padded.bytes();
      std::memcpy(row, hostRow, static_cast<size_t>(layout.hostRowBytes));
    }
    const size_t packed = PackBitsPixelRow({row, rowBytes}, literal, packedArea);
    PutCount(fileBuffer.bytes(), layout.countBytes, packed);
    RETURN_IF_FAILED(WriteExact(file, fileBuffer.bytes(), static_cast<int32_t>(layout.countBytes + packed)));
  }
  const int32_t position = FilePosition(file);
  if (position < 0) return ERROR_FILE_WRITE;
  const bool odd = position % 2 != 0;
  return WriteExact(file, odd ? kEndPicture : kEndPicture + 1, odd ? 3 : 2);
}

}  // namespace

Status WriteRasterPicture(SaveRequest* request) {
  if (!request) return ERROR_INVALID_REQUEST;
  const DepthFormat* format = FindDepthFormat(request->bitsPerPixel);
  if (!format) return Failure(ERROR_BITS_PER_PIXEL, StatusReason::kSaveDepth).WithValue(request->bitsPerPixel);
  if (!request->prepareBitmap || !request->releaseBitmap || !request->getSaveRow)
    return Failure(ERROR_INVALID_REQUEST, StatusReason::kSaveCallbacks);
  if (!HasColorTable(*format)) request->saveFlags |= PICT_SAVE_FLAG_DIRECT;

  HostSession host(request);
  const int32_t prepareResult = host.Prepare();
  if (prepareResult < SUCCESS) return prepareResult;

  // What the host prepared must fit the record's fields and come with the
  // buffers the rows need; checked before the file is created.
  const BitmapHandle* prepared = host.prepared();
  if (!prepared || !host.hostRow()) return ERROR_INVALID_REQUEST;
  RasterLayout layout;
  RETURN_IF_FAILED(MakeRasterLayout(*format, prepared->width, prepared->height, prepared->colorCount, &layout));
  layout.xResolution = WritableResolution(prepared->xResolution);
  layout.yResolution = WritableResolution(prepared->yResolution);
  const uint8_t* palette = host.paletteEntries();
  if (HasColorTable(*format) && !layout.defaultPalette && !palette) return ERROR_INVALID_REQUEST;

  KernelFile file;
  if (!request->fileName || !file.Open(request->fileName, KERNEL_OPEN_CREATE_RW, KERNEL_PERMISSION_WRITE))
    return Failure(ERROR_FILE_ACCESS, StatusReason::kCannotCreate);
  // Obtained row buffer first, but freed first too (row buffer, file buffer,
  // then the file and the host's bitmap): hence declared in this order.
  KernelBlock fileBuffer;
  KernelBlock rowBuffer;
  RETURN_IF_FAILED(rowBuffer.Allocate(RowBufferBytes(layout)));
  RETURN_IF_FAILED(fileBuffer.Allocate(FileBufferBytes(layout)));
  std::memset(fileBuffer.bytes(), 0, static_cast<size_t>(fileBuffer.size()));
  KernelBlock padded;
  if (RowsPadded(layout)) {
    RETURN_IF_FAILED(padded.Allocate(layout.packedRowBytes));
    std::memset(padded.bytes(), 0, static_cast<size_t>(padded.size()));
  }

  BigEndianWriter header(fileBuffer.bytes(), static_cast<size_t>(fileBuffer.size()));
  if (!PutRasterHeader(header, layout, palette)) return ERROR_NO_MEMORY;
  const auto writeRows = format->bitsPerPixel == 16 ? WritePixelRows : WriteBlockedRows;
  RETURN_IF_FAILED(
      writeRows(host, layout, file.handle(), rowBuffer, fileBuffer, padded, header.size(), request->bitmap));
  return layout.height > 0 ? kSuccess : Status{prepareResult};
}

}  // namespace pict
