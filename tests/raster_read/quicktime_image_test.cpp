// QuickTime-compressed images through fltInfo and fltLoad: every codec of
// the kernel's service decodes to the lines of its pixels, ImageMagick's
// JPEG pictures to within JPEG's loss, broken images end with a clear code,
// and a kernel without the service reads the pictures as it always did.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel/kernel_image.h"
#include "raster_read/raster_read_helpers.h"
#include "support/image_encoders.h"
#include "support/quicktime_pictures.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

constexpr int kWidth = 6, kHeight = 4;

// The lines that pixels of R, G, B (, A) become: blue, green, red (, alpha).
std::vector<Bytes> LinesOf(const Pixels& pixels, int width, int height, int channels) {
  std::vector<Bytes> lines;
  for (int y = 0; y < height; ++y) {
    Bytes line;
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * channels];
      line.insert(line.end(), {p[2], p[1], p[0]});
      if (channels == 4) line.push_back(p[3]);
    }
    lines.push_back(line);
  }
  return lines;
}

QuickTimeFields Fields(uint32_t codec, Bytes data, int depth = 24) {
  QuickTimeFields f;
  f.codec = codec;
  f.width = kWidth;
  f.height = kHeight;
  f.depth = depth;
  f.data = std::move(data);
  return f;
}

TEST(QuickTimeImageTest, EveryCodecOfTheKernelDecodesToItsPixels) {
  const Pixels rgb = PatternPixels(kWidth, kHeight, 3);
  const Pixels rgba = PatternPixels(kWidth, kHeight, 4);
  Bytes raw;  // 'raw ' 32 bits: alpha, red, green, blue
  for (size_t i = 0; i < rgba.size(); i += 4) raw.insert(raw.end(), {rgba[i + 3], rgba[i], rgba[i + 1], rgba[i + 2]});
  Bytes bmp = {'B', 'M', 0,  0, 0, 0,      0, 0, 0, 0,    54,   0,    0,
               0,   40,  0,  0, 0, kWidth, 0, 0, 0, 0xFC, 0xFF, 0xFF, 0xFF,  // height -4: top row first
               1,   0,   24, 0};
  bmp.resize(54, 0);
  for (size_t i = 0; i < rgb.size(); i += 3) bmp.insert(bmp.end(), {rgb[i + 2], rgb[i + 1], rgb[i]});  // rows of 18 + 2
  for (int y = kHeight - 1; y >= 0; --y) bmp.insert(bmp.begin() + 54 + (y + 1) * kWidth * 3, {0, 0});
  struct Case {
    const char* name;
    QuickTimeFields fields;
    int bits;
    const char* compression;
    Pixels pixels;
  } cases[] = {
      {"png", Fields(KERNEL_CODEC_PNG, EncodePng(rgb, kWidth, kHeight, 3)), 24, "QuickTime PNG", rgb},
      {"png with alpha", Fields(KERNEL_CODEC_PNG, EncodePng(rgba, kWidth, kHeight, 4), 32), 32, "QuickTime PNG", rgba},
      {"tiff", Fields(KERNEL_CODEC_TIFF, EncodeTiff(rgb, kWidth, kHeight, 3, 5)), 24, "QuickTime TIFF", rgb},
      {"bmp", Fields(KERNEL_CODEC_BMP, bmp), 24, "QuickTime BMP", rgb},
      {"raw", Fields(KERNEL_CODEC_RAW, raw, 32), 32, "QuickTime raw", rgba},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    KernelLeakCheck leaks;
    const int32_t modules = WindowingLoadedModuleCount();
    // A matte and a mask region lie between the head and the description.
    c.fields.matte = Bytes(12, 0x77);
    c.fields.mask = {0, 10, 0, 0, 0, 0, 0, kHeight, 0, kWidth};
    const Bytes picture = QuickTimePicture(c.fields);
    const InfoResult info = RasterInfo(picture);
    ASSERT_EQ(info.status, SUCCESS);
    EXPECT_EQ(info.info.width, kWidth);
    EXPECT_EQ(info.info.height, kHeight);
    EXPECT_EQ(info.info.bitsPerPixel, c.bits);
    EXPECT_STREQ(info.info.compression, c.compression);
    const LoadResult load = LoadPicture(picture, info.info, {.throughFilter = true});
    ASSERT_EQ(load.status, SUCCESS);
    EXPECT_EQ(load.lines, LinesOf(c.pixels, kWidth, kHeight, c.bits / 8));
    EXPECT_EQ(load.flags, (std::vector<int32_t>{7, 3, 3, 11}));
    EXPECT_EQ(load.colorCount, 0);
    EXPECT_EQ(load.colorOrder, 1);
    EXPECT_EQ(WindowingLoadedModuleCount(), modules);
  }
}

Bytes ReadFixture(const std::string& name) {
  std::ifstream in(std::string(PICT_SOURCE_DIR) + "/tests/data/quicktime/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A binary PPM's pixels (P6, maxval 255).
Pixels PpmPixels(const Bytes& ppm, int& width, int& height) {
  std::istringstream in(std::string(ppm.begin(), ppm.end()));
  std::string magic;
  int maxval = 0;
  in >> magic >> width >> height >> maxval;
  in.get();
  const size_t at = static_cast<size_t>(in.tellg());
  return Pixels(ppm.begin() + static_cast<std::ptrdiff_t>(at), ppm.end());
}

TEST(QuickTimeImageTest, ImageMagicksJpegPicturesDecodeWithinJpegsLoss) {
  for (const char* size : {"1x1", "37x23"}) {
    SCOPED_TRACE(size);
    KernelLeakCheck leaks;
    int width = 0, height = 0;
    const Pixels source = PpmPixels(ReadFixture(std::string("qt_jpeg_") + size + ".ppm"), width, height);
    const Bytes picture = ReadFixture(std::string("qt_jpeg_") + size + ".pict");
    ASSERT_FALSE(picture.empty());
    const InfoResult info = RasterInfo(picture);
    ASSERT_EQ(info.status, SUCCESS);
    EXPECT_EQ(info.info.width, width);
    EXPECT_EQ(info.info.height, height);
    EXPECT_EQ(info.info.bitsPerPixel, 24);
    EXPECT_STREQ(info.info.compression, "QuickTime JPEG");
    const LoadResult load = LoadPicture(picture, info.info, {.throughFilter = true});
    ASSERT_EQ(load.status, SUCCESS);
    ASSERT_EQ(static_cast<int>(load.lines.size()), height);
    const std::vector<Bytes> expected = LinesOf(source, width, height, 3);
    double sum = 0;
    for (int y = 0; y < height; ++y)
      for (size_t i = 0; i < expected[y].size(); ++i) sum += std::abs(int{load.lines[y][i]} - int{expected[y][i]});
    EXPECT_LT(sum / (3.0 * width * height), 10.0);
  }
}

TEST(QuickTimeImageTest, PartialLoadsAndAStoppingHostGetTheirRows) {
  KernelLeakCheck leaks;
  const Pixels rgb = PatternPixels(kWidth, kHeight, 3);
  const Bytes picture = QuickTimePicture(Fields(KERNEL_CODEC_PNG, EncodePng(rgb, kWidth, kHeight, 3)));
  const std::vector<Bytes> lines = LinesOf(rgb, kWidth, kHeight, 3);
  const LoadResult part = LoadPicture(picture, MakeInfo(kWidth, kHeight, 24),
                                      {.partialLoad = 1, .firstLine = 1, .lineCount = 2, .throughFilter = true});
  ASSERT_EQ(part.status, SUCCESS);
  EXPECT_EQ(part.rows, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(part.lines, (std::vector<Bytes>{lines[1], lines[2]}));
  const LoadResult stopped =
      LoadPicture(picture, MakeInfo(kWidth, kHeight, 24), {.stopAtRow = 1, .stopResult = -99, .throughFilter = true});
  EXPECT_EQ(stopped.status, -99);
  EXPECT_EQ(stopped.rows, (std::vector<int32_t>{0, 1}));
  // A host that asks for 32 bits gets the lines opaque.
  const LoadResult wide = LoadPicture(picture, MakeInfo(kWidth, kHeight, 32), {.throughFilter = true});
  ASSERT_EQ(wide.status, SUCCESS);
  EXPECT_EQ(wide.lines[0][3], 0xFF);
  EXPECT_EQ(wide.lines[0][4], lines[0][3]);
}

// Images cut short, or whose description claims what the opcode does not
// hold, end fltInfo and fltLoad with a code that says so; nothing stays
// allocated or open.
TEST(QuickTimeImageTest, BrokenImagesEndWithAClearCode) {
  const Pixels rgb = PatternPixels(40, 30, 3);
  QuickTimeFields jpeg = Fields(KERNEL_CODEC_JPEG, EncodeJpeg(rgb, 40, 30, 90));
  jpeg.width = 40;
  jpeg.height = 30;
  const Bytes whole = QuickTimePicture(jpeg);
  struct Case {
    const char* name;
    Bytes picture;
    int32_t load;
  };
  std::vector<Case> cases;
  for (size_t cut : {size_t{512 + 40 + 60}, size_t{512 + 40 + 68 + 50}, whole.size() - 200, whole.size() - 3}) {
    Bytes picture(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    cases.push_back({"cut short", picture, ERROR_FILE_READ});
  }
  const auto lying = [&](const std::function<void(QuickTimeFields&)>& lie, int32_t code) {
    QuickTimeFields f = jpeg;
    lie(f);
    return Case{"lying", QuickTimePicture(f), code};
  };
  cases.push_back(lying([](QuickTimeFields& f) { f.dataSizeField = static_cast<int64_t>(f.data.size()) + 1; },
                        ERROR_INVALID_REQUEST));
  cases.push_back(lying([](QuickTimeFields& f) { f.descriptionSize = 40; }, ERROR_INVALID_REQUEST));
  cases.push_back(lying(
      [](QuickTimeFields& f) {
        f.descriptionSize = 100000;  // beyond the opcode's end
        f.opcodeLengthDelta = -100000;
      },
      ERROR_INVALID_REQUEST));
  cases.push_back(lying([](QuickTimeFields& f) { f.width = 41; }, ERROR_INVALID_REQUEST));
  cases.push_back(lying([](QuickTimeFields& f) { f.height = 0; }, ERROR_INVALID_REQUEST));
  cases.push_back(lying(
      [](QuickTimeFields& f) {
        f.matte = Bytes(4);
        f.opcodeLengthDelta = -90;
      },
      ERROR_INVALID_REQUEST));
  cases.push_back(lying([](QuickTimeFields& f) { f.data.resize(f.data.size() / 2); }, ERROR_FILE_READ));
  cases.push_back(lying([](QuickTimeFields& f) { f.data.assign(f.data.size(), 0x42); }, ERROR_FILE_READ));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.picture.size()));
    KernelLeakCheck leaks;
    const int32_t modules = WindowingLoadedModuleCount();
    const LoadResult load = LoadPicture(c.picture, MakeInfo(40, 30, 24), {.throughFilter = true});
    EXPECT_EQ(load.status, c.load);
    EXPECT_EQ(RasterInfo(c.picture).status, c.load) << "information fails as the load does";
    EXPECT_EQ(WindowingLoadedModuleCount(), modules);
  }
}

// A codec that the kernel does not decode, or a kernel without the service
// (its module not found, or without the functions), leaves the picture as it
// always read: the bit map behind the image, or ERROR_UNSUPPORTED_COMPRESSION
// from the raster load when there is none.
TEST(QuickTimeImageTest, WithoutADecoderThePictureReadsAsBefore) {
  const Pixels rgb = PatternPixels(kWidth, kHeight, 3);
  const std::vector<Bytes> behind = PatternRows(kHeight, kWidth, 3);
  const QuickTimeFields png = Fields(KERNEL_CODEC_PNG, EncodePng(rgb, kWidth, kHeight, 3));
  QuickTimeFields photoCd = png;  // Kodak Photo CD: decoded by nothing here
  photoCd.codec = KERNEL_CODEC_FOURCC('k', 'p', 'c', 'd');
  struct Kernel {
    const char* name;
    const char* redirect;  // where IMAGING_KERNEL.DLL is looked for; null: the kernel
  };
  const std::string withoutFunctions = LibraryPath("libwindowing.so");
  const Kernel kernels[] = {{"no module", "/nonexistent/libimaging_kernel.so"},
                            {"no functions", withoutFunctions.c_str()},
                            {"no decoder for the codec", nullptr}};
  for (const Kernel& kernel : kernels) {
    SCOPED_TRACE(kernel.name);
    KernelLeakCheck leaks;
    const int32_t modules = WindowingLoadedModuleCount();
    if (kernel.redirect) WindowingRedirectLibrary(KERNEL_MODULE_NAME, kernel.redirect);
    const QuickTimeFields& fields = kernel.redirect ? png : photoCd;
    const Bytes withBitMap = QuickTimePicture(fields, behind);
    const InfoResult info = RasterInfo(withBitMap);
    EXPECT_EQ(info.status, SUCCESS);
    EXPECT_EQ(info.info.bitsPerPixel, 8);
    const LoadResult load = LoadPicture(withBitMap, info.info, {.throughFilter = true});
    EXPECT_EQ(load.status, SUCCESS);
    EXPECT_EQ(load.lines, behind);
    EXPECT_EQ(LoadPicture(QuickTimePicture(fields), MakeInfo(kWidth, kHeight, 24)).status,
              ERROR_UNSUPPORTED_COMPRESSION);
    WindowingRedirectLibrary(KERNEL_MODULE_NAME, nullptr);
    EXPECT_EQ(WindowingLoadedModuleCount(), modules);
  }
  // With the service the same picture is its image, not the bit map behind.
  const LoadResult decoded =
      LoadPicture(QuickTimePicture(png, behind), MakeInfo(kWidth, kHeight, 24), {.throughFilter = true});
  ASSERT_EQ(decoded.status, SUCCESS);
  EXPECT_EQ(decoded.lines, LinesOf(rgb, kWidth, kHeight, 3));
}

}  // namespace
}  // namespace pict_test
