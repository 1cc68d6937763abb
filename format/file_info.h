// Filling FileInfo: the image size formula and the compression text.
#ifndef PICT_FORMAT_FILE_INFO_H
#define PICT_FORMAT_FILE_INFO_H

#include <cstdint>

#include "abi/pict_filter.h"

namespace pict {

inline constexpr const char* kCompressionRunLength = "Run Length";
inline constexpr const char* kCompressionNone = "None";

// Bytes of the uncompressed image with rows padded to 32 bits:
// ((bitsPerPixel * width + 31) / 32) * 4 * height, computed in 64 bits and
// held at INT32_MAX when it does not fit the field. Negative sizes count as 0.
int32_t ImageSize(int32_t bitsPerPixel, int32_t width, int32_t height);

// Copies a NUL-terminated compression name into FileInfo.compression.
void SetCompression(FileInfo* info, const char* name);

}  // namespace pict

#endif
