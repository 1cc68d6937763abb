// The image-decoding service: the codec table, the checks that every decoder
// shares, and the exported C functions over the decoders.
#include "platform/kernel/kernel_image.h"

#include <algorithm>

#include "platform/kernel/image_codecs.h"
#include "platform/kernel/image_libraries.h"

namespace kernel {

int32_t ImageBytes::Read(void* buffer, int32_t n) {
  const int64_t left = size_ - position_;
  const int32_t wanted = static_cast<int32_t>(std::min<int64_t>(n, left));
  if (wanted <= 0) return 0;
  if (KernelFileSeek(file_, static_cast<int32_t>(offset_ + position_), KERNEL_SEEK_START) < 0) return -1;
  const int32_t got = KernelFileRead(file_, buffer, wanted);
  if (got < 0) return -1;
  position_ += got;
  return got;
}

bool ImageBytes::Seek(int64_t position) {
  if (position < 0 || position > size_) return false;
  position_ = position;
  return true;
}

int32_t ImageDecoder::SetSize(int64_t width, int64_t height, bool alpha) {
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return ERROR_INVALID_REQUEST;
  if (width * height > KERNEL_IMAGE_MAX_PIXELS) return ERROR_INVALID_REQUEST;
  if (width != source_.width || height != source_.height) return ERROR_INVALID_REQUEST;
  info.width = static_cast<int32_t>(width);
  info.height = static_cast<int32_t>(height);
  info.bitsPerPixel = alpha ? 32 : 24;
  info.rowBytes = info.width * (info.bitsPerPixel / 8);
  return SUCCESS;
}

namespace {

struct CodecEntry {
  uint32_t codec;
  ImageDecoder* (*make)(const KernelImageSource& source);
};

const CodecEntry kCodecs[] = {
    {KERNEL_CODEC_JPEG, MakeJpegDecoder}, {KERNEL_CODEC_PNG, MakePngDecoder}, {KERNEL_CODEC_TIFF, MakeTiffDecoder},
    {KERNEL_CODEC_BMP, MakeBmpDecoder},   {KERNEL_CODEC_RAW, MakeRawDecoder},
};

// The codec's entry, once the library behind it (if any) is open.
const CodecEntry* FindCodec(uint32_t codec) {
  for (const CodecEntry& entry : kCodecs)
    if (entry.codec == codec) return CodecLibraryReady(codec) ? &entry : nullptr;
  return nullptr;
}

void Destroy(ImageDecoder* decoder) {
  if (!decoder) return;
  decoder->~ImageDecoder();
  KernelFree(decoder);
}

}  // namespace
}  // namespace kernel

struct KernelImageDecoder {};  // only ever a kernel::ImageDecoder in disguise

extern "C" {

int32_t KernelImageCodecSupported(uint32_t codec) { return kernel::FindCodec(codec) ? 1 : 0; }

int32_t KernelImageDecoderOpen(const KernelImageSource* source, KernelImageDecoder** decoder, KernelImageInfo* info) {
  if (decoder) *decoder = nullptr;
  if (!source || !decoder || !info) return ERROR_INVALID_REQUEST;
  const kernel::CodecEntry* entry = kernel::FindCodec(source->codec);
  if (!entry) return ERROR_UNSUPPORTED_COMPRESSION;
  if (source->offset < 0 || source->size < 0 || source->width <= 0 || source->height <= 0) {
    return ERROR_INVALID_REQUEST;
  }
  // The range must lie inside the file: a description that claims more
  // bytes than there are is cut short.
  const int32_t here = KernelFileSeek(source->file, 0, KERNEL_SEEK_CURRENT);
  const int32_t end = KernelFileSeek(source->file, 0, KERNEL_SEEK_END);
  if (here < 0 || end < 0) return ERROR_INVALID_REQUEST;
  (void)KernelFileSeek(source->file, here, KERNEL_SEEK_START);
  if (int64_t{source->offset} + source->size > end) return ERROR_FILE_READ;

  kernel::ImageDecoder* made = entry->make(*source);
  if (!made) return ERROR_NO_MEMORY;
  const int32_t result = made->Open();
  if (result != SUCCESS) {
    kernel::Destroy(made);
    return result;
  }
  *info = made->info;
  *decoder = reinterpret_cast<KernelImageDecoder*>(made);
  return SUCCESS;
}

int32_t KernelImageDecoderReadRow(KernelImageDecoder* handle, void* row, int32_t count) {
  auto* decoder = reinterpret_cast<kernel::ImageDecoder*>(handle);
  if (!decoder || !row || count < decoder->info.rowBytes) return ERROR_INVALID_REQUEST;
  if (decoder->failed) return ERROR_FILE_READ;
  if (decoder->nextRow >= decoder->info.height) return ERROR_INVALID_REQUEST;
  const int32_t result = decoder->ReadRow(static_cast<uint8_t*>(row));
  if (result != SUCCESS) {
    decoder->failed = true;
    return result;
  }
  ++decoder->nextRow;
  return SUCCESS;
}

void KernelImageDecoderClose(KernelImageDecoder* handle) {
  kernel::Destroy(reinterpret_cast<kernel::ImageDecoder*>(handle));
}

}  // extern "C"
