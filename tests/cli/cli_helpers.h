// What the end-to-end tests of `pict` share: running the real program, and
// reading back the images that it writes.
#ifndef PICT_TESTS_CLI_CLI_HELPERS_H
#define PICT_TESTS_CLI_CLI_HELPERS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/picture_builder.h"

// Expects `part` within `text`, and shows the text when it is not there.
#define EXPECT_CONTAINS(text, part) \
  EXPECT_NE(std::string(text).find(part), std::string::npos) << "missing: " << (part) << "\nin:\n" << (text)

namespace pict_test {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer reserves terabytes of shadow memory: no address-space limit
// can be set under it.
inline constexpr bool kAddressSpaceCanBeLimited = false;
#else
inline constexpr bool kAddressSpaceCanBeLimited = true;
#endif

inline constexpr uint64_t kMebibyte = uint64_t{1} << 20;

struct RunResult {
  int exitCode = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs build/bin/pict with `args`, capturing stdout and stderr; standard
// input is the file `inputPath` when given, else empty.
RunResult RunPict(const std::vector<std::string>& args, const std::string& inputPath = "");
// The same with stderr on a pseudo-terminal (what it printed is in `err`).
RunResult RunPictOnTerminal(const std::vector<std::string>& args);

// Limits that the program runs under (0: none): its address space, and the
// size of the files it writes (a write past it fails as on a full disk).
struct RunLimits {
  uint64_t addressSpace = 0;
  uint64_t fileSize = 0;
};
RunResult RunPictLimited(const std::vector<std::string>& args, const RunLimits& limits,
                         const std::string& inputPath = "");

// The same with standard output written to `outPath` (a device such as
// /dev/full, or a file), which is not read back.
RunResult RunPictInto(const std::vector<std::string>& args, const std::string& outPath, const RunLimits& limits = {});

// The names in `folder` but "." and "..", sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

// Whether process `pid` holds an unnamed file (O_TMPFILE) of `folder` open.
bool HoldsUnnamedFileIn(int pid, const std::string& folder);

// Starts the program, waits until a file whose name holds `marker` appears
// in `folder` (or it holds an unnamed file of `folder` open), and sends it
// `signalNumber`. The signal that ended the
// program; 0 when it exited first, -1 when the file never appeared.
int RunPictAndSignal(const std::vector<std::string>& args, const std::string& folder, const std::string& marker,
                     int signalNumber);

// A PPM (P6) or PAM (P7) image as written: 8-bit samples, rows top first.
struct NetpbmImage {
  int width = 0;
  int height = 0;
  int depth = 0;  // samples per pixel: 3 for P6
  std::string tupleType;
  std::vector<uint8_t> samples;
  std::vector<uint8_t> Pixel(int x, int y) const;
};

// False when the file is not a P6 or P7 image with maxval 255.
bool ReadNetpbm(const std::string& path, NetpbmImage* image);

// The chunks of a PNG file that describe it (no pixel decoding).
struct PngFacts {
  int width = 0;
  int height = 0;
  int bitDepth = 0;
  int colourType = 0;            // 2 RGB, 3 palette, 6 RGBA
  std::vector<uint8_t> palette;  // PLTE: red, green, blue triples
  bool ended = false;            // IEND seen
};
bool ReadPngFacts(const std::string& path, PngFacts* facts);

// An 8-bit PackBitsRect picture of one image (or `pages` equal-sized images
// one after the other), each of the given rows of palette indices.
Bytes EightBitPicture(const std::vector<uint32_t>& palette, const std::vector<std::vector<Bytes>>& pages);

// A DirectBitsRect picture: `cmpCount` components of `cmpSize` bits (5:
// 16-bit pixels; 8: component planes); rows as the record stores them.
Bytes DirectPicture(int width, int height, int cmpCount, int cmpSize, const std::vector<Bytes>& rows);

// A PNG decoded to 8-bit RGB (alpha dropped onto black), rows top first.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> Pixel(int x, int y) const;
};
bool ReadPngRgb(const std::string& path, RgbImage* image);
// The value of a PNG tEXt chunk's `key`, or "" when there is none.
std::string PngText(const std::string& path, const std::string& key);

// A P6 file of the given RGB pixels.
std::string WritePpm(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

}  // namespace pict_test

#endif
