// The kernel's image-decoding service: every codec decodes known pixels
// (exactly, or within JPEG's loss), rows come as the data is read, and bytes
// cut short or sizes that lie are refused with nothing left allocated.
#include "platform/kernel/kernel_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/image_encoders.h"
#include "support/test_host.h"

namespace {

using pict_test::DecodeWithKernel;
using pict_test::KernelLeakCheck;
using pict_test::PatternPixels;
using pict_test::Pixels;
using Bytes = std::vector<uint8_t>;

void PutLE(Bytes& out, uint32_t value, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A BMP file: the file header, a 40-byte info header, a palette of
// `palette` B, G, R, 0 entries, then `pixels` (rows as stored).
Bytes Bmp(int width, int height, int bits, uint32_t compression, const Bytes& palette, const Bytes& pixels) {
  Bytes out = {'B', 'M'};
  const uint32_t offset = 14 + 40 + static_cast<uint32_t>(palette.size());
  PutLE(out, offset + static_cast<uint32_t>(pixels.size()), 4);
  PutLE(out, 0, 4);
  PutLE(out, offset, 4);
  PutLE(out, 40, 4);
  PutLE(out, static_cast<uint32_t>(width), 4);
  PutLE(out, static_cast<uint32_t>(height), 4);  // negative: top row first
  PutLE(out, 1, 2);
  PutLE(out, static_cast<uint32_t>(bits), 2);
  PutLE(out, compression, 4);
  PutLE(out, static_cast<uint32_t>(pixels.size()), 4);
  PutLE(out, 2835, 4);
  PutLE(out, 2835, 4);
  PutLE(out, static_cast<uint32_t>(palette.size() / 4), 4);
  PutLE(out, 0, 4);
  out.insert(out.end(), palette.begin(), palette.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

struct ExactCase {
  std::string name;
  uint32_t codec;
  int width, height, depth;
  Bytes data;
  int bitsPerPixel;
  Pixels expected;  // R, G, B (, A)
};

std::vector<ExactCase> ExactCases() {
  std::vector<ExactCase> cases;
  const Pixels rgb = PatternPixels(13, 9, 3);
  const Pixels rgba = PatternPixels(13, 9, 4);
  cases.push_back({"png rgb", KERNEL_CODEC_PNG, 13, 9, 24, pict_test::EncodePng(rgb, 13, 9, 3), 24, rgb});
  cases.push_back({"png rgba", KERNEL_CODEC_PNG, 13, 9, 32, pict_test::EncodePng(rgba, 13, 9, 4), 32, rgba});
  cases.push_back({"png interlaced", KERNEL_CODEC_PNG, 13, 9, 24, pict_test::EncodePng(rgb, 13, 9, 3, true), 24, rgb});
  cases.push_back({"tiff plain", KERNEL_CODEC_TIFF, 13, 9, 24, pict_test::EncodeTiff(rgb, 13, 9, 3, 1), 24, rgb});
  cases.push_back({"tiff lzw", KERNEL_CODEC_TIFF, 13, 9, 24, pict_test::EncodeTiff(rgb, 13, 9, 3, 5), 24, rgb});
  cases.push_back(
      {"tiff packbits", KERNEL_CODEC_TIFF, 13, 9, 24, pict_test::EncodeTiff(rgb, 13, 9, 3, 32773), 24, rgb});
  cases.push_back({"tiff alpha", KERNEL_CODEC_TIFF, 13, 9, 32, pict_test::EncodeTiff(rgba, 13, 9, 4, 5), 32, rgba});

  // BMP, 24 bits, 2 x 2, bottom row first, rows padded to 4 bytes.
  cases.push_back({"bmp 24",
                   KERNEL_CODEC_BMP,
                   2,
                   2,
                   24,
                   Bmp(2, 2, 24, 0, {},
                       {0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0, 0,  // bottom: (1,2,3) (4,5,6)
                        0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0, 0}),
                   24,
                   {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}});
  // 8 bits with a palette, top row first (negative height).
  cases.push_back({"bmp 8 top-down",
                   KERNEL_CODEC_BMP,
                   3,
                   2,
                   8,
                   Bmp(3, -2, 8, 0, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}, {0, 1, 2, 0, 2, 2, 1, 0}),
                   24,
                   {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 255, 0}});
  // RLE8: a run of 3 of entry 1, end of line, a literal 2 1 0 (padded), end.
  cases.push_back({"bmp rle8",
                   KERNEL_CODEC_BMP,
                   3,
                   2,
                   8,
                   Bmp(3, 2, 8, 1, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}, {3, 1, 0, 0, 0, 3, 2, 1, 0, 0, 0, 1}),
                   24,
                   {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0}});
  // 1 bit: two entries, black and white.
  cases.push_back({"bmp 1",
                   KERNEL_CODEC_BMP,
                   3,
                   1,
                   1,
                   Bmp(3, 1, 1, 0, {0, 0, 0, 0, 255, 255, 255, 0}, {0xA0, 0, 0, 0}),
                   24,
                   {255, 255, 255, 0, 0, 0, 255, 255, 255}});

  // Uncompressed QuickDraw pixels.
  cases.push_back({"raw 24", KERNEL_CODEC_RAW, 2, 1, 24, {1, 2, 3, 4, 5, 6}, 24, {1, 2, 3, 4, 5, 6}});
  cases.push_back({"raw 24 padded rows", KERNEL_CODEC_RAW, 1, 2, 24, {1, 2, 3, 0, 4, 5, 6, 0}, 24, {1, 2, 3, 4, 5, 6}});
  cases.push_back(
      {"raw 32 argb", KERNEL_CODEC_RAW, 2, 1, 32, {0x80, 1, 2, 3, 0xFF, 4, 5, 6}, 32, {1, 2, 3, 0x80, 4, 5, 6, 0xFF}});
  cases.push_back({"raw 16", KERNEL_CODEC_RAW, 2, 1, 16, {0x7C, 0x00, 0x00, 0x1F}, 24, {255, 0, 0, 0, 0, 255}});
  cases.push_back({"raw grey 8", KERNEL_CODEC_RAW, 2, 1, 40, {0x00, 0xFF}, 24, {255, 255, 255, 0, 0, 0}});
  // Indexed pixels without a description take the system's table (through
  // libavcodec): entry 0 is white, 35 red, 215 a ramp's first red, 255 black.
  cases.push_back({"raw 8 system colours",
                   KERNEL_CODEC_RAW,
                   4,
                   1,
                   8,
                   {0, 35, 215, 255},
                   24,
                   {255, 255, 255, 255, 0, 0, 0xEE, 0, 0, 0, 0, 0}});
  cases.push_back({"raw 1 bit", KERNEL_CODEC_RAW, 3, 1, 1, {0x40}, 24, {255, 255, 255, 0, 0, 0, 255, 255, 255}});
  return cases;
}

TEST(KernelImage, EveryLosslessCodecDecodesExactly) {
  for (const ExactCase& c : ExactCases()) {
    SCOPED_TRACE(c.name);
    KernelLeakCheck leaks;
    const auto image = DecodeWithKernel(c.data, c.codec, c.width, c.height, c.depth);
    ASSERT_EQ(image.status, SUCCESS);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(image.pixels, c.expected);
  }
}

double MeanDifference(const Pixels& a, const Pixels& b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int{a[i]} - int{b[i]});
  return sum / static_cast<double>(a.size());
}

// A smooth picture, as JPEG is made for: its loss stays small.
Pixels SmoothPixels(int width, int height) {
  Pixels pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels.insert(pixels.end(), {static_cast<uint8_t>(40 + x % 150), static_cast<uint8_t>(90 + y % 120),
                                   static_cast<uint8_t>(60 + (x + y) % 100)});
  return pixels;
}

TEST(KernelImage, JpegDecodesWithinItsLoss) {
  for (bool progressive : {false, true}) {
    for (int size : {1, 7, 64}) {
      SCOPED_TRACE(std::to_string(size) + (progressive ? " progressive" : ""));
      KernelLeakCheck leaks;
      const Pixels rgb = SmoothPixels(size, size + 3);
      const auto image = DecodeWithKernel(pict_test::EncodeJpeg(rgb, size, size + 3, 95, progressive),
                                          KERNEL_CODEC_JPEG, size, size + 3);
      ASSERT_EQ(image.status, SUCCESS);
      EXPECT_EQ(image.bitsPerPixel, 24);
      EXPECT_LT(MeanDifference(image.pixels, rgb), 3.0);
    }
  }
}

TEST(KernelImage, JpegRowsComeAsTheDataIsRead) {
  KernelLeakCheck leaks;
  const Pixels rgb = PatternPixels(256, 256, 3);
  const Bytes jpeg = pict_test::EncodeJpeg(rgb, 256, 256, 90);
  KernelRegisterMemoryFile("rows.jpg", jpeg.data(), static_cast<int32_t>(jpeg.size()));
  const int32_t file = KernelFileOpen("rows.jpg", KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  KernelRegisterMemoryFile("rows.jpg", nullptr, 0);
  const KernelImageSource source{file, 0, static_cast<int32_t>(jpeg.size()), KERNEL_CODEC_JPEG, 256, 256, 24};
  KernelImageDecoder* decoder = nullptr;
  KernelImageInfo info{};
  ASSERT_EQ(KernelImageDecoderOpen(&source, &decoder, &info), SUCCESS);
  std::vector<uint8_t> row(static_cast<size_t>(info.rowBytes));
  const int32_t readsBefore = KernelReadCount();
  ASSERT_EQ(KernelImageDecoderReadRow(decoder, row.data(), info.rowBytes), SUCCESS);
  const int32_t readsForFirstRow = KernelReadCount() - readsBefore;
  for (int32_t y = 1; y < info.height; ++y)
    ASSERT_EQ(KernelImageDecoderReadRow(decoder, row.data(), info.rowBytes), SUCCESS);
  const int32_t readsForAll = KernelReadCount() - readsBefore;
  EXPECT_LT(readsForFirstRow * 4, readsForAll);  // the first row needed a few chunks, not the whole image
  EXPECT_EQ(KernelImageDecoderReadRow(decoder, row.data(), info.rowBytes), ERROR_INVALID_REQUEST);  // past the last
  KernelImageDecoderClose(decoder);
  KernelFileClose(file);
}

TEST(KernelImage, CutShortLyingOrUnknownImagesAreRefused) {
  const Pixels rgb = PatternPixels(40, 30, 3);
  const Bytes jpeg = pict_test::EncodeJpeg(rgb, 40, 30, 80);
  const Bytes png = pict_test::EncodePng(rgb, 40, 30, 3);
  const Bytes tiff = pict_test::EncodeTiff(rgb, 40, 30, 3, 5);
  const Bytes bmp = Bmp(40, 30, 24, 0, {}, Bytes(120 * 30, 0x55));
  const Bytes half = Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
  struct Case {
    const char* name;
    Bytes data;
    uint32_t codec;
    int width, height, depth;
    int32_t expected;
  } cases[] = {
      {"jpeg cut short", half, KERNEL_CODEC_JPEG, 40, 30, 24, ERROR_FILE_READ},
      {"jpeg header only", Bytes(jpeg.begin(), jpeg.begin() + 20), KERNEL_CODEC_JPEG, 40, 30, 24, ERROR_FILE_READ},
      {"png cut short", Bytes(png.begin(), png.begin() + png.size() / 2), KERNEL_CODEC_PNG, 40, 30, 24,
       ERROR_FILE_READ},
      {"tiff cut short", Bytes(tiff.begin(), tiff.begin() + tiff.size() / 2), KERNEL_CODEC_TIFF, 40, 30, 24,
       ERROR_FILE_READ},
      {"bmp cut short", Bytes(bmp.begin(), bmp.begin() + bmp.size() / 2), KERNEL_CODEC_BMP, 40, 30, 24,
       ERROR_FILE_READ},
      {"raw cut short", Bytes(10), KERNEL_CODEC_RAW, 4, 4, 24, ERROR_FILE_READ},
      {"jpeg wider than described", jpeg, KERNEL_CODEC_JPEG, 39, 30, 24, ERROR_INVALID_REQUEST},
      {"png taller than described", png, KERNEL_CODEC_PNG, 40, 29, 24, ERROR_INVALID_REQUEST},
      {"tiff other size", tiff, KERNEL_CODEC_TIFF, 80, 60, 24, ERROR_INVALID_REQUEST},
      {"bmp other size", bmp, KERNEL_CODEC_BMP, 40, 31, 24, ERROR_INVALID_REQUEST},
      {"no size", png, KERNEL_CODEC_PNG, 0, 30, 24, ERROR_INVALID_REQUEST},
      {"png bytes as jpeg", png, KERNEL_CODEC_JPEG, 40, 30, 24, ERROR_FILE_READ},
      {"jpeg bytes as png", jpeg, KERNEL_CODEC_PNG, 40, 30, 24, ERROR_FILE_READ},
      {"jpeg bytes as tiff", jpeg, KERNEL_CODEC_TIFF, 40, 30, 24, ERROR_FILE_READ},
      {"nothing at all", {}, KERNEL_CODEC_JPEG, 40, 30, 24, ERROR_FILE_READ},
      {"a codec without a decoder", jpeg, KERNEL_CODEC_FOURCC('k', 'p', 'c', 'd'), 40, 30, 24,
       ERROR_UNSUPPORTED_COMPRESSION},
      // What libavcodec refuses is a codec it cannot decode, not a broken
      // picture: the picture keeps its stand-in.
      {"jpeg bytes as cinepak", jpeg, KERNEL_CODEC_FOURCC('c', 'v', 'i', 'd'), 40, 30, 24,
       ERROR_UNSUPPORTED_COMPRESSION},
      {"indexed pixels cut short", Bytes(15), KERNEL_CODEC_RAW, 4, 4, 8, ERROR_FILE_READ},
      {"nothing as animation", {}, KERNEL_CODEC_FOURCC('r', 'l', 'e', ' '), 4, 4, 24, ERROR_UNSUPPORTED_COMPRESSION},
      // libavcodec decodes frames whole: one larger than the kernel's bound
      // for images decoded whole is refused before anything is decoded.
      {"animation claiming a huge frame", Bytes(8), KERNEL_CODEC_FOURCC('r', 'l', 'e', ' '), 20000, 10000, 24,
       ERROR_NO_MEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KernelLeakCheck leaks;
    EXPECT_EQ(DecodeWithKernel(c.data, c.codec, c.width, c.height, c.depth).status, c.expected);
  }
}

TEST(KernelImage, ARangeBeyondTheFileIsCutShort) {
  KernelLeakCheck leaks;
  const Bytes data(100, 0);
  KernelRegisterMemoryFile("range.bin", data.data(), 100);
  const int32_t file = KernelFileOpen("range.bin", KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  KernelRegisterMemoryFile("range.bin", nullptr, 0);
  const KernelImageSource source{file, 40, 61, KERNEL_CODEC_RAW, 1, 1, 24};
  KernelImageDecoder* decoder = reinterpret_cast<KernelImageDecoder*>(&leaks);
  KernelImageInfo info{};
  EXPECT_EQ(KernelImageDecoderOpen(&source, &decoder, &info), ERROR_FILE_READ);
  EXPECT_EQ(decoder, nullptr);
  KernelFileClose(file);
}

TEST(KernelImage, AllocationFailuresAndShortReadsReleaseEverything) {
  const Pixels rgb = PatternPixels(20, 20, 3);
  const Bytes datas[] = {pict_test::EncodeJpeg(rgb, 20, 20, 80), pict_test::EncodePng(rgb, 20, 20, 3, true),
                         pict_test::EncodeTiff(rgb, 20, 20, 3, 5), Bmp(20, 20, 24, 0, {}, Bytes(60 * 20, 1))};
  const uint32_t codecs[] = {KERNEL_CODEC_JPEG, KERNEL_CODEC_PNG, KERNEL_CODEC_TIFF, KERNEL_CODEC_BMP};
  for (int k = 0; k < 5; ++k) {
    // The fifth: 8-bit uncompressed pixels, read through libavcodec.
    const Bytes indexed(400, 7);
    const Bytes& data = k < 4 ? datas[k] : indexed;
    const uint32_t codec = k < 4 ? codecs[k] : KERNEL_CODEC_RAW;
    const int depth = k < 4 ? 24 : 8;
    for (int n = 1; n <= 8; ++n) {
      SCOPED_TRACE(std::to_string(k) + " fault " + std::to_string(n));
      KernelLeakCheck leaks;
      KernelArmAllocFailure(n);
      const int32_t allocFailed = DecodeWithKernel(data, codec, 20, 20, depth).status;
      EXPECT_TRUE(allocFailed == SUCCESS || allocFailed == ERROR_NO_MEMORY) << allocFailed;
      KernelDisarmFaults();
      KernelArmShortRead(n);
      const int32_t readFailed = DecodeWithKernel(data, codec, 20, 20, depth).status;
      EXPECT_TRUE(readFailed == SUCCESS || readFailed == ERROR_FILE_READ) << readFailed;
      KernelDisarmFaults();
    }
  }
}

}  // namespace
