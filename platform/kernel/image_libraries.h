// The libraries that the kernel opens when it first needs them: the codecs
// of the image decoders (libjpeg, libpng, libtiff), opened on the first
// image that needs one, and cairo, opened on the first drawing context.
#ifndef PICT_PLATFORM_KERNEL_IMAGE_LIBRARIES_H
#define PICT_PLATFORM_KERNEL_IMAGE_LIBRARIES_H

#include <cstdint>

namespace kernel {

// Opens the library that decodes `codec` (a KERNEL_CODEC_*) if it has one
// and it is not open yet; false when it cannot be opened. Codecs that the
// kernel decodes itself need none: true.
bool CodecLibraryReady(uint32_t codec);
// Opens cairo if it is not open yet; false when it cannot be opened.
bool CairoLibraryReady();

}  // namespace kernel

#endif
