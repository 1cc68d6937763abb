// The image-decoding service: the codec table, the checks that every decoder
// shares, and the exported C functions over the decoders.
#include "platform/kernel/kernel_image.h"

#include <algorithm>
#include <cstdio>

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

// Descriptions are small: a fixed part, a colour table, a few extensions.
constexpr int32_t kLargestDescription = 1 << 20;

// The attempts of this thread, for KernelImageTakeAttempts.
struct Attempts {
  KernelImageAttempt kept[KERNEL_IMAGE_MAX_ATTEMPTS];
  int32_t count = 0;
};
thread_local Attempts tAttempts;

const char* ReasonFor(int32_t result) {
  switch (result) {
    case ERROR_UNSUPPORTED_COMPRESSION:
      return "the kernel has no decoder for its codec";
    case ERROR_FILE_READ:
      return "its data is cut short or is not of its codec";
    case ERROR_NO_MEMORY:
      return "there is not enough memory to decode it";
    default:
      return "its size is 0, beyond the limits, or other than its description says";
  }
}

void Record(const KernelImageSource& source, int32_t result, const char* reason) {
  Attempts& attempts = tAttempts;
  if (attempts.count >= KERNEL_IMAGE_MAX_ATTEMPTS) return;
  KernelImageAttempt& attempt = attempts.kept[attempts.count++];
  attempt = KernelImageAttempt{};
  attempt.codec = source.codec;
  attempt.width = source.width;
  attempt.height = source.height;
  attempt.depth = source.depth;
  attempt.offset = source.offset;
  attempt.result = result;
  if (result != SUCCESS) {
    const char* why = reason && *reason ? reason : ReasonFor(result);
    std::snprintf(attempt.reason, sizeof attempt.reason, "%s", why);
  }
}

// Uncompressed pixels that the kernel's own reader lacks a table for
// (indexed depths) are read through libavcodec with the description's.
bool OwnDecoderFirst(const KernelImageSource& source) {
  if (source.codec != KERNEL_CODEC_RAW) return true;
  return !(source.depth == 2 || source.depth == 4 || source.depth == 8);
}

// Makes and opens the decoder: SUCCESS with `*out`, else the code, and the
// decoder's reason in `reason`.
int32_t OpenDecoder(const KernelImageSource& source, int32_t descriptionOffset, int32_t descriptionSize,
                    ImageDecoder** out, char* reason, size_t reasonSize) {
  *out = nullptr;
  const CodecEntry* entry = FindCodec(source.codec);
  const bool ffmpeg = FfmpegKnowsCodec(source.codec);
  if (!entry && !ffmpeg) return ERROR_UNSUPPORTED_COMPRESSION;
  if (source.offset < 0 || source.size < 0 || source.width <= 0 || source.height <= 0) return ERROR_INVALID_REQUEST;
  if (descriptionOffset < 0 || descriptionSize < 0 || descriptionSize > kLargestDescription)
    return ERROR_INVALID_REQUEST;
  // The ranges must lie inside the file: a description that claims more
  // bytes than there are is cut short.
  const int32_t here = KernelFileSeek(source.file, 0, KERNEL_SEEK_CURRENT);
  const int32_t end = KernelFileSeek(source.file, 0, KERNEL_SEEK_END);
  if (here < 0 || end < 0) return ERROR_INVALID_REQUEST;
  (void)KernelFileSeek(source.file, here, KERNEL_SEEK_START);
  if (int64_t{source.offset} + source.size > end) return ERROR_FILE_READ;
  if (int64_t{descriptionOffset} + descriptionSize > end) return ERROR_FILE_READ;

  const bool ownFirst = entry && OwnDecoderFirst(source);
  ImageDecoder* made = ownFirst ? entry->make(source) : MakeFfmpegDecoder(source);
  if (!made) return ERROR_NO_MEMORY;
  if (descriptionSize > 0) {
    if (!made->descriptionBytes.Allocate(descriptionSize)) {
      Destroy(made);
      return ERROR_NO_MEMORY;
    }
    ImageBytes description(source.file, descriptionOffset, descriptionSize);
    if (!description.ReadExact(made->descriptionBytes.bytes(), descriptionSize)) {
      Destroy(made);
      return ERROR_FILE_READ;
    }
    made->descriptionSize = descriptionSize;
  }
  const int32_t result = made->Open();
  if (result != SUCCESS) {
    std::snprintf(reason, reasonSize, "%s", made->reason);
    Destroy(made);
    return result;
  }
  *out = made;
  return SUCCESS;
}

}  // namespace
}  // namespace kernel

struct KernelImageDecoder {};  // only ever a kernel::ImageDecoder in disguise

extern "C" {

int32_t KernelImageCodecSupported(uint32_t codec) {
  if (kernel::FindCodec(codec)) return 1;
  return kernel::FfmpegKnowsCodec(codec) && kernel::FfmpegDecodesCodec(codec) ? 1 : 0;
}

int32_t KernelImageDecoderOpenDescribed(const KernelImageSource* source, int32_t descriptionOffset,
                                        int32_t descriptionSize, KernelImageDecoder** decoder, KernelImageInfo* info) {
  if (decoder) *decoder = nullptr;
  if (!source || !decoder || !info) return ERROR_INVALID_REQUEST;
  kernel::ImageDecoder* made = nullptr;
  char reason[sizeof(KernelImageAttempt::reason)] = {};
  const int32_t result = kernel::OpenDecoder(*source, descriptionOffset, descriptionSize, &made, reason, sizeof reason);
  kernel::Record(*source, result, reason);
  if (result != SUCCESS) return result;
  *info = made->info;
  *decoder = reinterpret_cast<KernelImageDecoder*>(made);
  return SUCCESS;
}

int32_t KernelImageDecoderOpen(const KernelImageSource* source, KernelImageDecoder** decoder, KernelImageInfo* info) {
  return KernelImageDecoderOpenDescribed(source, 0, 0, decoder, info);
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

int32_t KernelImageTakeAttempts(KernelImageAttempt* attempts, int32_t capacity) {
  kernel::Attempts& kept = kernel::tAttempts;
  const int32_t copied = attempts ? std::clamp(capacity, 0, kept.count) : 0;
  for (int32_t i = 0; i < copied; ++i) attempts[i] = kept.kept[i];
  kept.count = 0;
  return copied;
}

}  // extern "C"
