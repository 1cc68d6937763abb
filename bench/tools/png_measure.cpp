// Sizes and times of PNG image data under each row filter rule and each
// deflate engine, level and strategy, for choosing the defaults of `pict`:
//
//   png_measure filters IN.png...    every filter rule at zlib 6 and libdeflate 6
//   png_measure levels IN.png...     every engine and level, under the chosen rules
//   png_measure bands IN.png...      band sizes and threads, at one method (LEVEL: zlib's)
//   png_measure presets IN.png...    --png-level 1 to 9 (flat and photographic bands told apart)
//
// IN.png are images as `pict convert` writes them (palette rows stay
// indices). Each case runs the band writer on one thread (bands: as given)
// twice, and prints the bytes of the image data and the faster time.
#include <png.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image_io/png_bands.h"

namespace {

using pict_cli::DeflateEngine;
using pict_cli::PngBandSettings;
using pict_cli::PngBandWriter;
using pict_cli::PngFilterRule;

struct Rows {
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  size_t rowBytes = 0;
  size_t pixelBytes = 1;
  bool indexed = false;
  std::vector<uint8_t> bytes;
};

bool ReadPng(const char* path, Rows* rows) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  rows->width = static_cast<int32_t>(png_get_image_width(png, info));
  rows->height = static_cast<int32_t>(png_get_image_height(png, info));
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  rows->indexed = colourType == PNG_COLOR_TYPE_PALETTE;
  rows->rowBytes = png_get_rowbytes(png, info);
  rows->pixelBytes = rows->indexed ? 1 : (colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3) * (bitDepth / 8);
  rows->bytes.resize(rows->rowBytes * rows->height);
  for (int32_t y = 0; y < rows->height; ++y) png_read_row(png, rows->bytes.data() + y * rows->rowBytes, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  const char* slash = std::strrchr(path, '/');
  rows->name = slash ? slash + 1 : path;
  return true;
}

struct Outcome {
  size_t bytes = 0;
  double seconds = 0;
};

Outcome Run(const Rows& rows, const PngBandSettings& base) {
  PngBandSettings settings = base;
  settings.rowBytes = rows.rowBytes;
  settings.rows = rows.height;
  settings.pixelBytes = rows.pixelBytes;
  Outcome best;
  for (int attempt = 0; attempt < 2; ++attempt) {
    size_t written = 0;
    const auto start = std::chrono::steady_clock::now();
    PngBandWriter writer(settings, [&](const uint8_t*, size_t size) {
      written += size;
      return true;
    });
    for (int32_t y = 0; y < rows.height; ++y) writer.WriteRow(rows.bytes.data() + y * rows.rowBytes);
    if (!writer.Finish()) std::fprintf(stderr, "failed: %s\n", writer.error().c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (attempt == 0 || seconds < best.seconds) best.seconds = seconds;
    best.bytes = written;
  }
  return best;
}

const char* RuleName(PngFilterRule rule) {
  static const char* const kNames[] = {"none", "sub", "up", "average", "paeth", "min-sum"};
  return kNames[static_cast<int>(rule)];
}

std::string EngineName(const pict_cli::DeflateMethod& c) {
  if (c.engine == DeflateEngine::kLibdeflate) return "libdeflate " + std::to_string(c.level);
  static const char* const kStrategies[] = {"", " filtered", " huffman", " rle", " fixed"};
  return "zlib " + std::to_string(c.level) + kStrategies[c.zlibStrategy];
}

void Print(const Rows& rows, const std::string& rule, const std::string& engine, const Outcome& outcome,
           const char* extra = "") {
  const double megabytes = static_cast<double>(rows.bytes.size()) / 1e6;
  std::printf("| %-18s | %-8s | %-16s | %10zu | %7.3f | %7.1f |%s\n", rows.name.c_str(), rule.c_str(), engine.c_str(),
              outcome.bytes, outcome.seconds, megabytes / outcome.seconds, extra);
  std::fflush(stdout);
}

void Head(const char* extra = "") {
  std::printf("| %-18s | %-8s | %-16s | %10s | %7s | %7s |%s\n", "image", "filter", "deflate", "bytes", "seconds",
              "MB/s", extra);
  std::printf("|--------------------|----------|------------------|------------|---------|---------|\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: png_measure filters|levels|bands IN.png...\n");
    return 2;
  }
  const std::string mode = argv[1];
  std::vector<Rows> images;
  for (int i = 2; i < argc; ++i) {
    Rows rows;
    if (!ReadPng(argv[i], &rows)) {
      std::fprintf(stderr, "png_measure: cannot read %s\n", argv[i]);
      return 1;
    }
    images.push_back(std::move(rows));
  }
  PngBandSettings settings;
  settings.threads = 1;
  pict_cli::DeflateMethod method;
  // One method for both kinds of band.
  auto measure = [&](const Rows& rows, const char* extra = "") {
    settings.compression = {method, method};
    Print(rows, RuleName(method.filterRule), EngineName(method), Run(rows, settings), extra);
  };
  if (mode == "filters") {
    Head();
    for (const Rows& rows : images)
      for (DeflateEngine engine : {DeflateEngine::kZlib, DeflateEngine::kLibdeflate})
        for (int rule = 0; rule <= static_cast<int>(PngFilterRule::kMinimumSum); ++rule) {
          method = {engine, 6, Z_DEFAULT_STRATEGY, static_cast<PngFilterRule>(rule)};
          measure(rows);
        }
    return 0;
  }
  if (mode == "levels") {
    Head();
    for (const Rows& rows : images) {
      for (PngFilterRule rule : {PngFilterRule::kMinimumSum, PngFilterRule::kNone}) {
        if (!rows.indexed && rule == PngFilterRule::kNone) continue;
        method.filterRule = rule;
        method.engine = DeflateEngine::kZlib;
        for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE}) {
          method.zlibStrategy = strategy;
          for (int level : {1, 2, 3, 4, 5, 6, 7, 9}) {
            if (strategy == Z_RLE && level != 1) continue;
            if (strategy == Z_FILTERED && level < 4) continue;
            method.level = level;
            measure(rows);
          }
        }
        method.zlibStrategy = Z_DEFAULT_STRATEGY;
        method.engine = DeflateEngine::kLibdeflate;
        for (int level : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}) {
          method.level = level;
          measure(rows);
        }
      }
    }
    return 0;
  }
  if (mode == "bands") {
    Head(" band KiB | threads |");
    const char* level = std::getenv("LEVEL");
    for (const Rows& rows : images)
      for (DeflateEngine engine : {DeflateEngine::kZlib, DeflateEngine::kLibdeflate})
        for (size_t kib : {64, 128, 256, 512, 1024, 4096})
          for (int threads : {1, 15}) {
            method = {engine, engine == DeflateEngine::kZlib && level ? std::atoi(level) : 6, Z_DEFAULT_STRATEGY,
                      PngFilterRule::kMinimumSum};
            if (engine == DeflateEngine::kZlib && !level) method = {engine, 1, Z_RLE, PngFilterRule::kMinimumSum};
            settings.bandBytes = kib * 1024;
            settings.threads = threads;
            char extra[64];
            std::snprintf(extra, sizeof extra, " %8zu | %7d |", kib, threads);
            measure(rows, extra);
          }
    return 0;
  }
  if (mode == "presets") {
    Head();
    for (const Rows& rows : images)
      for (int level = 1; level <= 9; ++level) {
        settings.compression = pict_cli::PngCompressionOfLevel(level);
        const pict_cli::PngCompression& c = settings.compression;
        Print(rows, "level " + std::to_string(level), EngineName(c.photographic) + "/" + EngineName(c.flat),
              Run(rows, settings));
      }
    return 0;
  }
  std::fprintf(stderr, "png_measure: unknown mode %s\n", mode.c_str());
  return 2;
}
