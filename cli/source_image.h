// Images that `pict` reads to save them as pictures: PNG, PPM, PGM, PBM and
// PAM files, held whole in memory at 8 bits a channel.
#ifndef PICT_CLI_SOURCE_IMAGE_H
#define PICT_CLI_SOURCE_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

namespace pict_cli {

struct SourceImage {
  int32_t width = 0;
  int32_t height = 0;
  int channels = 3;             // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  std::vector<uint8_t> pixels;  // rows top line first, width * channels bytes each
};

// Reads the image at `path`, recognised by its content. False with a reason
// in `error` (for example "not a PNG, PPM, PGM, PBM or PAM image").
bool ReadSourceImage(const std::string& path, SourceImage* image, std::string* error);

}  // namespace pict_cli

#endif
