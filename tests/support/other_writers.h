// The fixtures of tests/data/other_writers/: pictures that other programs
// wrote, and the source image (P6 PPM or P7 PAM) that each was written from.
#ifndef PICT_TESTS_SUPPORT_OTHER_WRITERS_H
#define PICT_TESTS_SUPPORT_OTHER_WRITERS_H

#include <string>

#include "support/picture_builder.h"

namespace pict_test {

// The folder, with its closing slash.
std::string OtherWritersData();

struct SourceImage {
  int width = 0, height = 0, channels = 0;
  Bytes pixels;  // red, green, blue (, alpha) per pixel
};

// A source image as scripts/check_other_writers.py wrote it: no comments,
// maxval 255.
SourceImage ReadSourceImage(const std::string& path);

}  // namespace pict_test

#endif
