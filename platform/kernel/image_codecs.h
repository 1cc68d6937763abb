// What the image decoders of the kernel share: the range of a kernel file
// that holds an image's bytes, the decoder that each codec implements, and
// blocks that count in the kernel's accounting.
#ifndef PICT_PLATFORM_KERNEL_IMAGE_CODECS_H
#define PICT_PLATFORM_KERNEL_IMAGE_CODECS_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "platform/kernel/kernel_image.h"

namespace kernel {

// The image's bytes: [offset, offset + size) of a kernel file, read at a
// position of the decoder's own (the file is sought before every read, so
// that other readers of the handle do not disturb it).
class ImageBytes {
 public:
  ImageBytes(int32_t file, int32_t offset, int32_t size) : file_(file), offset_(offset), size_(size) {}

  // Up to n bytes from the position; fewer at the end of the range or of
  // the file, -1 when the file refuses.
  int32_t Read(void* buffer, int32_t n);
  // Reads exactly n bytes, or fails.
  bool ReadExact(void* buffer, int32_t n) { return Read(buffer, n) == n; }
  // Moves within the range (the end included).
  bool Seek(int64_t position);
  int64_t position() const { return position_; }
  int32_t size() const { return size_; }

 private:
  int32_t file_;
  int32_t offset_;
  int32_t size_;
  int64_t position_ = 0;
};

// A block from KernelAlloc, freed when the guard goes.
class Block {
 public:
  Block() = default;
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() { Reset(); }
  bool Allocate(int64_t size) {
    Reset();
    if (size < 0 || size > KERNEL_IMAGE_MAX_WHOLE_BYTES) return false;
    bytes_ = static_cast<uint8_t*>(KernelAlloc(static_cast<int32_t>(size)));
    return bytes_ != nullptr;
  }
  void Reset() {
    if (bytes_) KernelFree(bytes_);
    bytes_ = nullptr;
  }
  uint8_t* bytes() const { return bytes_; }

 private:
  uint8_t* bytes_ = nullptr;
};

// One codec's decoder. Open reads the header and sets the info; ReadRow
// writes the next row as blue, green, red (and alpha).
class ImageDecoder {
 public:
  explicit ImageDecoder(const KernelImageSource& source)
      : bytes_(source.file, source.offset, source.size), source_(source) {}
  virtual ~ImageDecoder() = default;
  virtual int32_t Open() = 0;
  virtual int32_t ReadRow(uint8_t* row) = 0;

  KernelImageInfo info{};
  int32_t nextRow = 0;
  bool failed = false;
  // The image description, when the client gave one: its bytes from the
  // size field.
  Block descriptionBytes;
  int32_t descriptionSize = 0;
  // Why Open failed, in words, when the decoder can say more than its code.
  char reason[120] = {};

 protected:
  // Sets the info once the codec has told its size; refuses a size other
  // than the source claims, or beyond the limits.
  int32_t SetSize(int64_t width, int64_t height, bool alpha);

  ImageBytes bytes_;
  KernelImageSource source_;
};

// The decoders, each made in a KernelAlloc block (null when refused).
ImageDecoder* MakeJpegDecoder(const KernelImageSource& source);
ImageDecoder* MakePngDecoder(const KernelImageSource& source);
ImageDecoder* MakeTiffDecoder(const KernelImageSource& source);
ImageDecoder* MakeBmpDecoder(const KernelImageSource& source);
ImageDecoder* MakeRawDecoder(const KernelImageSource& source);
// QuickTime's other codecs, through FFmpeg's libavcodec (image_ffmpeg.cpp).
ImageDecoder* MakeFfmpegDecoder(const KernelImageSource& source);
// Whether the type is one that libavcodec decodes (a table: loads nothing).
bool FfmpegKnowsCodec(uint32_t codec);
// Loads libavcodec on first use: whether it is there with a decoder for it.
bool FfmpegDecodesCodec(uint32_t codec);

// Constructs T in a kernel block, so that the decoder counts as a live block.
template <typename T>
ImageDecoder* MakeInKernelBlock(const KernelImageSource& source) {
  void* memory = KernelAlloc(sizeof(T));
  return memory ? new (memory) T(source) : nullptr;
}

// Sets pixel i of a row of 24 or 32 bits.
inline void PutPixel(uint8_t* row, int32_t i, int32_t bitsPerPixel, uint8_t red, uint8_t green, uint8_t blue,
                     uint8_t alpha) {
  uint8_t* pixel = row + static_cast<ptrdiff_t>(i) * (bitsPerPixel / 8);
  pixel[0] = blue;
  pixel[1] = green;
  pixel[2] = red;
  if (bitsPerPixel == 32) pixel[3] = alpha;
}

}  // namespace kernel

#endif
