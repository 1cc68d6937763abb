// Source images for the end-to-end saves of `pict convert`, built in the
// test: PNG files (stored, uncompressed deflate blocks, so that every byte is
// the test's) and Netpbm files; and running the real program.
#ifndef PICT_TESTS_RASTER_WRITE_IMAGE_FILES_H
#define PICT_TESTS_RASTER_WRITE_IMAGE_FILES_H

#include <cstdint>
#include <string>
#include <vector>

#include "support/picture_builder.h"

namespace pict_test {

struct PngContents {
  int width = 0;
  int height = 0;
  int bitDepth = 8;
  int colourType = 2;       // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
  std::vector<Bytes> rows;  // each row's samples as stored (no filter byte)
  Bytes plte;               // palette: red, green, blue triples
  Bytes trns;               // tRNS chunk data
  bool interlaced = false;  // stored in the seven Adam7 passes (rows above are the whole image's)
};
Bytes PngFile(const PngContents& contents);

// "P5"/"P6"-style header text followed by the data.
Bytes NetpbmFile(const std::string& header, const Bytes& data);

struct ProgramRun {
  int exitCode = -1;
  std::string err;  // what it wrote to stderr
};
// Runs build/bin/pict with the arguments (paths without quotes in them),
// after `shellSetup` (shell commands, for example limits) when given.
ProgramRun RunPict(const std::vector<std::string>& args, const std::string& shellSetup = "");

}  // namespace pict_test

#endif
