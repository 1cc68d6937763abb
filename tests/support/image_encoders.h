// Encoders of the compressed images that pictures embed, for fixtures: the
// tests make the codec's bytes from known pixels with the codec's own
// library, so that a decoded row can be compared with what was encoded.
#ifndef PICT_TESTS_SUPPORT_IMAGE_ENCODERS_H
#define PICT_TESTS_SUPPORT_IMAGE_ENCODERS_H

#include <cstdint>
#include <vector>

namespace pict_test {

using Pixels = std::vector<uint8_t>;  // rows top first, `channels` bytes a pixel: R, G, B (, A)

// A test pattern: every pixel different where the size allows.
Pixels PatternPixels(int width, int height, int channels);

std::vector<uint8_t> EncodeJpeg(const Pixels& rgb, int width, int height, int quality, bool progressive = false);
std::vector<uint8_t> EncodePng(const Pixels& pixels, int width, int height, int channels, bool interlaced = false);
// compression: a libtiff COMPRESSION_* value (1 none, 5 LZW, 32773 PackBits).
std::vector<uint8_t> EncodeTiff(const Pixels& pixels, int width, int height, int channels, int compression);

// The decoded rows of the kernel's service as R, G, B (, A) pixels.
struct DecodedImage {
  int32_t status = 0;  // of the open, or of the first row that failed
  int32_t width = 0, height = 0, bitsPerPixel = 0;
  int32_t rowsRead = 0;
  Pixels pixels;  // channels 3 at 24 bits, 4 at 32
};
// Decodes `data` (placed at `offset` of an in-memory file) with the
// kernel's service; `claimedWidth` and `claimedHeight` are the
// description's.
DecodedImage DecodeWithKernel(const std::vector<uint8_t>& data, uint32_t codec, int claimedWidth, int claimedHeight,
                              int depth = 24, int offset = 7);

}  // namespace pict_test

#endif
