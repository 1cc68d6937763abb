// The kernel opens its codec libraries (libjpeg, libpng, libtiff) when an
// image first needs one. Here libtiff is missing: a library of its file name
// without its functions stands first on the library path (it says on
// standard error when it is loaded). pict starts without opening it, reads
// every other picture and image, and reads a TIFF image as one of a codec
// that the kernel does not decode.
#include <gtest/gtest.h>
#include <tiff.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "cli/cli_helpers.h"
#include "support/image_encoders.h"
#include "support/picture_builder.h"
#include "support/quicktime_pictures.h"

namespace pict_test {
namespace {

constexpr char kDecoyLoaded[] = "decoy codec library loaded";

// LD_LIBRARY_PATH for the programs that the test runs, restored after.
class LibraryPath {
 public:
  explicit LibraryPath(const std::string& folder) {
    if (const char* old = std::getenv("LD_LIBRARY_PATH")) old_ = old, hadOld_ = true;
    setenv("LD_LIBRARY_PATH", folder.c_str(), 1);
  }
  LibraryPath(const LibraryPath&) = delete;
  LibraryPath& operator=(const LibraryPath&) = delete;
  ~LibraryPath() { hadOld_ ? setenv("LD_LIBRARY_PATH", old_.c_str(), 1) : unsetenv("LD_LIBRARY_PATH"); }

 private:
  std::string old_;
  bool hadOld_ = false;
};

QuickTimeFields ImageFields(uint32_t codec, Bytes data) {
  QuickTimeFields fields;
  fields.codec = codec;
  fields.width = 6;
  fields.height = 4;
  fields.data = std::move(data);
  return fields;
}

std::string WritePicture(const std::string& name, const Bytes& bytes) { return WriteTempFile(name, bytes); }

TEST(CodecLibrariesTest, WithoutLibtiffEveryOtherImageReads) {
  const Pixels rgb = PatternPixels(6, 4, 3);
  const std::string jpeg =
      WritePicture("jpeg.pict", QuickTimePicture(ImageFields(0x6A706567, EncodeJpeg(rgb, 6, 4, 90))));  // 'jpeg'
  const std::string png =
      WritePicture("png.pict", QuickTimePicture(ImageFields(0x706E6720, EncodePng(rgb, 6, 4, 3))));  // 'png '
  const Bytes tiffPicture =
      QuickTimePicture(ImageFields(0x74696666, EncodeTiff(rgb, 6, 4, 3, COMPRESSION_NONE)));  // 'tiff'
  const std::string tiff = WritePicture("tiff.pict", tiffPicture);
  PictureBuilder plain;
  PictureBuilder::PixMap pm;
  pm.rowBytes = 4, pm.bottom = 2, pm.right = 4, pm.palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  plain.Preamble().HeaderV2(0, 0, 2, 4).PixMapRecord(0x90, pm).PlainRows({{0, 1, 2, 3}, {3, 2, 1, 0}}).EndPic();
  const std::string raster = WritePicture("raster.pict", plain.bytes());
  QuickTimeFields unknown = ImageFields(0x63766964, EncodeTiff(rgb, 6, 4, 3, COMPRESSION_NONE));  // 'cvid'
  const std::string cinepak = WritePicture("cvid.pict", QuickTimePicture(unknown));
  const std::string out = TempDir() + "/out.ppm";
  // A picture whose image is not decoded is drawn with its stand-in and is
  // partial (exit 3).
  auto convert = [&](const std::string& picture, int exitCode = 0) {
    const RunResult run = RunPict({"convert", picture, out});
    EXPECT_EQ(run.exitCode, exitCode) << picture << ": " << run.err;
    return std::make_pair(run, ReadFileBytes(out));
  };

  // With the system's libraries every image decodes: the PNG's pixels are
  // the image's, and no image reads as one of a codec that the kernel does
  // not decode.
  std::map<std::string, Bytes> decoded;
  for (const std::string& picture : {jpeg, png, raster, tiff}) decoded[picture] = convert(picture).second;
  decoded[cinepak] = convert(cinepak, 3).second;
  convert(png);
  NetpbmImage image;
  ASSERT_TRUE(ReadNetpbm(out, &image));
  EXPECT_EQ(image.samples, rgb);
  for (const std::string& picture : {jpeg, png, tiff}) EXPECT_NE(decoded[picture], decoded[cinepak]) << picture;

  const LibraryPath withoutTiff(PICT_BUILD_DIR "/test-libs/without-tiff");
  // Starting, and pictures without a TIFF image, leave libtiff unopened and
  // read as before.
  const RunResult info = RunPict({"info", raster, jpeg, png});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_EQ(info.err.find(kDecoyLoaded), std::string::npos) << info.err;
  for (const std::string& picture : {jpeg, png, raster}) {
    const auto [run, bytes] = convert(picture);
    EXPECT_EQ(run.err.find(kDecoyLoaded), std::string::npos) << picture << ": " << run.err;
    EXPECT_EQ(bytes, decoded[picture]) << picture;
  }
  // The TIFF image opens the library, finds it without its functions, and is
  // then a codec that the kernel does not decode.
  const auto [run, bytes] = convert(tiff, 3);
  EXPECT_NE(run.err.find(kDecoyLoaded), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("could not be decoded"), std::string::npos) << run.err;
  EXPECT_EQ(bytes, decoded[cinepak]);
}

}  // namespace
}  // namespace pict_test
