// libpict's C API against `pict`: the same pictures give the same pixels as
// `pict convert` writes, what pict_get_info says, and the errors a program
// meets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../cli/cli_helpers.h"
#include "pict/pict.h"
#include "support/desktop_pictures.h"
#include "support/picture_builder.h"

namespace pict_test {
namespace {

// A picture opened from a file, closed when it goes.
class Opened {
 public:
  // On failure the handle stays null and error() holds the code and message, so tests check get()
  // before they use the picture.
  explicit Opened(const std::string& path) : picture_(pict_open_file(path.c_str(), &error_)) {}
  Opened(const void* data, size_t size) : picture_(pict_open_memory(data, size, &error_)) {}
  // A copy would hold the same handle and close it a second time, so copying is ruled out.
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  ~Opened() { pict_close(picture_); }
  pict_picture* get() const { return picture_; }
  const pict_error& error() const { return error_; }

 private:
  // Declared before picture_ because members are initialised in this order: the open call writes
  // into error_, and were picture_ first, the {} here would wipe the message after a failed open.
  pict_error error_{};
  pict_picture* picture_;
};

// A decoded image, released when it goes.
struct Decoded {
  // Zeroed before the decode, so the destructor can release the image even when the decode failed
  // and set nothing.
  pict_image image{};
  pict_error error{};
  pict_status status = PICT_ERROR_ARGUMENT;
  // The parameters are ordered by how often tests give them, not as in pict_decode_options, which
  // takes page, width, height, pixels, alpha. Pages count from 1, and a width and height of 0 ask
  // for the picture's own size.
  Decoded(pict_picture* picture, pict_pixels pixels, int width = 0, int height = 0, int page = 1, int keepAlpha = 0) {
    const pict_decode_options options{page, width, height, pixels, keepAlpha};
    status = pict_decode(picture, &options, &image, &error);
  }
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;
  ~Decoded() { pict_image_free(&image); }
  // Copies whole rows, stride included. The comparisons with Netpbm samples, which have no padding
  // between rows, therefore also require the stride to be width times channels.
  Bytes Pixels() const { return Bytes(image.pixels, image.pixels + image.stride * image.height); }
};

// Runs `pict convert` and reads its output back. The format is given only as the extension of the
// output file. Calls of one format reuse one path, which works because the image is in memory
// before the next call overwrites the file. The checks are EXPECT, since ASSERT can't be used in a
// function that returns a value.
NetpbmImage Converted(const std::string& picture, const std::string& format,
                      const std::vector<std::string>& extra = {}) {
  const std::string out = TempDir() + "/converted." + format;
  std::vector<std::string> args = {"convert"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(picture);
  args.push_back(out);
  const RunResult run = RunPict(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  NetpbmImage image;
  EXPECT_TRUE(ReadNetpbm(out, &image)) << out;
  return image;
}

class EveryDesktopPicture : public ::testing::TestWithParam<NamedPicture> {};

// RGB rows are pict's PPM; the direct layout is pict's PAM (RGBA exactly when
// the PAM has a fourth channel); palette indices through their table are the
// RGB rows; a picture from memory decodes as from its file.
TEST_P(EveryDesktopPicture, DecodesToThePixelsOfPictConvert) {
  // The picture goes to disk because the command line tool takes a path; the library then opens
  // that same file, so both sides start from the same bytes.
  const NamedPicture& fixture = GetParam();
  const std::string path = WriteTempFile(fixture.name + ".pict", fixture.bytes);
  const NetpbmImage ppm = Converted(path, "ppm");
  const NetpbmImage pam = Converted(path, "pam");

  Opened picture(path);
  ASSERT_NE(picture.get(), nullptr) << picture.error().message;
  Decoded rgb(picture.get(), PICT_PIXELS_RGB);
  ASSERT_EQ(rgb.status, PICT_OK) << rgb.error.message;
  EXPECT_EQ(rgb.image.width, ppm.width);
  EXPECT_EQ(rgb.image.height, ppm.height);
  EXPECT_EQ(rgb.image.channels, 3);
  EXPECT_EQ(rgb.image.rows_decoded, ppm.height);
  EXPECT_EQ(rgb.Pixels(), ppm.samples);

  Decoded direct(picture.get(), PICT_PIXELS_DIRECT);
  ASSERT_EQ(direct.status, PICT_OK) << direct.error.message;
  EXPECT_EQ(direct.image.channels, pam.depth);
  EXPECT_EQ(direct.Pixels(), pam.samples);
  // The fourth channel kept, as pict --alpha keep keeps it.
  const NetpbmImage pamKept = Converted(path, "pam", {"--alpha", "keep"});
  // The arguments are own size (0, 0), page 1, and 1 to keep the fourth channel, matching the
  // --alpha keep run above.
  Decoded kept(picture.get(), PICT_PIXELS_DIRECT, 0, 0, 1, 1);
  ASSERT_EQ(kept.status, PICT_OK) << kept.error.message;
  EXPECT_EQ(kept.image.channels, pamKept.depth);
  EXPECT_EQ(kept.Pixels(), pamKept.samples);

  Decoded rgba(picture.get(), PICT_PIXELS_RGBA);
  ASSERT_EQ(rgba.status, PICT_OK) << rgba.error.message;
  ASSERT_EQ(rgba.image.channels, 4);
  // The loop runs over pixels, three PPM samples each. Pixel 5 is at bytes 20 to 22 of the RGBA
  // rows and 15 to 17 of the PPM. ASSERT stops at the first difference instead of reporting each
  // pixel.
  for (size_t i = 0; i < ppm.samples.size() / 3; ++i) {
    ASSERT_EQ(0, std::memcmp(&rgba.image.pixels[4 * i], &ppm.samples[3 * i], 3)) << "pixel " << i;
    // RGBA has four channels even when the picture has no alpha; the fourth is then opaque, 255.
    // Otherwise it must equal the PAM's.
    ASSERT_EQ(rgba.image.pixels[4 * i + 3], pam.depth == 4 ? pam.samples[4 * i + 3] : 255) << "pixel " << i;
  }

  pict_info info{};
  pict_error error{};
  ASSERT_EQ(pict_get_info(picture.get(), 1, &info, &error), PICT_OK) << error.message;
  Decoded automatic(picture.get(), PICT_PIXELS_AUTO);
  ASSERT_EQ(automatic.status, PICT_OK) << automatic.error.message;
  // The automatic layout gives palette indices for bit maps of up to 8 bits and the direct layout
  // for everything else, drawings included.
  const bool indexed = info.kind == PICT_KIND_BIT_MAP && info.bits_per_pixel <= 8;
  EXPECT_EQ(automatic.image.channels, indexed ? 1 : pam.depth);
  if (indexed) {
    // The palette has an entry for each value a pixel can take: 2 at 1 bit, 256 at 8 bits. No
    // index can then point outside it.
    EXPECT_EQ(automatic.image.palette_count, 1 << info.bits_per_pixel);
    Bytes expanded;
    // Each palette entry is three bytes, so index 5 adds bytes 15 to 17. Looking up each index
    // this way has to rebuild the PPM.
    for (uint8_t index : automatic.Pixels())
      expanded.insert(expanded.end(), &automatic.image.palette[3 * index], &automatic.image.palette[3 * index + 3]);
    EXPECT_EQ(expanded, ppm.samples);
  }

  // The fixture's bytes outlive this handle, so the buffer stays valid through the decode below.
  Opened fromMemory(fixture.bytes.data(), fixture.bytes.size());
  ASSERT_NE(fromMemory.get(), nullptr) << fromMemory.error().message;
  Decoded again(fromMemory.get(), PICT_PIXELS_RGB);
  ASSERT_EQ(again.status, PICT_OK) << again.error.message;
  EXPECT_EQ(again.Pixels(), ppm.samples);
}

INSTANTIATE_TEST_SUITE_P(Desktop, EveryDesktopPicture, ::testing::ValuesIn(DesktopPictures()),
                         [](const auto& info) { return info.param.name; });

TEST(LibpictInfo, SaysWhatThePictureHolds) {
  // Width and height are in pixels; one dpi value stands for both axes, and preamble is 1 or 0 as
  // the C API reports it.
  struct Expected {
    const char* name;
    int version;
    pict_kind kind;
    int width, height, depth, dpi, pages, preamble;
  };
  const Expected cases[] = {
      {"v1_1bit", 1, PICT_KIND_BIT_MAP, 16, 8, 1, 72, 1, 1},
      {"v2_8bit_144dpi", 2, PICT_KIND_BIT_MAP, 30, 12, 8, 144, 1, 1},
      {"v2_32bit_alpha", 2, PICT_KIND_BIT_MAP, 10, 6, 32, 72, 1, 1},
      {"drawing", 2, PICT_KIND_DRAWING, 120, 80, 24, 72, 1, 1},
      {"drawing_no_preamble", 2, PICT_KIND_DRAWING, 120, 80, 24, 72, 1, 0},
      {"v1_no_preamble", 1, PICT_KIND_BIT_MAP, 16, 8, 1, 72, 1, 0},
      {"two_pages", 2, PICT_KIND_BIT_MAP, 8, 4, 8, 72, 2, 1},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = DesktopPicture(c.name);
    Opened picture(bytes.data(), bytes.size());
    ASSERT_NE(picture.get(), nullptr) << picture.error().message;
    pict_info info{};
    pict_error error{};
    ASSERT_EQ(pict_get_info(picture.get(), 1, &info, &error), PICT_OK) << error.message;
    EXPECT_EQ(info.version, c.version);
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.bits_per_pixel, c.depth);
    EXPECT_EQ(info.x_resolution, c.dpi);
    EXPECT_EQ(info.y_resolution, c.dpi);
    EXPECT_EQ(info.pages, c.pages);
    EXPECT_EQ(info.has_preamble, c.preamble);
    // The frame is measured in 72nds of an inch, not in pixels: 30 pixels at 144 dpi give 30 * 72
    // / 144 = 15. At 72 dpi the two widths agree.
    EXPECT_EQ(info.frame_width, c.width * 72 / c.dpi);
  }
}

TEST(LibpictDecode, SecondPageIsItsOwnImage) {
  const std::string path = WriteTempFile("pages.pict", DesktopPicture("two_pages"));
  Opened picture(path);
  ASSERT_NE(picture.get(), nullptr);
  Decoded first(picture.get(), PICT_PIXELS_RGB, 0, 0, 1);
  Decoded second(picture.get(), PICT_PIXELS_RGB, 0, 0, 2);
  ASSERT_EQ(second.status, PICT_OK) << second.error.message;
  EXPECT_EQ(second.Pixels(), Converted(path, "ppm", {"--page", "2"}).samples);
  // The pages differ in content, so a decoder that ignored the page number would be caught here.
  EXPECT_NE(first.Pixels(), second.Pixels());
}

TEST(LibpictDecode, DrawingAtAGivenSizeIsRenderedThereAndBitMapsScaleDown) {
  const std::string drawing = WriteTempFile("drawing.pict", DesktopPicture("drawing"));
  Opened rendered(drawing);
  // Twice the picture's 120 by 80. Equality with the tool's --size output shows that both render
  // at the target size in the same way.
  Decoded large(rendered.get(), PICT_PIXELS_RGB, 240, 160);
  ASSERT_EQ(large.status, PICT_OK) << large.error.message;
  EXPECT_EQ(large.image.width, 240);
  EXPECT_EQ(large.Pixels(), Converted(drawing, "ppm", {"--size", "240x160"}).samples);

  const std::string raster = WriteTempFile("grey.pict", DesktopPicture("v2_8bit_144dpi"));
  Opened bitMap(raster);
  // Only the width is halved, from 30 to 15, while the 12 rows stay. Each output pixel then
  // depends on two neighbours of one row, which keeps the expected mean simple. Output pixel 7,
  // for example, averages input pixels 14 and 15, whose first channels are samples 42 and 45. The
  // loop checks the first channel of the top row, and the tolerance of 0.5 lets a half round
  // either way.
  Decoded half(bitMap.get(), PICT_PIXELS_RGB, 15, 12);
  ASSERT_EQ(half.status, PICT_OK) << half.error.message;
  ASSERT_EQ(half.image.width, 15);
  ASSERT_EQ(half.image.height, 12);
  const NetpbmImage full = Converted(raster, "ppm");
  // Each output pixel is the mean of the two pixels of its row that fall in it.
  for (int x = 0; x < 15; ++x)
    EXPECT_NEAR(half.image.pixels[3 * x], (full.samples[6 * x] + full.samples[6 * x + 3]) / 2.0, 0.5) << x;
  Decoded larger(bitMap.get(), PICT_PIXELS_RGB, 60, 24);
  EXPECT_EQ(larger.status, PICT_ERROR_ARGUMENT);
  EXPECT_NE(std::string(larger.error.message).find("scaled down only"), std::string::npos) << larger.error.message;
  // The same size was accepted as RGB, so it is the layout that is refused: the mean of two
  // palette indices would name an unrelated colour.
  Decoded indices(bitMap.get(), PICT_PIXELS_INDEXED, 15, 12);
  EXPECT_EQ(indices.status, PICT_ERROR_ARGUMENT);
}

TEST(LibpictDecode, PictureCutShortGivesItsRowsAndSaysSo) {
  Bytes bytes = DesktopPicture("v2_8bit_144dpi");
  bytes.resize(bytes.size() - 120);  // into the last rows
  const std::string path = WriteTempFile("cut.pict", bytes);
  Opened picture(path);
  ASSERT_NE(picture.get(), nullptr);
  Decoded rgb(picture.get(), PICT_PIXELS_RGB);
  // A partial picture is a success with a message, so a caller learns of the loss from
  // rows_decoded and the message, not from the status.
  ASSERT_EQ(rgb.status, PICT_OK) << rgb.error.message;
  EXPECT_GT(rgb.image.rows_decoded, 0);
  EXPECT_LT(rgb.image.rows_decoded, rgb.image.height);
  EXPECT_NE(std::string(rgb.error.message).find("partial image"), std::string::npos) << rgb.error.message;
  const std::string out = TempDir() + "/cut.ppm";
  const RunResult run = RunPict({"convert", path, out});
  // The tool reports the same condition by exit code 3, yet still writes a file.
  EXPECT_EQ(run.exitCode, 3) << run.err;
  NetpbmImage ppm;
  ASSERT_TRUE(ReadNetpbm(out, &ppm));
  // Both images have the full height, so the comparison also covers the rows that were never
  // decoded: library and tool must fill them alike.
  EXPECT_EQ(rgb.Pixels(), ppm.samples);
}

TEST(LibpictErrors, EachFailureHasItsCodeAndWords) {
  pict_error error{};
  EXPECT_EQ(pict_open_file((TempDir() + "/none.pict").c_str(), &error), nullptr);
  EXPECT_EQ(error.code, PICT_ERROR_READ);
  EXPECT_NE(std::string(error.message).find("No such file"), std::string::npos) << error.message;

  Bytes random(2048);
  uint32_t state = 12345;
  // A generator with a fixed seed gives the same bytes in each run. The state is unsigned, so its
  // overflow wraps as defined, and bits 16 to 23 of each state become the byte.
  for (uint8_t& byte : random) byte = static_cast<uint8_t>((state = state * 1103515245 + 12345) >> 16);
  EXPECT_EQ(pict_open_memory(random.data(), random.size(), &error), nullptr);
  EXPECT_EQ(error.code, PICT_ERROR_NOT_A_PICTURE);
  EXPECT_FALSE(pict_is_picture(random.data(), random.size()));
  // No data at all counts as something that is not a picture, while the null path below is a wrong
  // argument.
  EXPECT_EQ(pict_open_memory(nullptr, 0, &error), nullptr);
  EXPECT_EQ(error.code, PICT_ERROR_NOT_A_PICTURE);
  EXPECT_EQ(pict_open_file(nullptr, &error), nullptr);
  EXPECT_EQ(error.code, PICT_ERROR_ARGUMENT);

  // A header and then records that are not a picture's.
  PictureBuilder b;
  // The header is valid, so opening succeeds and pict_is_picture says yes; the damage is met only
  // when the records are read. Opening a picture is thus no promise that it decodes.
  b.Preamble().HeaderV2(0, 0, 10, 10).Op(0x98).Zeros(6);
  const Bytes broken = b.bytes();
  Opened picture(broken.data(), broken.size());
  ASSERT_NE(picture.get(), nullptr) << picture.error().message;
  EXPECT_TRUE(pict_is_picture(broken.data(), broken.size()));
  Decoded decoded(picture.get(), PICT_PIXELS_RGB);
  EXPECT_EQ(decoded.status, PICT_ERROR_CORRUPT) << decoded.error.message;
  EXPECT_LT(decoded.error.filter_code, 0);
  EXPECT_NE(decoded.error.message[0], '\0');
  EXPECT_EQ(decoded.image.pixels, nullptr);

  // Despite its name, this holds the 24-bit picture, which has no palette and so can't be given as
  // indices.
  const Bytes eight = DesktopPicture("v2_24bit");
  Opened direct(eight.data(), eight.size());
  Decoded indices(direct.get(), PICT_PIXELS_INDEXED);
  EXPECT_EQ(indices.status, PICT_ERROR_ARGUMENT);
  // Width 10 with height 0. Both zero mean the picture's own size, but one zero beside a given
  // size is refused.
  const pict_decode_options badSize{1, 10, 0, PICT_PIXELS_RGB, 0};
  pict_image image{};
  EXPECT_EQ(pict_decode(direct.get(), &badSize, &image, &error), PICT_ERROR_ARGUMENT);
  EXPECT_EQ(pict_decode(nullptr, nullptr, &image, &error), PICT_ERROR_ARGUMENT);
  // Both release functions take null, which the destructors of Opened and Decoded rely on after a
  // failed open or decode.
  pict_image_free(nullptr);
  pict_close(nullptr);
}

TEST(LibpictRows, RowsComeInOrderAndACallbackStopsThem) {
  const Bytes bytes = DesktopPicture("drawing");
  Opened picture(bytes.data(), bytes.size());
  struct Seen {
    pict_row_format format{};
    std::vector<int32_t> rows;
    // Rows count from 0, so -1 matches none and the first run goes to the end.
    int32_t stopAt = -1;
  } seen;
  // The lambdas capture nothing, as only such lambdas convert to C function pointers; their state
  // travels through the user pointer instead.
  auto onFormat = [](void* user, const pict_row_format* format) {
    static_cast<Seen*>(user)->format = *format;
    return 0;
  };
  auto onRow = [](void* user, int32_t row, const uint8_t*) {
    auto* s = static_cast<Seen*>(user);
    s->rows.push_back(row);
    // Any row but stopAt returns 0, which lets the decode go on; 1 ends it.
    return row == s->stopAt ? 1 : 0;
  };
  pict_error error{};
  // Null options stand for the defaults, which give this drawing three channels at its own size.
  ASSERT_EQ(pict_decode_rows(picture.get(), nullptr, onFormat, onRow, &seen, &error), PICT_OK) << error.message;
  EXPECT_EQ(seen.format.width, 120);
  EXPECT_EQ(seen.format.channels, 3);
  ASSERT_EQ(seen.rows.size(), 80u);
  for (int32_t i = 0; i < 80; ++i) EXPECT_EQ(seen.rows[i], i);

  seen.rows.clear();
  // The row that asks for the stop has already been delivered, so stopping at row 9 leaves rows 0
  // to 9, ten in all. The list is cleared first because the callback only appends.
  seen.stopAt = 9;
  EXPECT_EQ(pict_decode_rows(picture.get(), nullptr, onFormat, onRow, &seen, &error), PICT_ERROR_STOPPED);
  EXPECT_EQ(seen.rows.size(), 10u);
  EXPECT_EQ(pict_decode_rows(picture.get(), nullptr, onFormat, nullptr, &seen, &error), PICT_ERROR_ARGUMENT);
}

}  // namespace
}  // namespace pict_test
