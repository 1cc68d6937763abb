// QuickTime's codecs through FFmpeg's libavcodec: for each, the first frame
// of a movie that FFmpeg encoded (tests/data/codecs, made by
// make_fixtures.py: the movie's own image description and first sample) is
// put into a CompressedQuickTime opcode, converted by pict, and compared
// with the frame as FFmpeg decodes it from the movie.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli_helpers.h"
#include "support/picture_builder.h"
#include "support/quicktime_pictures.h"

namespace pict_test {
namespace {

std::string FixturePath(const std::string& name) { return std::string(PICT_SOURCE_DIR) + "/tests/data/codecs/" + name; }

uint32_t U32At(const Bytes& bytes, size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// The 'idsc' and 'idat' atoms of a QuickTime image file.
bool SplitQuickTimeImage(const Bytes& file, Bytes* description, Bytes* data) {
  size_t at = 0;
  while (at + 8 <= file.size()) {
    const uint32_t size = U32At(file, at);
    const uint32_t type = U32At(file, at + 4);
    if (size < 8 || size > file.size() - at) return false;
    const Bytes body(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                     file.begin() + static_cast<std::ptrdiff_t>(at + size));
    if (type == 0x69647363) *description = body;  // 'idsc'
    if (type == 0x69646174) *data = body;         // 'idat'
    at += size;
  }
  return !description->empty() && !data->empty();
}

// A picture of the fixture's frame: its description and data in a
// CompressedQuickTime opcode over the whole frame.
Bytes PictureOfFixture(const std::string& name, int* width, int* height) {
  Bytes description, data;
  if (!SplitQuickTimeImage(ReadFileBytes(FixturePath(name + ".qtif")), &description, &data)) return {};
  QuickTimeFields fields;
  fields.codec = U32At(description, 4);
  fields.width = description[32] << 8 | description[33];
  fields.height = description[34] << 8 | description[35];
  fields.description = description;
  fields.data = data;
  *width = fields.width;
  *height = fields.height;
  return QuickTimePicture(fields);
}

double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int{a[i]} - int{b[i]});
  return a.empty() ? 0 : sum / static_cast<double>(a.size());
}

class FfmpegCodec : public testing::TestWithParam<const char*> {};

TEST_P(FfmpegCodec, ConvertsToThePixelsFfmpegDecodes) {
  const std::string name = GetParam();
  int width = 0, height = 0;
  const Bytes picture = PictureOfFixture(name, &width, &height);
  ASSERT_FALSE(picture.empty()) << name;
  const std::string in = WriteTempFile(name + ".pict", picture);
  const std::string out = TempDir() + "/" + name + ".ppm";
  const RunResult run = RunPict({"convert", in, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  NetpbmImage converted;
  ASSERT_TRUE(ReadNetpbm(out, &converted));
  RgbImage expected;
  ASSERT_TRUE(ReadPngRgb(FixturePath(name + ".png"), &expected));
  ASSERT_EQ(converted.width, expected.width);
  ASSERT_EQ(converted.height, expected.height);
  ASSERT_EQ(converted.width, width);
  EXPECT_LT(MeanDifference(converted.samples, expected.rgb), 3.0) << name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FfmpegCodec,
                         testing::Values("cinepak", "rpza", "rle24", "rle16", "rle32", "rle_grey8", "smc", "svq1",
                                         "h261", "h263", "dv_ntsc", "dv_pal", "yuvs", "jpeg2000", "targa", "sgi",
                                         "gif"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// For the length of a scope, the kernels of the pict runs it starts open
// no libavcodec: a machine without it.
class WithoutLibavcodec {
 public:
  WithoutLibavcodec() { setenv("PICT_LIBAVCODEC", "/nonexistent/libavcodec.so.59", 1); }
  ~WithoutLibavcodec() { unsetenv("PICT_LIBAVCODEC"); }
};

// The Cinepak fixture with the plain bit map that writers leave behind it
// for readers without QuickTime: grey levels by row.
Bytes CinepakWithStandIn(std::vector<Bytes>* standIn) {
  Bytes description, data;
  if (!SplitQuickTimeImage(ReadFileBytes(FixturePath("cinepak.qtif")), &description, &data)) return {};
  QuickTimeFields fields;
  fields.codec = U32At(description, 4);
  fields.width = 64;
  fields.height = 48;
  fields.description = description;
  fields.data = data;
  for (int y = 0; y < fields.height; ++y) standIn->push_back(Bytes(64, static_cast<uint8_t>(4 * y)));
  return QuickTimePicture(fields, *standIn);
}

TEST(FfmpegCodecs, WithoutLibavcodecOtherImagesStillDecode) {
  WithoutLibavcodec without;
  const std::string in = std::string(PICT_SOURCE_DIR) + "/tests/data/quicktime/qt_jpeg_37x23.pict";
  const std::string out = TempDir() + "/jpeg.ppm";
  const RunResult run = RunPict({"convert", in, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  NetpbmImage converted, source;
  ASSERT_TRUE(ReadNetpbm(out, &converted));
  ASSERT_TRUE(ReadNetpbm(std::string(PICT_SOURCE_DIR) + "/tests/data/quicktime/qt_jpeg_37x23.ppm", &source));
  ASSERT_EQ(converted.samples.size(), source.samples.size());
  EXPECT_LT(MeanDifference(converted.samples, source.samples), 10.0);
}

// An image that cannot be decoded: the stand-in is the picture, pict says
// which image and why and exits 3; info lists the image either way.
TEST(FfmpegCodecs, AnImageThatCannotBeDecodedIsReported) {
  std::vector<Bytes> standIn;
  const std::string in = WriteTempFile("cinepak-stand-in.pict", CinepakWithStandIn(&standIn));
  const std::string out = TempDir() + "/stand-in.ppm";
  {
    WithoutLibavcodec without;
    const RunResult run = RunPict({"convert", in, out});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("QuickTime image at byte"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Cinepak ('cvid') of 64 x 48, could not be decoded: FFmpeg's libavcodec is not installed"),
              std::string::npos)
        << run.err;
    NetpbmImage converted;
    ASSERT_TRUE(ReadNetpbm(out, &converted));
    ASSERT_EQ(converted.height, 48);
    for (int y = 0; y < 48; ++y) EXPECT_EQ(converted.Pixel(10, y), Bytes(3, static_cast<uint8_t>(4 * y))) << y;

    const RunResult info = RunPict({"info", in});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_NE(info.out.find("holds:       a bit map; a QuickTime image: Cinepak ('cvid') of 64 x 48 (not decoded: "),
              std::string::npos)
        << info.out;
    const RunResult json = RunPict({"info", "--json", in});
    EXPECT_NE(json.out.find("\"holds\": {\"content\": \"bitmap\", \"quicktime\": [{\"codec\": \"Cinepak\", "
                            "\"type\": \"cvid\", \"width\": 64, \"height\": 48"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"decoded\": false, \"reason\": \"FFmpeg's libavcodec is not installed"),
              std::string::npos)
        << json.out;
  }
  // With libavcodec the same picture is its image.
  const RunResult run = RunPict({"convert", in, out});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const RunResult json = RunPict({"info", "--json", in});
  EXPECT_NE(json.out.find("\"holds\": {\"content\": \"quicktime\", \"codec\": \"Cinepak\", \"quicktime\": "
                          "[{\"codec\": \"Cinepak\", \"type\": \"cvid\""),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"decoded\": true"), std::string::npos) << json.out;
}

}  // namespace
}  // namespace pict_test
