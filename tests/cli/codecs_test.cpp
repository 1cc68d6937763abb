// QuickTime's codecs through FFmpeg's libavcodec: for each, the first frame
// of a movie that FFmpeg encoded (tests/data/codecs, made by
// make_fixtures.py: the movie's own image description and first sample) is
// put into a CompressedQuickTime opcode, converted by pict, and compared
// with the frame as FFmpeg decodes it from the movie.
#include <gtest/gtest.h>

#include <algorithm>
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

// The fields of a QuickTime image from its description (codec, size) and
// data.
QuickTimeFields FieldsOf(const Bytes& description, const Bytes& data) {
  QuickTimeFields fields;
  fields.codec = U32At(description, 4);
  fields.width = description[32] << 8 | description[33];
  fields.height = description[34] << 8 | description[35];
  fields.description = description;
  fields.data = data;
  return fields;
}

// A picture of the fixture's frame: its description and data in a
// CompressedQuickTime opcode over the whole frame.
Bytes PictureOfFixture(const std::string& name, int* width, int* height) {
  Bytes description, data;
  if (!SplitQuickTimeImage(ReadFileBytes(FixturePath(name + ".qtif")), &description, &data)) return {};
  const QuickTimeFields fields = FieldsOf(description, data);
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

// Converts a picture of one QuickTime image to RGB through pict.
bool ConvertQuickTime(const std::string& name, const Bytes& description, const Bytes& data, NetpbmImage* image) {
  const std::string in = WriteTempFile(name + ".pict", QuickTimePicture(FieldsOf(description, data)));
  const std::string out = TempDir() + "/" + name + ".ppm";
  const RunResult run = RunPict({"convert", in, out});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return run.exitCode == 0 && ReadNetpbm(out, image);
}

void PutU16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// A description of 86 bytes, and the colour table behind it when given
// (clutID 0), as QuickTime writes them.
Bytes Description(const char* codec, int width, int height, int depth, const std::vector<uint32_t>& table = {}) {
  Bytes d(4, 0);  // the size, set at the end
  for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(codec[i]));
  d.insert(d.end(), 8, 0);
  d.insert(d.end(), 16, 0);  // version, revision, vendor, qualities
  PutU16(d, static_cast<uint32_t>(width)), PutU16(d, static_cast<uint32_t>(height));
  d.insert(d.end(), {0, 0x48, 0, 0, 0, 0x48, 0, 0, 0, 0, 0, 0, 0, 1});
  d.insert(d.end(), 32, 0);
  PutU16(d, static_cast<uint32_t>(depth)), PutU16(d, table.empty() ? 0xFFFF : 0);
  if (!table.empty()) {
    d.insert(d.end(), {0, 0, 0, 0, 0, 0});
    PutU16(d, static_cast<uint32_t>(table.size() - 1));
    for (size_t i = 0; i < table.size(); ++i) {
      PutU16(d, static_cast<uint32_t>(i));
      for (int shift : {16, 8, 0}) PutU16(d, ((table[i] >> shift) & 0xFF) * 0x101);
    }
  }
  const uint32_t size = static_cast<uint32_t>(d.size());
  for (int i = 0; i < 4; ++i) d[i] = static_cast<uint8_t>(size >> (24 - 8 * i));
  return d;
}

// Planar RGB ('8BPS'): a table of each plane's packed row lengths, then the
// rows plane by plane, packed as literals.
Bytes EightBps(const std::vector<Bytes>& planes, int width, int height) {
  Bytes lengths, rows;
  for (const Bytes& plane : planes) {
    for (int y = 0; y < height; ++y) {
      size_t length = 0;
      for (int x = 0; x < width; x += 128) {
        const int count = std::min(128, width - x);
        rows.push_back(static_cast<uint8_t>(count - 1));
        rows.insert(rows.end(), plane.begin() + y * width + x, plane.begin() + y * width + x + count);
        length += static_cast<size_t>(count) + 1;
      }
      PutU16(lengths, static_cast<uint32_t>(length));
    }
  }
  lengths.insert(lengths.end(), rows.begin(), rows.end());
  return lengths;
}

// Codecs that FFmpeg decodes but does not encode, from frames made here:
// the pixels they were made of.
TEST(FfmpegCodecs, PlanarRgbDecodesExactly) {
  constexpr int kWidth = 150, kHeight = 7;  // rows longer than one literal
  std::vector<Bytes> planes(3, Bytes(kWidth * kHeight));
  for (int i = 0; i < kWidth * kHeight; ++i)
    for (int c = 0; c < 3; ++c) planes[c][i] = static_cast<uint8_t>(i * (c + 3) + c * 50);
  NetpbmImage image;
  ASSERT_TRUE(
      ConvertQuickTime("8bps24", Description("8BPS", kWidth, kHeight, 24), EightBps(planes, kWidth, kHeight), &image));
  Bytes expected;
  for (int i = 0; i < kWidth * kHeight; ++i)
    for (int c = 0; c < 3; ++c) expected.push_back(planes[c][i]);
  EXPECT_EQ(image.samples, expected);

  // 8 bits through the colour table in the description.
  std::vector<uint32_t> table;
  for (uint32_t i = 0; i < 256; ++i) table.push_back((255 - i) << 16 | (i / 2) << 8 | ((i * 7) & 0xFF));
  ASSERT_TRUE(ConvertQuickTime("8bps8", Description("8BPS", kWidth, kHeight, 8, table),
                               EightBps({planes[0]}, kWidth, kHeight), &image));
  expected.clear();
  for (uint8_t index : planes[0])
    for (int shift : {16, 8, 0}) expected.push_back(static_cast<uint8_t>(table[index] >> shift));
  EXPECT_EQ(image.samples, expected);
}

// Animation ('rle ') at 2, 4 and 8 bits: the chunk's size and a header of
// 0 (every line), then each line as a skip byte of 1 and literals of up to
// 127 groups of four bytes, ended by -1.
Bytes QuickTimeRle(const Bytes& indices, int width, int height, int bits) {
  const int perByte = 8 / bits;
  Bytes out = {0, 0, 0, 0, 0, 0};
  for (int y = 0; y < height; ++y) {
    Bytes packed;
    for (int x = 0; x < width; x += perByte) {
      uint8_t byte = 0;
      for (int i = 0; i < perByte; ++i) byte = static_cast<uint8_t>(byte << bits | indices[y * width + x + i]);
      packed.push_back(byte);
    }
    out.push_back(1);
    for (size_t at = 0; at < packed.size(); at += 4 * 127) {
      const size_t groups = std::min<size_t>(127, (packed.size() - at) / 4);
      out.push_back(static_cast<uint8_t>(groups));
      out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                 packed.begin() + static_cast<std::ptrdiff_t>(at + 4 * groups));
    }
    out.push_back(0xFF);
  }
  const uint32_t size = static_cast<uint32_t>(out.size());
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(size >> (24 - 8 * i));
  return out;
}

TEST(FfmpegCodecs, AnimationAtEveryIndexedDepthDecodesExactly) {
  constexpr int kWidth = 64, kHeight = 5;
  for (int bits : {2, 4, 8}) {
    SCOPED_TRACE(bits);
    const int colours = 1 << bits;
    Bytes indices;
    for (int i = 0; i < kWidth * kHeight; ++i) indices.push_back(static_cast<uint8_t>((i * 7 + i / kWidth) % colours));
    std::vector<uint32_t> table;
    for (int i = 0; i < colours; ++i)
      table.push_back(static_cast<uint32_t>((i * 97) & 0xFF) << 16 | (255 - i) << 8 | 40);
    NetpbmImage image;
    ASSERT_TRUE(ConvertQuickTime("rle" + std::to_string(bits), Description("rle ", kWidth, kHeight, bits, table),
                                 QuickTimeRle(indices, kWidth, kHeight, bits), &image));
    Bytes expected;
    for (uint8_t index : indices)
      for (int shift : {16, 8, 0}) expected.push_back(static_cast<uint8_t>(table[index] >> shift));
    EXPECT_EQ(image.samples, expected);
  }
  // 1 bit: each line starts with a skip byte of 0x80 and a count of 16-pixel
  // pairs of bytes; a code of 0 ends the frame. Set bits are black.
  Bytes oneBit = {0, 0, 0, 0, 0, 0};
  const std::vector<Bytes> rows = {{0xF0, 0x0F, 0xAA, 0x55}, {0x81, 0x42, 0x24, 0x18}};
  for (const Bytes& row : rows) {
    oneBit.insert(oneBit.end(), {0x80, 2});
    oneBit.insert(oneBit.end(), row.begin(), row.end());
  }
  oneBit.insert(oneBit.end(), {0, 0});
  oneBit[3] = static_cast<uint8_t>(oneBit.size());
  NetpbmImage image;
  ASSERT_TRUE(ConvertQuickTime("rle1", Description("rle ", 32, 2, 1), oneBit, &image));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 32; ++x)
      EXPECT_EQ(image.Pixel(x, y), Bytes(3, (rows[y][x / 8] >> (7 - x % 8)) & 1 ? 0 : 255)) << x << ", " << y;

  // clutID -1: the system's tables (16 colours: 3 is red; 256: 35 red, 215
  // the ramp's first red, 255 black).
  struct Known {
    int bits;
    uint8_t index;
    Bytes rgb;
  };
  for (const Known& known : {Known{4, 3, {0xDD, 0x08, 0x06}}, Known{4, 15, {0, 0, 0}}, Known{8, 35, {255, 0, 0}},
                             Known{8, 215, {0xEE, 0, 0}}, Known{8, 255, {0, 0, 0}}}) {
    SCOPED_TRACE(std::to_string(known.bits) + " " + std::to_string(known.index));
    NetpbmImage image;
    ASSERT_TRUE(ConvertQuickTime("rle-system", Description("rle ", kWidth, 1, known.bits),
                                 QuickTimeRle(Bytes(kWidth, known.index), kWidth, 1, known.bits), &image));
    EXPECT_EQ(image.Pixel(5, 0), known.rgb);
  }
}

// Component Video ('yuv2') is 'yuvs' with signed chroma: the yuvs frame with
// its chroma's top bits flipped decodes to what FFmpeg made of the movie.
TEST(FfmpegCodecs, ComponentVideoIsSignedChroma) {
  Bytes description, data;
  ASSERT_TRUE(SplitQuickTimeImage(ReadFileBytes(FixturePath("yuvs.qtif")), &description, &data));
  const char yuv2[] = "yuv2";
  std::copy(yuv2, yuv2 + 4, description.begin() + 4);
  for (size_t i = 1; i < data.size(); i += 2) data[i] ^= 0x80;  // Y U Y V: chroma at odd bytes
  NetpbmImage image;
  ASSERT_TRUE(ConvertQuickTime("yuv2", description, data, &image));
  RgbImage expected;
  ASSERT_TRUE(ReadPngRgb(FixturePath("yuvs.png"), &expected));
  ASSERT_EQ(image.samples.size(), expected.rgb.size());
  EXPECT_LT(MeanDifference(image.samples, expected.rgb), 3.0);
}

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
