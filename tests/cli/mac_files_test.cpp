// Macintosh files through `pict`: BinHex 4.0 files made by macutils'
// `binhex` (Debian's macutils; skipped where it is not installed), compressed
// resources ('dcmp' 0, 1 and 2) built here with small compressors of the
// three formats, and resource names in Mac OS Roman shown, written in JSON
// and put into file names as UTF-8.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "cli_helpers.h"
#include "support/picture_builder.h"
#include "support/resource_fork_builder.h"

namespace pict_test {
namespace {

constexpr char kBinHexProgram[] = "/usr/bin/binhex";

// An 8-bit picture without preamble (as resources hold them), `width` by 3,
// of runs of a few colours.
Bytes ResourcePicture(int width, const std::vector<uint32_t>& palette) {
  PictureBuilder b;
  b.HeaderV2(0, 0, 3, width);
  PictureBuilder::PixMap pm;
  pm.rowBytes = width;
  pm.bottom = 3;
  pm.right = width;
  pm.pixelSize = 8;
  pm.palette = palette;
  std::vector<Bytes> rows;
  for (int y = 0; y < 3; ++y) {
    Bytes row(width);
    for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>((x / 3 + y) % palette.size());
    rows.push_back(row);
  }
  b.PixMapRecord(0x98, pm).PackedRows(rows, false);
  return b.EndPic().bytes();
}

// ---- compressors of the three formats, for the tests ----

void PutU16(Bytes* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v >> 8));
  out->push_back(static_cast<uint8_t>(v));
}
void PutU32(Bytes* out, uint32_t v) {
  PutU16(out, v >> 16);
  PutU16(out, v & 0xFFFF);
}
void PutVarint(Bytes* out, int32_t v) {
  if (v >= 0 && v <= 0x7F) {
    out->push_back(static_cast<uint8_t>(v));
  } else {
    out->push_back(0xFF);
    PutU32(out, static_cast<uint32_t>(v));
  }
}

// The 18-byte header: type 8 (decompressor at 14) or 9 (at 12, then its
// parameters).
Bytes CompressedHeader(uint8_t type, int16_t id, size_t length, const Bytes& parameters = {0, 0, 0, 0}) {
  Bytes out;
  PutU32(&out, 0xA89F6572);
  PutU16(&out, 18);
  out.push_back(type);
  out.push_back(1);
  PutU32(&out, static_cast<uint32_t>(length));
  if (type == 8) {
    out.push_back(0);
    out.push_back(0);
    PutU16(&out, static_cast<uint16_t>(id));
    PutU16(&out, 0);
  } else {
    PutU16(&out, static_cast<uint16_t>(id));
    out.insert(out.end(), parameters.begin(), parameters.end());
  }
  return out;
}

// 'dcmp' 0: words 0000 as table code 0x4B, runs of a byte as extended repeats,
// the first literal stored and met again as backreference 0, the rest
// literal words (odd data padded by a byte).
Bytes Dcmp0(Bytes data) {
  const size_t length = data.size();
  if (data.size() % 2) data.push_back(0);
  Bytes out = CompressedHeader(8, 0, length);
  Bytes firstLiteral;
  size_t i = 0;
  while (i < data.size()) {
    size_t run = 1;
    while (i + run < data.size() && data[i + run] == data[i]) ++run;
    if (run >= 8 && run % 2 == 0) {
      out.insert(out.end(), {0xFE, 0x02});
      PutVarint(&out, data[i]);
      PutVarint(&out, static_cast<int32_t>(run - 1));
      i += run;
    } else if (data[i] == 0 && data[i + 1] == 0) {
      out.push_back(0x4B);
      i += 2;
    } else if (!firstLiteral.empty() && i + firstLiteral.size() <= data.size() &&
               std::equal(firstLiteral.begin(), firstLiteral.end(), data.begin() + i)) {
      out.push_back(0x23);  // backreference to stored literal 0
      i += firstLiteral.size();
    } else {
      const size_t words = std::min<size_t>(15, (data.size() - i) / 2);
      const bool store = firstLiteral.empty();
      out.push_back(static_cast<uint8_t>((store ? 0x10 : 0x00) | words));
      out.insert(out.end(), data.begin() + i, data.begin() + i + 2 * words);
      if (store) firstLiteral.assign(data.begin() + i, data.begin() + i + 2 * words);
      i += 2 * words;
    }
  }
  out.push_back(0xFF);
  return out;
}

// 'dcmp' 1: runs as repeats, the word 0000 as table code 0xD5, literals of up
// to 16 bytes (tag 0x00-0x0F) or longer ones with a length byte (0xD0).
Bytes Dcmp1(const Bytes& data) {
  Bytes out = CompressedHeader(8, 1, data.size());
  size_t i = 0;
  while (i < data.size()) {
    size_t run = 1;
    while (i + run < data.size() && data[i + run] == data[i]) ++run;
    if (run >= 5) {
      out.insert(out.end(), {0xFE, 0x02});
      PutVarint(&out, data[i]);
      PutVarint(&out, static_cast<int32_t>(run - 1));
      i += run;
    } else if (i + 1 < data.size() && data[i] == 0 && data[i + 1] == 0) {
      out.push_back(0xD5);
      i += 2;
    } else if (data.size() - i > 40) {
      out.insert(out.end(), {0xD0, 20});
      out.insert(out.end(), data.begin() + i, data.begin() + i + 20);
      i += 20;
    } else {
      out.push_back(0x00);  // one byte
      out.push_back(data[i++]);
    }
  }
  out.push_back(0xFF);
  return out;
}

// 'dcmp' 2, tagged, with a custom table of the data's commonest words:
// table words by index, the others literal; an odd last byte as it is.
Bytes Dcmp2(const Bytes& data) {
  std::map<uint16_t, int> counts;
  for (size_t i = 0; i + 1 < data.size(); i += 2) ++counts[static_cast<uint16_t>(data[i] << 8 | data[i + 1])];
  std::vector<uint16_t> table;
  for (const auto& [word, count] : counts)
    if (count > 1 && table.size() < 64) table.push_back(word);
  Bytes out = CompressedHeader(9, 2, data.size(), {0, 0, static_cast<uint8_t>(table.size() - 1), 0x03});
  for (const uint16_t word : table) PutU16(&out, word);
  const size_t words = data.size() / 2;
  for (size_t w = 0; w < words; w += 8) {
    const size_t tagAt = out.size();
    out.push_back(0);
    for (size_t k = 0; k < 8 && w + k < words; ++k) {
      const uint16_t word = static_cast<uint16_t>(data[2 * (w + k)] << 8 | data[2 * (w + k) + 1]);
      const auto found = std::find(table.begin(), table.end(), word);
      if (found != table.end()) {
        out[tagAt] |= static_cast<uint8_t>(0x80 >> k);
        out.push_back(static_cast<uint8_t>(found - table.begin()));
      } else {
        PutU16(&out, word);
      }
    }
  }
  if (data.size() % 2) out.push_back(data.back());
  return out;
}

// A fork whose resources are marked compressed (the attribute byte of each
// reference, before its data offset).
Bytes MarkCompressed(BuiltFork fork, const std::vector<size_t>& which) {
  for (const size_t i : which) fork.bytes[fork.referenceAt[i] + 4] |= 0x01;
  return fork.bytes;
}

const std::vector<uint32_t> kColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000};

std::string Convert(const std::string& in, const std::vector<std::string>& extra, const std::string& out,
                    RunResult* run) {
  std::vector<std::string> args = {"convert"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(in);
  args.push_back(out);
  *run = RunPict(args);
  return out;
}

TEST(CliMacFilesTest, CompressedResourcesDecompressByTheirDecompressor) {
  // One byte after the end of the picture: an odd length, which 'dcmp' 0
  // pads and 'dcmp' 2 stores as its last byte.
  Bytes picture = ResourcePicture(41, kColours);
  picture.push_back(0);
  ASSERT_EQ(picture.size() % 2, 1u);
  const std::string plain = WriteTempFile("plain.rsrc", ResourceForkBuilder().Add("PICT", 128, picture).Build().bytes);
  RunResult run;
  const std::string expected = Convert(plain, {}, TempDir() + "/expected.ppm", &run);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Bytes expectedImage = ReadFileBytes(expected);

  struct Case {
    const char* name;
    Bytes compressed;
  };
  for (const Case& c : {Case{"dcmp0", Dcmp0(picture)}, Case{"dcmp1", Dcmp1(picture)}, Case{"dcmp2", Dcmp2(picture)}}) {
    SCOPED_TRACE(c.name);
    const BuiltFork fork = ResourceForkBuilder()
                               .Add("PICT", 128, c.compressed)
                               .AddNamed("PICT", 129, Dcmp0(ResourcePicture(8, kColours)), "Other")
                               .Build();
    const std::string file = WriteTempFile(std::string(c.name) + ".rsrc", MarkCompressed(fork, {0, 1}));
    const std::string out = Convert(file, {"--resource", "128"}, TempDir() + "/" + c.name + ".ppm", &run);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(out), expectedImage);
    // Extracted as a picture of its own: the decompressed bytes.
    const std::string pict = Convert(file, {"--resource", "128"}, TempDir() + "/" + c.name + ".pict", &run);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Bytes written = ReadFileBytes(pict);
    ASSERT_EQ(written.size(), 512 + picture.size());
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), written.begin() + 512));
  }
}

TEST(CliMacFilesTest, UnknownDecompressorAndDamagedDataAreClearFailures) {
  const Bytes picture = ResourcePicture(20, kColours);
  Bytes unknown = CompressedHeader(8, 5, picture.size());
  unknown.insert(unknown.end(), picture.begin(), picture.end());
  Bytes damaged = Dcmp0(picture);
  damaged.resize(damaged.size() - 10);  // cut short
  const BuiltFork fork = ResourceForkBuilder()
                             .Add("PICT", 128, unknown)
                             .Add("PICT", 129, damaged)
                             .Add("PICT", 130, Dcmp1(picture))
                             .Build();
  const std::string file = WriteTempFile("mixed.rsrc", MarkCompressed(fork, {0, 1, 2}));
  RunResult run = RunPict({"info", file});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, file +
                               ", resource 128: this compressed resource cannot be read: it is compressed by "
                               "'dcmp' (5), a decompressor pict does not have (it has 'dcmp' 0, 1 and 2)");
  EXPECT_CONTAINS(run.err, file +
                               ", resource 129: this compressed resource cannot be read: its compressed data "
                               "('dcmp' (0)) does not decompress to the " +
                               std::to_string(picture.size()) + " bytes its header states");
  EXPECT_CONTAINS(run.out, file + ", resource 130\n  kind:        raster");
  run = RunPict({"info", "--json", file});
  EXPECT_CONTAINS(run.out, "\"name\": \"RESOURCE_NOT_DECOMPRESSED\"");
  // The batch converts what it can.
  const std::string dir = TempDir() + "/out";
  run = RunPict({"convert", "--out-dir", dir, "--format", "ppm", file});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, "3 found: 1 converted, 0 skipped (output exists), 2 failed");
  EXPECT_EQ(access((dir + "/mixed-130.ppm").c_str(), F_OK), 0);
}

TEST(CliMacFilesTest, NamesInMacOsRomanBecomeUtf8) {
  // "Café™ •" in Mac OS Roman: é 0x8E, ™ 0xAA, • 0xA5.
  const std::string roman = "Caf\x8E\xAA \xA5";
  const std::string utf8 = "Caf\xC3\xA9\xE2\x84\xA2 \xE2\x80\xA2";
  const Bytes fork = ResourceForkBuilder().AddNamed("PICT", 128, ResourcePicture(6, kColours), roman).Build().bytes;
  const std::string file = WriteTempFile("names.rsrc", fork);
  RunResult run = RunPict({"info", file});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_CONTAINS(run.out, "pictures:    1 (128 \"" + utf8 + "\")");
  run = RunPict({"info", "--json", file});
  EXPECT_CONTAINS(run.out, "\"name\": \"" + utf8 + "\"");
  const std::string dir = TempDir() + "/out";
  run = RunPict({"convert", "--out-dir", dir, "--format", "ppm", file});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Letters stay, as UTF-8; the space becomes '_'.
  EXPECT_EQ(access((dir + "/names-128-Caf\xC3\xA9\xE2\x84\xA2_\xE2\x80\xA2.ppm").c_str(), F_OK), 0) << run.err;
}

// The output of macutils' binhex for `file` with `options`, run in the
// file's folder (it stores the name as given).
bool BinHex(const std::vector<std::string>& options, const std::string& file, const std::string& out) {
  const size_t slash = file.rfind('/');
  std::string command = "cd '" + file.substr(0, slash) + "' && " + kBinHexProgram;
  for (const std::string& option : options) command += " " + option;
  command += " '" + file.substr(slash + 1) + "' > '" + out + "'";
  return std::system(command.c_str()) == 0;
}

TEST(CliMacFilesTest, BinHexFilesMadeByMacutils) {
  if (access(kBinHexProgram, X_OK) != 0) GTEST_SKIP() << "macutils' binhex is not installed";
  // A resource fork of a named picture and a compressed one, as BinHex.
  const BuiltFork fork = ResourceForkBuilder()
                             .AddNamed("PICT", 128, ResourcePicture(9, kColours), "Logo \x8E")
                             .Add("PICT", 129, Dcmp0(ResourcePicture(30, kColours)))
                             .Build();
  const std::string rsrc = WriteTempFile("Clip", MarkCompressed(fork, {1}));
  const std::string hqx = TempDir() + "/Clip.hqx";
  ASSERT_TRUE(BinHex({"-r", "-t", "PICT", "-c", "ttxt"}, rsrc, hqx));
  RunResult run = RunPict({"info", hqx});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_CONTAINS(run.out, "container:   BinHex file (type PICT, creator ttxt)");
  EXPECT_CONTAINS(run.out, "pictures:    2 (128 \"Logo \xC3\xA9\", 129)");
  const std::string dir = TempDir() + "/out";
  run = RunPict({"convert", "--out-dir", dir, "--format", "ppm", hqx});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  NetpbmImage image;
  ASSERT_TRUE(ReadNetpbm(dir + "/Clip-129.ppm", &image));
  EXPECT_EQ(image.width, 30);
  ASSERT_TRUE(ReadNetpbm(dir + "/Clip-128-Logo_\xC3\xA9.ppm", &image));
  EXPECT_EQ(image.width, 9);

  // A picture file's data fork, as BinHex: the same image as the file.
  const std::string data = WriteTempFile("Sample", ReadFileBytes(PICT_SOURCE_DIR "/samples/sample.pict"));
  const std::string dataHqx = TempDir() + "/Sample.hqx";
  ASSERT_TRUE(BinHex({"-d", "-t", "PICT", "-c", "ttxt"}, data, dataHqx));
  const std::string fromHqx = TempDir() + "/a.ppm", fromFile = TempDir() + "/b.ppm";
  ASSERT_EQ(RunPict({"convert", dataHqx, fromHqx}).exitCode, 0);
  ASSERT_EQ(RunPict({"convert", data, fromFile}).exitCode, 0);
  EXPECT_EQ(ReadFileBytes(fromHqx), ReadFileBytes(fromFile));

  // A changed character breaks a CRC: refused, naming the part.
  Bytes text = ReadFileBytes(dataHqx);
  const size_t colon = std::string(text.begin(), text.end()).find(':');
  ASSERT_NE(colon, std::string::npos);
  const size_t at = colon + 200;
  ASSERT_LT(at, text.size());
  text[at] = text[at] == 'A' ? 'B' : 'A';
  const std::string broken = WriteTempFile("broken.hqx", text);
  run = RunPict({"info", broken});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_CONTAINS(run.err, broken + ": this BinHex file is damaged: the CRC of its");
}

}  // namespace
}  // namespace pict_test
