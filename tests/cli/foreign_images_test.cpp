// QuickTime image files and MacPaint files as pict's input: each is read as
// the picture that draws its image and converts exactly; info says what the
// file is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_helpers.h"
#include "support/image_encoders.h"
#include "support/picture_builder.h"
#include "support/resource_fork_builder.h"

namespace pict_test {
namespace {

std::string DataPath(const std::string& name) { return std::string(PICT_SOURCE_DIR) + "/tests/data/" + name; }

// Big-endian, as QuickTime stores its numbers: the shifts 24, 16, 8, 0 send the top byte first, so
// 86 is written 00 00 00 56.
void PutU32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}
// Keeps only the low 16 bits of `value`; anything above them is dropped silently.
void PutU16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// The size field counts its own four bytes and the four of the type, so a 10-byte body gives 18.
// `type` must hold at least four characters, since exactly four are copied.
Bytes Atom(const char* type, const Bytes& body) {
  Bytes out;
  PutU32(out, static_cast<uint32_t>(body.size() + 8));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// An 86-byte image description of the codec, size and depth.
Bytes Description(const char* codec, int width, int height, int depth) {
  Bytes d;
  // The size written first must match what the lines below append: 4 + 4 + 8 + 16 + 4 + 14 + 32 +
  // 4 = 86. A field added or widened here needs this number changed too.
  PutU32(d, 86);
  d.insert(d.end(), codec, codec + 4);
  d.insert(d.end(), 8, 0);  // reserved, data reference index
  PutU16(d, 0), PutU16(d, 0), PutU32(d, 0), PutU32(d, 0), PutU32(d, 0x200);
  PutU16(d, static_cast<uint32_t>(width)), PutU16(d, static_cast<uint32_t>(height));
  // Resolutions are 16.16 fixed point, so 72 dpi is 72 << 16. The data size stays 0 and the frame
  // count is 1.
  PutU32(d, 72u << 16), PutU32(d, 72u << 16), PutU32(d, 0), PutU16(d, 1);
  d.insert(d.end(), 32, 0);  // name
  // A colour table ID of 0xFFFF, which is -1, says that no colour table follows the description.
  PutU16(d, static_cast<uint32_t>(depth)), PutU16(d, 0xFFFF);
  return d;
}

TEST(QuickTimeImageFile, ConvertsExactly) {
  // A PNG inside: the source's pixels exactly.
  const Pixels rgb = PatternPixels(21, 13, 3);
  const std::string png = WriteTempFile("pattern.qtif", [&] {
    Bytes file = Atom("idsc", Description("png ", 21, 13, 24));
    const Bytes data = Atom("idat", EncodePng(rgb, 21, 13, 3));
    file.insert(file.end(), data.begin(), data.end());
    return file;
  }());
  // Both conversions write to this one path and are read into the same `converted`, so each result
  // has to be checked before the next run replaces it.
  const std::string out = TempDir() + "/pattern.ppm";
  RunResult run = RunPict({"convert", png, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  NetpbmImage converted;
  ASSERT_TRUE(ReadNetpbm(out, &converted));
  EXPECT_EQ(converted.width, 21);
  EXPECT_EQ(converted.samples, rgb);

  // An Animation frame that FFmpeg encoded: the pixels FFmpeg decodes.
  const std::string rle = DataPath("codecs/rle24.qtif");
  run = RunPict({"convert", rle, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(ReadNetpbm(out, &converted));
  RgbImage expected;
  ASSERT_TRUE(ReadPngRgb(DataPath("codecs/rle24.png"), &expected));
  EXPECT_EQ(converted.samples, expected.rgb);

  const RunResult info = RunPict({"info", png});
  EXPECT_CONTAINS(info.out, "  format:      QuickTime image file (no picture: read as one)\n");
  EXPECT_CONTAINS(info.out, "  holds:       a QuickTime image (PNG)\n");
  const RunResult json = RunPict({"info", "--json", rle});
  EXPECT_CONTAINS(json.out, "\"format\": \"quicktime-image\"");
  EXPECT_CONTAINS(json.out, "\"compression\": \"QuickTime Animation\"");
}

// The two atoms take 94 and 18 bytes, 112 in all, and the file has 113. The error expected is the
// one for a file that is no picture, not one about a damaged QuickTime image.
TEST(QuickTimeImageFile, AtomsThatDoNotCoverTheFileAreNoImage) {
  Bytes file = Atom("idsc", Description("png ", 4, 4, 24));
  const Bytes data = Atom("idat", Bytes(10, 1));
  file.insert(file.end(), data.begin(), data.end());
  file.push_back(0);  // a stray byte behind the last atom
  const RunResult run = RunPict({"info", WriteTempFile("stray.qtif", file)});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, "does not begin with a picture header");
}

// MacPaint's rows packed as its writers pack them: runs where bytes repeat,
// literals between, row by row.
Bytes PackRows(const std::vector<Bytes>& rows) {
  Bytes packed;
  for (const Bytes& row : rows) {
    size_t i = 0;
    while (i < row.size()) {
      size_t run = 1;
      while (i + run < row.size() && row[i + run] == row[i] && run < 128) ++run;
      // A run of three or more becomes two bytes, the count stored as 257 - run: a blank row of 72
      // bytes packs to 185, 0. A pair is left to the literals.
      if (run >= 3) {
        packed.push_back(static_cast<uint8_t>(257 - run));
        packed.push_back(row[i]);
        i += run;
        continue;
      }
      size_t literal = 0;
      // Stops before three equal bytes, which the next turn packs as a run. The first byte always
      // passes, because a run of three at `i` was taken above; so `literal` is at least 1, the
      // count byte below cannot wrap, and the loop moves on.
      while (i + literal < row.size() && literal < 128 &&
             !(i + literal + 2 < row.size() && row[i + literal] == row[i + literal + 1] &&
               row[i + literal] == row[i + literal + 2]))
        ++literal;
      packed.push_back(static_cast<uint8_t>(literal - 1));
      packed.insert(packed.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
                    row.begin() + static_cast<std::ptrdiff_t>(i + literal));
      i += literal;
    }
  }
  return packed;
}

// Solid black blocks, 9 bytes wide and 16 rows high, lie between blank rows and rows of changing
// bytes, so the packed data holds both runs and literals. At y = 0, x = 9 the byte is 333 cut to 8
// bits, 77.
std::vector<Bytes> MacPaintRows() {
  std::vector<Bytes> rows(720, Bytes(72, 0));
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 72; ++x)
      rows[y][x] = (y / 16 + x / 9) % 3 == 0 ? 0xFF : (y % 7 == 0 ? static_cast<uint8_t>(x * 37 + y) : 0x00);
  return rows;
}

// `header`: false for the all-zero header some writers leave.
Bytes MacPaintFile(const std::vector<Bytes>& rows, bool header) {
  Bytes file(512, 0);
  if (header) {
    file[3] = 2;  // version 2: patterns follow
    // Fills 38 patterns of 8 bytes, bytes 4 to 307; the rest of the 512-byte header stays zero.
    for (int i = 4; i < 4 + 38 * 8; ++i) file[i] = static_cast<uint8_t>(i * 13);
  }
  const Bytes packed = PackRows(rows);
  file.insert(file.end(), packed.begin(), packed.end());
  return file;
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, and the
// calling test goes on.
void ExpectMacPaintPixels(const std::string& png, const std::vector<Bytes>& rows) {
  PngFacts facts;
  ASSERT_TRUE(ReadPngFacts(png, &facts));
  EXPECT_EQ(facts.width, 576);
  EXPECT_EQ(facts.height, 720);
  EXPECT_EQ(facts.colourType, 3) << "indexed";
  EXPECT_EQ(facts.bitDepth, 1);
  RgbImage image;
  ASSERT_TRUE(ReadPngRgb(png, &image));
  // Mismatches are counted, so a bad conversion gives one failure instead of up to 414,720.
  int wrong = 0;
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 576; ++x) {
      // The leftmost pixel is the highest bit and a set bit is black: x = 10 reads byte 1, shifted
      // right by 5.
      const bool black = (rows[y][x / 8] >> (7 - x % 8)) & 1;
      if (image.Pixel(x, y) != Bytes(3, black ? 0 : 255)) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

TEST(MacPaintFile, PlainZeroHeaderAndMacBinaryConvertExactly) {
  const std::vector<Bytes> rows = MacPaintRows();
  struct Case {
    const char* name;
    Bytes file;
  };
  // All three hold the same rows, so one expected image serves whatever the header or wrapping.
  const Case cases[] = {
      {"plain.mac", MacPaintFile(rows, true)},
      {"zero-header.mac", MacPaintFile(rows, false)},
      {"macbinary.bin", MacBinaryFile(2, "Painting", "PNTG", "MPNT", MacPaintFile(rows, true), {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = WriteTempFile(c.name, c.file);
    const std::string out = TempDir() + "/" + c.name + ".png";
    const RunResult run = RunPict({"convert", in, out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ExpectMacPaintPixels(out, rows);
    const RunResult info = RunPict({"info", in});
    EXPECT_CONTAINS(info.out, "  format:      MacPaint file (no picture: read as one)\n");
    EXPECT_CONTAINS(info.out, "  size:        576 x 720 pixels\n");
  }
}

TEST(MacPaintFile, RowsCutShortAreNoImage) {
  Bytes file = MacPaintFile(MacPaintRows(), true);
  // The last four rows pack to 12 bytes each, six runs of two. Losing 40 bytes leaves 716 whole
  // rows and four runs of the next, so the data ends between runs, inside a row.
  file.erase(file.end() - 40, file.end());
  const RunResult run = RunPict({"info", WriteTempFile("short.mac", file)});
  EXPECT_EQ(run.exitCode, 1);
  // In MacBinary, typed PNTG, it is named for what it is.
  const Bytes wrapped = MacBinaryFile(2, "Short", "PNTG", "MPNT", file, {});
  const RunResult typed = RunPict({"info", WriteTempFile("short.bin", wrapped)});
  EXPECT_EQ(typed.exitCode, 1);
  EXPECT_CONTAINS(typed.err, "the MacPaint file is cut short or does not hold what it says");
}

}  // namespace
}  // namespace pict_test
