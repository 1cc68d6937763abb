// TIFF output of `pict convert`, read back with libtiff: palette TIFFs for
// indexed pictures, RGB for 16 and 24 bits, RGBA with an extra sample when
// alpha is kept, Deflate or LZW, the resolution tags, strips of rows.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli_helpers.h"
#include "support/picture_builder.h"

namespace pict_test {
namespace {

using Pixel = std::vector<uint8_t>;

// ReadTiff copies everything the tests check into this struct, so it stays usable after the
// libtiff handle is closed. ReadTiff appends to `rows` and does not clear it, which is why each
// read in the tests gets a fresh TiffImage.
struct TiffImage {
  uint32_t width = 0, height = 0, rowsPerStrip = 0, strips = 0;
  uint16_t bits = 0, samples = 0, photometric = 0, compression = 0, resolutionUnit = 0;
  float xResolution = 0, yResolution = 0;
  std::vector<uint16_t> extraSamples;
  // One 16-bit entry per index in each channel; the three stay empty unless the photometric tag
  // says palette.
  std::vector<uint16_t> red, green, blue;  // the colour map
  // Decoded scanlines, top row first, still packed as the depth packs them: 16 pixels of 1 bit are
  // 2 bytes.
  std::vector<std::vector<uint8_t>> rows;
};

// Returns false when the file does not open or a scanline does not decode. A missing tag is no
// failure: its field keeps the zero it started with, or gets libtiff's default where the Defaulted
// call is used.
bool ReadTiff(const std::string& path, TiffImage* image) {
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (!tiff) return false;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &image->width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &image->height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &image->bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &image->samples);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &image->photometric);
  TIFFGetField(tiff, TIFFTAG_COMPRESSION, &image->compression);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &image->rowsPerStrip);
  image->strips = TIFFNumberOfStrips(tiff);
  TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &image->xResolution);
  TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &image->yResolution);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &image->resolutionUnit);
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  // The array belongs to the TIFF handle, so it is copied before TIFFClose; the colour map below
  // is copied for the same reason.
  if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra))
    image->extraSamples.assign(extra, extra + extraCount);
  if (image->photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_COLORMAP, &r, &g, &b)) {
      // The tag carries no count of its own: the length follows from the depth, 256 entries for 8
      // bits and 2 for 1 bit, so `bits` has to be read first.
      const size_t entries = size_t{1} << image->bits;
      image->red.assign(r, r + entries);
      image->green.assign(g, g + entries);
      image->blue.assign(b, b + entries);
    }
  }
  const tmsize_t rowBytes = TIFFScanlineSize(tiff);
  for (uint32_t y = 0; y < image->height; ++y) {
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    // Rows are read in order from the top because libtiff cannot jump freely between the rows of a
    // compressed strip. The last argument is the sample plane, which matters only when the
    // channels are stored separately.
    if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) {
      TIFFClose(tiff);
      return false;
    }
    image->rows.push_back(std::move(row));
  }
  TIFFClose(tiff);
  return true;
}

std::string WriteFile(const std::string& name, const Bytes& bytes) { return WriteTempFile(name, bytes); }

// An indexed picture of `bits` with the given palette and rows of indices
// (packed as the depth packs them), at `dpi`.
Bytes IndexedPicture(int bits, int width, const std::vector<uint32_t>& palette, const std::vector<Bytes>& rows,
                     uint32_t dpi = 72) {
  PictureBuilder b;
  const int height = static_cast<int>(rows.size());
  // Resolutions are 16.16 fixed point: 300 dpi is 300 << 16, or 0x012C0000. The pixel map below
  // gets the same value as the header.
  b.Preamble().HeaderV2Extended(0, 0, height, width, dpi << 16, dpi << 16, 0, 0, height, width);
  PictureBuilder::PixMap pm;
  // The first row sets the row size for all, so `rows` must not be empty and its rows must be
  // equally long.
  pm.rowBytes = static_cast<int>(rows[0].size());
  pm.bottom = height;
  pm.right = width;
  pm.pixelSize = bits;
  pm.cmpSize = bits;
  pm.palette = palette;
  pm.hRes = pm.vRes = dpi << 16;
  // PICT stores rows of fewer than 8 bytes unpacked. The 16-pixel 1-bit picture has 2-byte rows
  // and goes this way; the 12-pixel 8-bit one is packed, with two-byte counts only above 250
  // bytes.
  if (pm.rowBytes < 8) {
    b.PixMapRecord(0x90, pm).PlainRows(rows);
  } else {
    b.PixMapRecord(0x98, pm).PackedRows(rows, pm.rowBytes > 250);
  }
  return b.EndPic().bytes();
}

TEST(CliTiffTest, IndexedPicturesArePaletteTiffsWithTheirResolution) {
  // 8 bits: indices 0..3 of four colours, 300 dpi, 12 pixels wide.
  const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0x336699};
  const Bytes row = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 3, 3};
  const std::string picture = WriteFile("eight.pict", IndexedPicture(8, 12, colours, {row, row}, 300));
  const std::string out = TempDir() + "/eight.tif";
  RunResult run = RunPict({"convert", picture, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  TiffImage image;
  ASSERT_TRUE(ReadTiff(out, &image));
  EXPECT_EQ(image.photometric, PHOTOMETRIC_PALETTE);
  EXPECT_EQ(image.bits, 8);
  EXPECT_EQ(image.samples, 1);
  EXPECT_EQ(image.compression, COMPRESSION_ADOBE_DEFLATE);
  EXPECT_EQ(image.resolutionUnit, RESUNIT_INCH);
  EXPECT_FLOAT_EQ(image.xResolution, 300);
  EXPECT_FLOAT_EQ(image.yResolution, 300);
  ASSERT_EQ(image.rows.size(), 2u);
  // The samples are the picture's own indices, so the palette must keep its order too.
  EXPECT_EQ(Bytes(image.rows[1].begin(), image.rows[1].end()), row);
  ASSERT_GE(image.red.size(), 4u);
  EXPECT_EQ(image.red[0], 0xFFFF);
  EXPECT_EQ(image.green[1], 0xFFFF);
  EXPECT_EQ(image.blue[2], 0xFFFF);
  // A colour map entry is the 8-bit value repeated in both bytes: 0x33 becomes 0x3333.
  EXPECT_EQ(image.red[3], 0x3333);
  EXPECT_EQ(image.green[3], 0x6666);
  EXPECT_EQ(image.blue[3], 0x9999);

  // 1 bit, LZW: two colours, bits packed most significant first.
  const std::string one = WriteFile("one.pict", IndexedPicture(1, 16, {0xFFFFFF, 0x000000}, {{0xA5, 0x0F}}));
  const std::string oneOut = TempDir() + "/one.tiff";
  run = RunPict({"convert", one, oneOut, "--tiff-compression", "lzw"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  TiffImage bitmap;
  ASSERT_TRUE(ReadTiff(oneOut, &bitmap));
  EXPECT_EQ(bitmap.photometric, PHOTOMETRIC_PALETTE);
  EXPECT_EQ(bitmap.bits, 1);
  EXPECT_EQ(bitmap.compression, COMPRESSION_LZW);
  EXPECT_EQ(bitmap.rows[0], (std::vector<uint8_t>{0xA5, 0x0F}));
  EXPECT_EQ(bitmap.red, (std::vector<uint16_t>{0xFFFF, 0}));

  run = RunPict({"convert", one, oneOut, "--tiff-compression", "jpeg"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("--tiff-compression wants deflate or lzw"), std::string::npos) << run.err;
}

TEST(CliTiffTest, DirectPicturesAreRgbAndAlphaAnExtraSample) {
  // 16 bits, x-r-g-b 1-5-5-5: widened to 8 bits a channel.
  const Bytes sixteen = {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0x42, 0x10};
  const std::string picture = WriteFile("sixteen.pict", DirectPicture(4, 1, 3, 5, {sixteen}));
  const std::string out = TempDir() + "/sixteen.tif";
  RunResult run = RunPict({"convert", picture, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  TiffImage image;
  ASSERT_TRUE(ReadTiff(out, &image));
  EXPECT_EQ(image.photometric, PHOTOMETRIC_RGB);
  EXPECT_EQ(image.samples, 3);
  EXPECT_EQ(image.bits, 8);
  EXPECT_TRUE(image.extraSamples.empty());
  // The last pixel, 0x4210, is 16 in each 5-bit channel, and 16 of 31 widens to 132 of 255.
  EXPECT_EQ(image.rows[0], (std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 132, 132, 132}));

  // 32 bits with alpha used, kept: RGBA, the alpha unassociated (opaque RGB
  // unless it is kept, as QuickDraw drew it).
  const std::string argb = WriteFile("argb.pict", DirectPicture(2, 1, 4, 8, {{255, 128, 1, 2, 3, 4, 5, 6}}));
  const std::string argbOut = TempDir() + "/argb.tif";
  run = RunPict({"convert", argb, argbOut});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  TiffImage opaque;
  ASSERT_TRUE(ReadTiff(argbOut, &opaque));
  EXPECT_EQ(opaque.samples, 3);
  // The source row holds one channel after another: alpha 255 128, red 1 2, green 3 4, blue 5 6.
  // Interleaved, the pixels are 1 3 5 and 2 4 6.
  EXPECT_EQ(opaque.rows[0], (std::vector<uint8_t>{1, 3, 5, 2, 4, 6}));
  run = RunPict({"convert", "--alpha", "keep", argb, argbOut});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  TiffImage rgba;
  ASSERT_TRUE(ReadTiff(argbOut, &rgba));
  EXPECT_EQ(rgba.samples, 4);
  EXPECT_EQ(rgba.extraSamples, (std::vector<uint16_t>{EXTRASAMPLE_UNASSALPHA}));
  // The second pixel keeps 2 4 6 beside alpha 128; premultiplied colours would be about half that.
  EXPECT_EQ(rgba.rows[0], (std::vector<uint8_t>{1, 3, 5, 255, 2, 4, 6, 128}));
}

TEST(CliTiffTest, RowsGoOutInStripsAndBatchesNameTiff) {
  // 24 bits, 700 x 40: rows of 2100 bytes, strips of a few rows.
  std::vector<uint8_t> rgb(700 * 40 * 3);
  // Each row starts 4900 steps after the one above, 36 modulo 256, so no two of the 40 rows are
  // alike and a misplaced one shows.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 / 3);
  const std::string ppm = WritePpm(TempDir() + "/wide.ppm", 700, 40, rgb);
  const std::string picture = TempDir() + "/wide.pict";
  ASSERT_EQ(RunPict({"convert", ppm, picture, "--depth", "24"}).exitCode, 0);
  const std::string dir = TempDir() + "/out";
  const RunResult run = RunPict({"convert", "--out-dir", dir, "--format", "tiff", picture});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  TiffImage image;
  ASSERT_TRUE(ReadTiff(dir + "/wide.tiff", &image));
  EXPECT_EQ(image.width, 700u);
  EXPECT_EQ(image.height, 40u);
  EXPECT_GT(image.strips, 5u);
  // At 2100 bytes a row this allows at most 3 rows a strip (6300 bytes; 4 would be 8400), hence at
  // least 14 strips for 40 rows.
  EXPECT_LE(image.rowsPerStrip * 2100u, 8192u);
  // Checks rows 0, 13, 26 and 39, so the first and the last are both covered.
  for (uint32_t y = 0; y < 40; y += 13)
    EXPECT_EQ(image.rows[y], std::vector<uint8_t>(rgb.begin() + y * 2100, rgb.begin() + (y + 1) * 2100)) << y;

  // A disk that fills: a failure that names the output, and no file left.
  RunLimits limits;
  // The limit has to stay below the size of the finished TIFF, or the run would succeed.
  limits.fileSize = 1000;
  const std::string full = TempDir() + "/full.tif";
  const RunResult failed = RunPictLimited({"convert", picture, full}, limits);
  // A failed write exits with 1, unlike the 2 for a bad option value above.
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.err.find("full.tif"), std::string::npos) << failed.err;
  EXPECT_NE(access(full.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace pict_test
