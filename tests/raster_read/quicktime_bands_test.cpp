// Large QuickTime images stored in bands: one CompressedQuickTime image after
// another down the picture, each followed by the plain bit map that readers
// without QuickTime draw. They read as one image.
#include <gtest/gtest.h>

#include "platform/kernel/kernel_image.h"
#include "raster_read/raster_read_helpers.h"
#include "support/image_encoders.h"
#include "support/quicktime_pictures.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

constexpr int kWidth = 6, kBand = 2;

// The lines of pixels of R, G, B: blue, green, red.
std::vector<Bytes> Lines(const Pixels& rgb, int height) {
  std::vector<Bytes> lines;
  for (int y = 0; y < height; ++y) {
    Bytes line;
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
      line.insert(line.end(), {p[2], p[1], p[0]});
    }
    lines.push_back(line);
  }
  return lines;
}

// Bands of kBand rows of `rgb`, each a PNG that its matrix moves down to its
// place, with an 8-bit stand-in on that place behind it; `codecs` gives each
// band's codec.
Bytes BandedPicture(const Pixels& rgb, const std::vector<uint32_t>& codecs) {
  const int height = kBand * static_cast<int>(codecs.size());
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, height, kWidth);
  for (size_t i = 0; i < codecs.size(); ++i) {
    const Pixels band(rgb.begin() + static_cast<std::ptrdiff_t>(i * kBand * kWidth * 3),
                      rgb.begin() + static_cast<std::ptrdiff_t>((i + 1) * kBand * kWidth * 3));
    QuickTimeFields f;
    f.codec = codecs[i];
    f.width = kWidth;
    f.height = kBand;
    f.data = EncodePng(band, kWidth, kBand, 3);
    f.matrix[7] = Fixed(static_cast<double>(i) * kBand);  // ty
    AppendCompressedQuickTime(b, f);
    PictureBuilder::PixMap standIn = IndexedPixMap(kWidth, kBand, 8);
    standIn.dstTop = static_cast<int>(i) * kBand;
    standIn.dstLeft = 0;
    standIn.dstBottom = static_cast<int>(i + 1) * kBand;
    standIn.dstRight = kWidth;
    b.PixMapRecord(0x98, standIn).PackedRows(PatternRows(kBand, kWidth, 9), false);
  }
  b.EndPic();
  return b.bytes();
}

TEST(QuickTimeBandsTest, BandsReadAsOneImage) {
  KernelLeakCheck leaks;
  const Pixels rgb = PatternPixels(kWidth, 3 * kBand, 3);
  const Bytes picture = BandedPicture(rgb, {KERNEL_CODEC_PNG, KERNEL_CODEC_PNG, KERNEL_CODEC_PNG});
  const InfoResult info = RasterInfo(picture);
  ASSERT_EQ(info.status, SUCCESS);
  EXPECT_EQ(info.info.width, kWidth);
  EXPECT_EQ(info.info.height, 3 * kBand);
  const LoadResult load = LoadPicture(picture, info.info, {.throughFilter = true});
  ASSERT_EQ(load.status, SUCCESS);
  EXPECT_EQ(load.lines, Lines(rgb, 3 * kBand));
  EXPECT_EQ(load.flags.back(), 11);
  // Rows of the second and third bands alone.
  const LoadResult part =
      LoadPicture(picture, info.info, {.partialLoad = 1, .firstLine = 3, .lineCount = 2, .throughFilter = true});
  ASSERT_EQ(part.status, SUCCESS);
  EXPECT_EQ(part.rows, (std::vector<int32_t>{3, 4}));
  const std::vector<Bytes> all = Lines(rgb, 3 * kBand);
  EXPECT_EQ(part.lines, (std::vector<Bytes>{all[3], all[4]}));
}

// A band that the kernel cannot decode ends the image there: fltInfo counts
// the rows up to it, and the load delivers them.
TEST(QuickTimeBandsTest, ABandWithoutADecoderEndsTheImage) {
  KernelLeakCheck leaks;
  const Pixels rgb = PatternPixels(kWidth, 2 * kBand, 3);
  const Bytes picture = BandedPicture(rgb, {KERNEL_CODEC_PNG, KERNEL_CODEC_FOURCC('k', 'p', 'c', 'd')});
  const InfoResult info = RasterInfo(picture);
  ASSERT_EQ(info.status, SUCCESS);
  EXPECT_EQ(info.info.height, 2 * kBand);  // the second band's description is read, not decoded
  const LoadResult load = LoadPicture(picture, info.info, {.throughFilter = true});
  ASSERT_EQ(load.status, SUCCESS);
  const std::vector<Bytes> all = Lines(rgb, 2 * kBand);
  EXPECT_EQ(load.lines, (std::vector<Bytes>{all[0], all[1]}));
}

}  // namespace
}  // namespace pict_test
