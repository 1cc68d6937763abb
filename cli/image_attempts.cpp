#include "cli/image_attempts.h"

#include <cstring>

#include "format/quicktime_codecs.h"
#include "host/messages.h"
#include "platform/kernel/kernel_image.h"

namespace pict_cli {

void ForgetImageAttempts() { (void)KernelImageTakeAttempts(nullptr, 0); }

std::vector<QuickTimeImageNote> TakeImageAttempts() {
  KernelImageAttempt attempts[KERNEL_IMAGE_MAX_ATTEMPTS];
  const int32_t count = KernelImageTakeAttempts(attempts, KERNEL_IMAGE_MAX_ATTEMPTS);
  std::vector<QuickTimeImageNote> images;
  for (int32_t i = 0; i < count; ++i) {
    const KernelImageAttempt& attempt = attempts[i];
    QuickTimeImageNote* image = nullptr;
    for (QuickTimeImageNote& seen : images)
      if (seen.offset == attempt.offset && seen.codec == attempt.codec) image = &seen;
    if (!image) {
      images.push_back({attempt.codec, attempt.width, attempt.height, attempt.offset, false, ""});
      image = &images.back();
    }
    if (attempt.result == SUCCESS) {
      image->decoded = true;
      image->reason.clear();
    } else if (!image->decoded) {
      image->reason.assign(attempt.reason, strnlen(attempt.reason, sizeof attempt.reason));
    }
  }
  return images;
}

std::string CodecType(uint32_t codec) { return pict::FourCharacterText(codec); }

std::string CodecName(uint32_t codec) {
  const pict::QuickTimeCodecName* name = pict::FindQuickTimeCodecName(codec);
  return name ? name->name : CodecType(codec);
}

std::string CodecText(uint32_t codec) {
  const pict::QuickTimeCodecName* name = pict::FindQuickTimeCodecName(codec);
  const std::string type = "'" + CodecType(codec) + "'";
  return name ? std::string(name->name) + " (" + type + ")" : type;
}

std::string UndecodedImagesText(const std::vector<QuickTimeImageNote>& images) {
  const QuickTimeImageNote* first = nullptr;
  size_t undecoded = 0;
  for (const QuickTimeImageNote& image : images) {
    if (image.decoded) continue;
    if (!first) first = &image;
    ++undecoded;
  }
  if (!first) return {};
  if (undecoded == 1) {
    return Message(MessageCode::kImageNotDecoded,
                   {std::to_string(first->offset), CodecText(first->codec), std::to_string(first->width),
                    std::to_string(first->height), first->reason});
  }
  return Message(MessageCode::kImagesNotDecoded,
                 {std::to_string(undecoded), std::to_string(images.size()), std::to_string(first->offset),
                  CodecText(first->codec), first->reason});
}

}  // namespace pict_cli
