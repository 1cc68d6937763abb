// Reading back the PNGs that pict and its band writer make: chunks with
// their CRCs checked, and pixels as libpng decodes them.
#ifndef PICT_TESTS_IMAGE_IO_PNG_HELPERS_H
#define PICT_TESTS_IMAGE_IO_PNG_HELPERS_H

#include <cstdint>
#include <string>
#include <vector>

namespace pict_test {

struct PngChunk {
  std::string type;
  std::vector<uint8_t> data;
};

// The chunks of a PNG file; false when one is cut short or its CRC is wrong.
bool SplitChunks(const std::vector<uint8_t>& file, std::vector<PngChunk>* chunks);

// libpng's decoding of a whole file into rows of `rowBytes`; false on any
// error, or when the file's rows are not of that size and count.
bool DecodeWithLibpng(const std::vector<uint8_t>& file, size_t rowBytes, int32_t height, std::vector<uint8_t>* rows);

}  // namespace pict_test

#endif
