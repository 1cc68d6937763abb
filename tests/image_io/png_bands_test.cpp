// The banded PNG writer called directly: PNG files assembled from its IDAT
// chunks must decode (libpng) to the rows given, and the joined stream must
// inflate in one piece and unfilter to exactly those rows, at every band
// edge, with both engines, on one thread and on several.
#include "image_io/png_bands.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "png_helpers.h"

namespace pict_test {
namespace {

using pict_cli::DeflateEngine;
using pict_cli::PngBandSettings;
using pict_cli::PngBandWriter;
using pict_cli::PngFilterRule;
using Bytes = std::vector<uint8_t>;

// Rows of noise over smooth shade, with flat stretches, in blocks of 24 rows
// that alternate with blocks that repeat one row (flat bands): every filter
// wins somewhere, deflate finds both matches and literals, and bands of both
// kinds meet.
Bytes MakeRows(size_t rowBytes, int32_t rows, uint32_t seed) {
  Bytes bytes(rowBytes * static_cast<size_t>(rows));
  uint32_t state = seed;
  for (int32_t y = 0; y < rows; ++y)
    for (size_t x = 0; x < rowBytes; ++x) {
      state = state * 1664525u + 1013904223u;
      const bool flat = (y / 7 + x / 40) % 3 == 0;
      const bool repeated = (y / 24) % 2 == 1;
      bytes[y * rowBytes + x] = static_cast<uint8_t>(repeated ? x / 50 * 9
                                                     : flat   ? 0x80
                                                              : (x + 2 * y) + ((state >> 24) & 7));
    }
  return bytes;
}

struct Encoded {
  bool ok = false;
  std::string error;
  Bytes file;  // a whole PNG: signature, IHDR, the writer's IDATs, IEND
  int threads = 0;
};

// Grey (pixelBytes 1), RGB (3) or RGBA (4) rows of 8-bit samples.
Encoded Encode(const Bytes& rows, int32_t width, int32_t height, size_t pixelBytes, const PngBandSettings& base) {
  Encoded encoded;
  pict_cli::ByteSink sink = [&](const uint8_t* data, size_t size) {
    encoded.file.insert(encoded.file.end(), data, data + size);
    return true;
  };
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  sink(signature, 8);
  const uint8_t colourType = pixelBytes == 1 ? 0 : pixelBytes == 3 ? 2 : 6;
  const uint8_t ihdr[13] = {static_cast<uint8_t>(width >> 24),
                            static_cast<uint8_t>(width >> 16),
                            static_cast<uint8_t>(width >> 8),
                            static_cast<uint8_t>(width),
                            static_cast<uint8_t>(height >> 24),
                            static_cast<uint8_t>(height >> 16),
                            static_cast<uint8_t>(height >> 8),
                            static_cast<uint8_t>(height),
                            8,
                            colourType,
                            0,
                            0,
                            0};
  EXPECT_TRUE(pict_cli::WritePngChunk(sink, "IHDR", ihdr, sizeof ihdr));
  PngBandSettings settings = base;
  settings.rowBytes = static_cast<size_t>(width) * pixelBytes;
  settings.rows = height;
  settings.pixelBytes = pixelBytes;
  PngBandWriter writer(settings, sink);
  encoded.threads = writer.threadsStarted();
  for (int32_t y = 0; y < height; ++y)
    if (!writer.WriteRow(rows.data() + y * settings.rowBytes)) break;
  encoded.ok = writer.Finish();
  encoded.error = writer.error();
  EXPECT_TRUE(pict_cli::WritePngChunk(sink, "IEND", nullptr, 0));
  return encoded;
}

// The IDATs joined and inflated in one piece (the Adler-32 checked).
bool InflateWhole(const std::vector<PngChunk>& chunks, size_t expected, Bytes* out) {
  Bytes stream;
  for (const PngChunk& chunk : chunks)
    if (chunk.type == "IDAT") stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
  out->assign(expected + 1, 0);
  uLongf size = static_cast<uLongf>(out->size());
  if (uncompress(out->data(), &size, stream.data(), static_cast<uLong>(stream.size())) != Z_OK) return false;
  out->resize(size);
  return true;
}

// The rows as one piece, unfiltered: each row of the inflated stream
// unfiltered by its type byte against the row before.
bool Unfilter(const Bytes& inflated, size_t rowBytes, int32_t height, size_t pixelBytes, Bytes* rows) {
  if (inflated.size() != (rowBytes + 1) * static_cast<size_t>(height)) return false;
  rows->assign(rowBytes * static_cast<size_t>(height), 0);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = inflated.data() + y * (rowBytes + 1);
    uint8_t* out = rows->data() + y * rowBytes;
    const uint8_t* above = y ? out - rowBytes : nullptr;
    for (size_t i = 0; i < rowBytes; ++i) {
      const int a = i >= pixelBytes ? out[i - pixelBytes] : 0;
      const int b = above ? above[i] : 0;
      const int c = above && i >= pixelBytes ? above[i - pixelBytes] : 0;
      const int p = a + b - c;
      const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      const int predictions[5] = {0, a, b, (a + b) / 2, paeth};
      if (in[0] > 4) return false;
      out[i] = static_cast<uint8_t>(in[1 + i] + predictions[in[0]]);
    }
  }
  return true;
}

struct BandCase {
  const char* name;
  int32_t width;
  int32_t height;
  size_t pixelBytes;
  int32_t rowsPerBand;  // the band size in rows
};

// Rows of 3 x 600 = 1800 bytes: a window of 32 KiB spans 19 rows, so bands
// of 4 rows are primed from several bands before.
const BandCase kBandCases[] = {
    {"OneRow", 600, 1, 3, 16},         {"OneBandExactly", 600, 16, 3, 16},           {"OneBandPlusOne", 600, 17, 3, 16},
    {"ManyBands", 600, 203, 3, 16},    {"BandsSmallerThanTheWindow", 600, 90, 3, 4}, {"OneRowABand", 700, 40, 4, 1},
    {"GreyOnePixelWide", 1, 70, 1, 8}, {"WideRowsOfAlpha", 9000, 9, 4, 2},
};

// Both kinds of band by one engine, or the methods of a --png-level (which
// mix the engines).
enum class Methods { kZlib, kLibdeflate, kLevelSix, kLevelNine };

pict_cli::PngCompression CompressionOf(Methods methods) {
  const pict_cli::DeflateMethod zlib{DeflateEngine::kZlib, 6, Z_DEFAULT_STRATEGY, PngFilterRule::kMinimumSum};
  const pict_cli::DeflateMethod libdeflate{DeflateEngine::kLibdeflate, 8, 0, PngFilterRule::kPaeth};
  switch (methods) {
    case Methods::kZlib:
      return {zlib, zlib};
    case Methods::kLibdeflate:
      return {libdeflate, libdeflate};
    case Methods::kLevelSix:
      return pict_cli::PngCompressionOfLevel(6);
    default:
      return pict_cli::PngCompressionOfLevel(9);
  }
}

class PngBandEdgeTest : public ::testing::TestWithParam<std::tuple<BandCase, Methods, int>> {};

TEST_P(PngBandEdgeTest, JoinedBandsAreTheOnePieceStream) {
  const auto& [c, methods, threads] = GetParam();
  const size_t rowBytes = static_cast<size_t>(c.width) * c.pixelBytes;
  const Bytes rows = MakeRows(rowBytes, c.height, static_cast<uint32_t>(c.width + c.height));
  PngBandSettings settings;
  settings.threads = threads;
  settings.bandBytes = rowBytes * c.rowsPerBand;
  settings.compression = CompressionOf(methods);
  const Encoded encoded = Encode(rows, c.width, c.height, c.pixelBytes, settings);
  ASSERT_TRUE(encoded.ok) << encoded.error;
  const int32_t bands = (c.height + c.rowsPerBand - 1) / c.rowsPerBand;
  EXPECT_EQ(encoded.threads, threads > 1 && bands > 1 ? std::min(threads, bands) : 0);

  std::vector<PngChunk> chunks;
  ASSERT_TRUE(SplitChunks(encoded.file, &chunks));
  int idats = 0;
  for (const PngChunk& chunk : chunks) idats += chunk.type == "IDAT";
  EXPECT_EQ(idats, bands);
  Bytes inflated, unfiltered;
  ASSERT_TRUE(InflateWhole(chunks, (rowBytes + 1) * c.height, &inflated));
  ASSERT_TRUE(Unfilter(inflated, rowBytes, c.height, c.pixelBytes, &unfiltered));
  EXPECT_EQ(unfiltered, rows);

  Bytes decoded;
  ASSERT_TRUE(DecodeWithLibpng(encoded.file, rowBytes, c.height, &decoded));
  EXPECT_EQ(decoded, rows);
}

std::string BandCaseName(const ::testing::TestParamInfo<std::tuple<BandCase, Methods, int>>& info) {
  static const char* const kMethodNames[] = {"Zlib", "Libdeflate", "LevelSix", "LevelNine"};
  return std::string(std::get<0>(info.param).name) + kMethodNames[static_cast<int>(std::get<1>(info.param))] +
         (std::get<2>(info.param) == 1 ? "OneThread" : "FourThreads");
}

INSTANTIATE_TEST_SUITE_P(Bands, PngBandEdgeTest,
                         ::testing::Combine(::testing::ValuesIn(kBandCases),
                                            ::testing::Values(Methods::kZlib, Methods::kLibdeflate, Methods::kLevelSix,
                                                              Methods::kLevelNine),
                                            ::testing::Values(1, 4)),
                         BandCaseName);

// Every filter rule and every distance to the left byte decodes back, over
// bands, as libpng undoes the filters.
TEST(PngBandFilterTest, EveryRuleDecodesToTheRows) {
  for (size_t pixelBytes : {1, 3, 4})
    for (int rule = 0; rule <= static_cast<int>(PngFilterRule::kMinimumSum); ++rule) {
      SCOPED_TRACE("pixel bytes " + std::to_string(pixelBytes) + ", rule " + std::to_string(rule));
      const int32_t width = 37, height = 23;
      const size_t rowBytes = width * pixelBytes;
      const Bytes rows = MakeRows(rowBytes, height, 7u * rule + pixelBytes);
      PngBandSettings settings;
      settings.bandBytes = rowBytes * 5;
      const pict_cli::DeflateMethod method{DeflateEngine::kZlib, 6, Z_DEFAULT_STRATEGY,
                                           static_cast<PngFilterRule>(rule)};
      settings.compression = {method, method};
      const Encoded encoded = Encode(rows, width, height, pixelBytes, settings);
      ASSERT_TRUE(encoded.ok) << encoded.error;
      Bytes decoded;
      ASSERT_TRUE(DecodeWithLibpng(encoded.file, rowBytes, height, &decoded));
      EXPECT_EQ(decoded, rows);
    }
}

TEST(PngBandFilterTest, MinimumSumTakesTheFlattestFilter) {
  // Each row repeats the one above: Up leaves zeros, the smallest sum.
  const Bytes row = {10, 200, 30, 240, 5, 90};
  Bytes out(row.size() + 1), scratch(pict_cli::FilterScratchBytes(row.size()));
  pict_cli::FilterRow(PngFilterRule::kMinimumSum, row.data(), row.data(), row.size(), 1, out.data(), scratch.data());
  EXPECT_EQ(out, (Bytes{2, 0, 0, 0, 0, 0, 0}));
  // A ramp on the top row: Sub leaves ones.
  const Bytes ramp = {1, 2, 3, 4, 5, 6};
  pict_cli::FilterRow(PngFilterRule::kMinimumSum, ramp.data(), nullptr, ramp.size(), 1, out.data(), scratch.data());
  EXPECT_EQ(out, (Bytes{1, 1, 1, 1, 1, 1, 1}));
}

TEST(PngBandWriterTest, FailedWriteStopsTheBandsAndSaysSo) {
  for (int threads : {1, 4}) {
    const size_t rowBytes = 3000;
    const int32_t height = 400;
    const Bytes rows = MakeRows(rowBytes, height, 3);
    PngBandSettings settings;
    settings.rowBytes = rowBytes;
    settings.rows = height;
    settings.pixelBytes = 3;
    settings.threads = threads;
    settings.bandBytes = rowBytes * 8;
    size_t written = 0;
    PngBandWriter writer(settings, [&](const uint8_t*, size_t size) {
      if (written > 20000) return false;
      written += size;
      return true;
    });
    int32_t given = 0;
    while (given < height && writer.WriteRow(rows.data() + given * rowBytes)) ++given;
    EXPECT_LT(given, height) << "threads " << threads;
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(writer.error(), "write failed");
  }
}

TEST(PngBandWriterTest, MissingAndExtraRowsFail) {
  PngBandSettings settings;
  settings.rowBytes = 10;
  settings.rows = 3;
  size_t written = 0;
  {
    PngBandWriter writer(settings, [&](const uint8_t*, size_t size) { return written += size, true; });
    const Bytes row(10, 1);
    ASSERT_TRUE(writer.WriteRow(row.data()));
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(writer.error(), "2 rows were not given");
  }
  PngBandWriter writer(settings, [&](const uint8_t*, size_t size) { return written += size, true; });
  const Bytes row(10, 1);
  for (int y = 0; y < 3; ++y) ASSERT_TRUE(writer.WriteRow(row.data()));
  EXPECT_FALSE(writer.WriteRow(row.data()));
  EXPECT_EQ(writer.error(), "more rows than the image has");
}

}  // namespace
}  // namespace pict_test
