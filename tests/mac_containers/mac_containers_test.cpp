// The parser of Macintosh containers on its own: forks built here, wrapped
// in each layout, read back; maps broken one field at a time are refused
// with their reason.
#include "mac_containers/mac_containers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/picture_builder.h"
#include "support/resource_fork_builder.h"

namespace pict_test {
namespace {

using pict_cli::Container;
using pict_cli::ContainerKind;
using pict_cli::ContainerVerdict;
using pict_cli::ExamineContainer;

// Two small pictures without preamble (as resources hold them).
Bytes SmallPicture(int bottom, int right) {
  // The frame is given as bottom, then right, so SmallPicture(10, 20) is 20 wide and 10 high. The
  // same arguments give the same bytes, so tests call it again for the expected value instead of
  // keeping a copy.
  PictureBuilder b;
  b.HeaderV2(0, 0, bottom, right).Op(0x30).Rect(0, 0, bottom, right).EndPic();
  return b.bytes();
}

const std::string kLogo = "Logo";

// Two 'PICT' resources (129 named "Logo"), beside an 'ICON' and a 'STR '.
BuiltFork TwoPictureFork() {
  // The order matters to the broken cases, which address entries by index: type entries 0, 1 and 2
  // are 'ICON', 'PICT' and 'STR ', and references 0 to 3 follow the four resources. 'ICON' and
  // 'PICT' both use ID 128, which is allowed since IDs need be unique only within a type. The two
  // pictures differ in size, so mixing them up would show.
  return ResourceForkBuilder()
      .Add("ICON", 128, Bytes(128, 0xAA))
      .Add("PICT", 128, SmallPicture(10, 20))
      .AddNamed("PICT", 129, SmallPicture(30, 40), kLogo)
      .AddNamed("STR ", 200, {3, 'a', 'b', 'c'}, "note")
      .Build();
}

// A view that owns nothing: the bytes must outlive it, and anything that reads through it.
std::span<const uint8_t> Span(const Bytes& bytes) { return {bytes.data(), bytes.size()}; }

// The range counts from the start of the file and must lie within it, since nothing is checked
// here.
Bytes Slice(const Bytes& file, const pict_cli::ByteRange& range) {
  return Bytes(file.begin() + range.offset, file.begin() + range.offset + range.length);
}

// ---- Every layout carries the same two pictures ----

struct LayoutCase {
  // wrap turns the bare fork into a whole file of the layout; the name becomes part of the test's
  // name, so it may hold only letters, digits and underscores.
  const char* name;
  std::function<Bytes(const Bytes& fork)> wrap;
  ContainerKind kind;
  const char* kindName;
};

class ContainerLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ContainerLayoutTest, FindsBothPicturesWithTheirBytesAndNames) {
  const BuiltFork fork = TwoPictureFork();
  const Bytes file = GetParam().wrap(fork.bytes);
  // The quick check gets at most the first 128 bytes, plus the size of the whole file. The minimum
  // is needed because taking more bytes from a span than it holds is undefined.
  ASSERT_TRUE(pict_cli::MightBeContainer(Span(file).first(std::min<size_t>(file.size(), 128)), file.size()));

  Container container;
  std::string error;
  ASSERT_EQ(ExamineContainer(Span(file), &container, &error), ContainerVerdict::kContainer) << error;
  EXPECT_EQ(container.kind, GetParam().kind);
  EXPECT_EQ(pict_cli::ContainerKindName(container), GetParam().kindName);
  // ASSERT, because the lines below index into the list.
  ASSERT_EQ(container.pictures.size(), 2u);
  EXPECT_EQ(container.pictures[0].id, 128);
  EXPECT_FALSE(container.pictures[0].named);
  // The parser's ranges are positions in the file, not in the fork, so this also checks that the
  // wrapper's offset was added. They leave out the four-byte length stored before each resource,
  // or the slice would be longer than the picture.
  EXPECT_EQ(Slice(file, container.pictures[0].bytes), SmallPicture(10, 20));
  EXPECT_EQ(container.pictures[1].id, 129);
  EXPECT_TRUE(container.pictures[1].named);
  EXPECT_EQ(container.pictures[1].name, kLogo);
  EXPECT_EQ(Slice(file, container.pictures[1].bytes), SmallPicture(30, 40));
}

// The three MacBinary files have data forks of 5, 200 and 0 bytes. The format pads each fork to a
// multiple of 128, so after the 128-byte header the resource fork starts at 256, 384 and 128. A
// parser that skipped the padding would miss it in the first two.
INSTANTIATE_TEST_SUITE_P(
    Containers, ContainerLayoutTest,
    ::testing::Values(
        LayoutCase{"BareFork", [](const Bytes& fork) { return fork; }, ContainerKind::kResourceFork, "resource fork"},
        LayoutCase{"AppleDouble", [](const Bytes& fork) { return AppleDoubleFile(fork); }, ContainerKind::kAppleDouble,
                   "AppleDouble file"},
        LayoutCase{"AppleSingle", [](const Bytes& fork) { return AppleSingleFile(Bytes(300, 'd'), fork); },
                   ContainerKind::kAppleSingle, "AppleSingle file"},
        LayoutCase{"MacBinaryI",
                   [](const Bytes& fork) { return MacBinaryFile(1, "Pictures", "rsrc", "RSED", Bytes(5, 'x'), fork); },
                   ContainerKind::kMacBinary, "MacBinary I file"},
        LayoutCase{
            "MacBinaryII",
            [](const Bytes& fork) { return MacBinaryFile(2, "Pictures", "rsrc", "RSED", Bytes(200, 'x'), fork); },
            ContainerKind::kMacBinary, "MacBinary II file"},
        LayoutCase{"MacBinaryIII",
                   [](const Bytes& fork) { return MacBinaryFile(3, "Pictures", "rsrc", "RSED", {}, fork); },
                   ContainerKind::kMacBinary, "MacBinary III file"}),
    [](const auto& info) { return info.param.name; });

// The reverse of the layouts above: the picture is the data fork itself and the resource fork is
// empty. The pictures list covers resources only, so it stays empty, and the caller finds this
// picture through dataFork.
TEST(ContainerTest, MacBinaryKeepsItsDataForkTypeAndCreator) {
  const Bytes data = SmallPicture(5, 5);
  const Bytes file = MacBinaryFile(2, "Picture", "PICT", "ttxt", data, {});
  Container container;
  std::string error;
  ASSERT_EQ(ExamineContainer(Span(file), &container, &error), ContainerVerdict::kContainer) << error;
  EXPECT_EQ(container.macBinaryVersion, 2);
  EXPECT_EQ(container.fileType, "PICT");
  EXPECT_EQ(container.fileCreator, "ttxt");
  ASSERT_TRUE(container.hasDataFork);
  EXPECT_EQ(Slice(file, container.dataFork), data);
  EXPECT_FALSE(container.hasResourceFork);
  EXPECT_TRUE(container.pictures.empty());
}

TEST(ContainerTest, AnEmptyForkHasNoPictures) {
  // What macOS writes for a file without resources: a map with no types.
  const BuiltFork fork = ResourceForkBuilder().Build();
  // An empty fork is still a valid container, not a broken one, whether bare or wrapped.
  for (const Bytes& file : {fork.bytes, AppleDoubleFile(fork.bytes)}) {
    Container container;
    std::string error;
    ASSERT_EQ(ExamineContainer(Span(file), &container, &error), ContainerVerdict::kContainer) << error;
    EXPECT_TRUE(container.pictures.empty());
  }
}

TEST(ContainerTest, PlainPicturesAndOtherFilesAreNoContainers) {
  PictureBuilder withPreamble;
  withPreamble.Preamble().HeaderV2(0, 0, 10, 10).EndPic();
  // Besides the two pictures: 600 letters, three zero bytes and an empty file. The last two are
  // shorter than the 128 bytes of the quick check.
  std::vector<Bytes> files = {withPreamble.bytes(), SmallPicture(10, 10), Bytes(600, 0x41), Bytes(3, 0), {}};
  for (const Bytes& file : files)
    EXPECT_FALSE(pict_cli::MightBeContainer(Span(file).first(std::min<size_t>(file.size(), 128)), file.size()));
  // A MacBinary I header (no CRC) whose forks do not fit the file is taken
  // for some other file.
  Bytes cut = MacBinaryFile(1, "Cut", "PICT", "ttxt", Bytes(1000, 'x'), {});
  // The header promises 1000 bytes of data after its own 128, but only 600 bytes remain in all.
  cut.resize(600);
  // Added after the first loop on purpose: the quick check is not asked about this file, only the
  // full examination has to turn it down.
  files.push_back(cut);
  for (const Bytes& file : files) {
    Container container;
    std::string error;
    EXPECT_EQ(ExamineContainer(Span(file), &container, &error), ContainerVerdict::kNotAContainer) << error;
  }
}

// ---- Broken files are refused with their reason ----

struct BrokenCase {
  // reason is a part of the expected message, not all of it, so cases can leave out numbers that
  // depend on the builder's layout.
  const char* name;
  std::function<Bytes()> make;
  const char* reason;
};

// The bare fork with one field changed.
Bytes BrokenFork(const std::function<void(const BuiltFork&, Bytes*)>& breakIt) {
  // The built fork is passed along unchanged for its offsets, while the copy is edited. Counts in
  // a resource map are stored less one, which is why a case that writes 0x7FFF expects 32768 types
  // in its message, and one that writes 3000 expects 3001 references.
  const BuiltFork fork = TwoPictureFork();
  Bytes bytes = fork.bytes;
  breakIt(fork, &bytes);
  return bytes;
}

class BrokenContainerTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenContainerTest, IsRefusedWithItsReason) {
  const Bytes file = GetParam().make();
  Container container;
  std::string error;
  EXPECT_EQ(ExamineContainer(Span(file), &container, &error), ContainerVerdict::kBroken);
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  // A refusal is complete: even when the fault lies in the second picture, the first is not handed
  // out.
  EXPECT_TRUE(container.pictures.empty());
}

// Reference 1 and 2 are the two pictures, type entry 1 is 'PICT'.
INSTANTIATE_TEST_SUITE_P(
    Containers, BrokenContainerTest,
    ::testing::Values(
        BrokenCase{"TypeListPastTheMap",
                   [] { return BrokenFork([](const BuiltFork& f, Bytes* b) { PutU16At(b, f.mapAt + 24, 0x7000); }); },
                   "the type list starts past the end of the resource map"},
        BrokenCase{"TypeListInsideTheMapHeader",
                   [] { return BrokenFork([](const BuiltFork& f, Bytes* b) { PutU16At(b, f.mapAt + 24, 4); }); },
                   "the type list starts inside the resource map's header"},
        BrokenCase{"TooManyTypes",
                   [] { return BrokenFork([](const BuiltFork& f, Bytes* b) { PutU16At(b, f.typeListAt, 0x7FFF); }); },
                   "the type list (32768 types) runs past the end of the resource map"},
        BrokenCase{"DataOffsetPastTheEnd",
                   [] {
                     // A reference holds an ID, a name offset and, from byte 4, one byte of
                     // attributes followed by a 24-bit data offset. Writing all 32 bits clears the
                     // attributes and sets the offset to 0xFFFFF0, which is the 16777200 of the
                     // message.
                     return BrokenFork(
                         [](const BuiltFork& f, Bytes* b) { PutU32At(b, f.referenceAt[1] + 4, 0xFFFFF0); });
                   },
                   "'PICT' 128 starts at 16777200, past the end of the resource data"},
        BrokenCase{
            "ReferenceListPointsAtItself",
            [] { return BrokenFork([](const BuiltFork& f, Bytes* b) { PutU16At(b, f.typeEntryAt[1] + 6, 2); }); },
            "the reference list of 'PICT' points back into the type list"},
        BrokenCase{
            "ReferenceListPastTheMap",
            [] { return BrokenFork([](const BuiltFork& f, Bytes* b) { PutU16At(b, f.typeEntryAt[1] + 4, 3000); }); },
            "the reference list of 'PICT' (3001 references) runs past the end of the resource map"},
        BrokenCase{"ReferenceListsOverlap",
                   [] {
                     return BrokenFork([](const BuiltFork& f, Bytes* b) {
                       // Bytes 6 and 7 of a type entry give its reference list as an offset from
                       // the start of the type list, hence the subtraction. 'STR ' now begins at
                       // the second 'PICT' reference, so one reference would belong to two types.
                       PutU16At(b, f.typeEntryAt[2] + 6, static_cast<uint32_t>(f.referenceAt[2] - f.typeListAt));
                     });
                   },
                   "the reference lists of 'PICT' and 'STR ' overlap"},
        BrokenCase{
            "NamePastTheMap",
            [] { return BrokenFork([](const BuiltFork& f, Bytes* b) { PutU16At(b, f.referenceAt[2] + 2, 0xFF00); }); },
            "the name of 'PICT' 129 lies past the end of the resource map"},
        BrokenCase{"NameRunsPastTheMap",
                   [] { return BrokenFork([](const BuiltFork& f, Bytes* b) { (*b)[f.nameListAt] = 250; }); },
                   "the name of 'PICT' 129 (250 bytes) runs past the end of the resource map"},
        BrokenCase{
            "ResourceLongerThanTheFork",
            [] { return BrokenFork([](const BuiltFork& f, Bytes* b) { PutU32At(b, f.dataAt[1], 0x7FFFFFFF); }); },
            "'PICT' 128 claims 2147483647 bytes, but only"},
        BrokenCase{"TwoPicturesOfOneId",
                   [] { return BrokenFork([](const BuiltFork& f, Bytes* b) { PutU16At(b, f.referenceAt[2], 128); }); },
                   "two 'PICT' resources have ID 128"},
        BrokenCase{"TwoPicturesShareBytes",
                   [] {
                     return BrokenFork([](const BuiltFork& f, Bytes* b) {
                       // Data offsets count from the start of the resource data, which is at 256
                       // in this fork. Both references now lead to the bytes of 'PICT' 128, but
                       // their IDs still differ, so the check for repeated IDs does not catch it
                       // first.
                       PutU32At(b, f.referenceAt[2] + 4, static_cast<uint32_t>(f.dataAt[1] - 256));
                     });
                   },
                   "'PICT' 128 and 'PICT' 129 share bytes"},
        BrokenCase{"AppleDoubleForkPastTheEnd",
                   [] {
                     Bytes file = AppleDoubleFile(TwoPictureFork().bytes);
                     // One byte is enough, as the resource fork reaches to the very end of the
                     // file.
                     file.resize(file.size() - 1);
                     return file;
                   },
                   "its resource fork (" /* ... bytes at ...) runs past the end of the file */},
        BrokenCase{"AppleDoubleForkInsideTheHeader",
                   [] {
                     Bytes file = AppleDoubleFile(TwoPictureFork().bytes);
                     // The header takes 26 bytes and each entry 12: an ID, an offset and a length
                     // of four bytes each. The offset of the second entry is therefore at 26 + 12
                     // + 4 = 42.
                     PutU32At(&file, 26 + 12 + 4, 10);  // the second entry (resource fork) at offset 10
                     return file;
                   },
                   "its resource fork lies inside its header"},
        BrokenCase{"AppleDoubleEntriesPastTheEnd",
                   [] {
                     Bytes file = AppleDoubleFile(TwoPictureFork().bytes);
                     // The entry count is the 16-bit value at 24. At 12 bytes each, 65535 entries
                     // would need 786420 bytes, far more than the file has.
                     PutU16At(&file, 24, 0xFFFF);
                     return file;
                   },
                   "its entry list (65535 entries) runs past the end of the file"},
        BrokenCase{"AppleDoubleOfUnknownVersion",
                   [] {
                     Bytes file = AppleDoubleFile(TwoPictureFork().bytes);
                     // The version follows the four-byte magic number, which stays intact: the
                     // file is still recognised as AppleDouble and so is reported as broken, not
                     // passed over.
                     PutU32At(&file, 4, 0x00030000);
                     return file;
                   },
                   "its version is not 1 or 2"},
        BrokenCase{"AppleDoubleWithABrokenMap",
                   [] {
                     size_t at = 0;
                     const BuiltFork fork = TwoPictureFork();
                     Bytes file = AppleDoubleFile(fork.bytes, &at);
                     // dataAt counts from the start of the fork and at is where the fork begins in
                     // the file, so their sum is the position of the picture's length field. The
                     // message is that of the bare fork with the wrapper's part put in front.
                     PutU32At(&file, at + fork.dataAt[1], 0x7FFFFFFF);
                     return file;
                   },
                   "its resource fork: 'PICT' 128 claims 2147483647 bytes"},
        BrokenCase{"AppleDoubleForkHeaderPastTheFork",
                   [] {
                     size_t at = 0;
                     Bytes file = AppleDoubleFile(TwoPictureFork().bytes, &at);
                     // Here the fork fits its wrapper but its own header does not fit the fork: a
                     // map offset of 16777216 lies beyond the end.
                     PutU32At(&file, at + 4, 0x01000000);  // the map offset
                     return file;
                   },
                   "its resource fork: the resource fork's header does not fit: its resource map"},
        BrokenCase{"MacBinaryIICutShort",
                   [] {
                     Bytes file = MacBinaryFile(2, "Cut", "rsrc", "RSED", {}, TwoPictureFork().bytes);
                     file.resize(file.size() - 200);
                     return file;
                   },
                   "its resource fork ("}),
    [](const auto& info) { return info.param.name; });

// ---- Pieces ----

// Headers of MacBinary II files as published (type TEXT, creator ttxt), with
// the CRC their writer stored at 124; the second one's name shortened to the
// format's, and its CRC made again for it.
Bytes PublishedHeader(const std::string& name, const Bytes& from64, uint16_t crc) {
  // The name starts at 2 with its length before it, and from64 fills the header from byte 64 on.
  // The name must end before 64, or the second copy would overwrite it. Bytes that are not set
  // stay zero, and they matter too, since the CRC covers the first 124 bytes.
  Bytes header(128, 0);
  header[1] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), header.begin() + 2);
  std::copy(from64.begin(), from64.end(), header.begin() + 64);
  header[122] = 0x81;
  header[123] = 0x81;
  // Stored high byte first, so 0xfa10 puts 0xfa at 124 and 0x10 at 125.
  PutU16At(&header, 124, crc);
  return header;
}

TEST(ContainerTest, MacBinaryCrcMatchesPublishedHeaders) {
  const std::vector<Bytes> headers = {
      PublishedHeader("MacBinary II Standard", {0x00, 0x54, 0x45, 0x58, 0x54, 0x74, 0x74, 0x78, 0x74, 0x01, 0x00, 0x00,
                                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1c, 0xaf, 0x00,
                                                0x00, 0x01, 0xde, 0xeb, 0xc1, 0x24, 0xae, 0xeb, 0xc1, 0x24, 0xae},
                      0xfa10),
      PublishedHeader("MacBinary II+", {0x00, 0x54, 0x45, 0x58, 0x54, 0x74, 0x74, 0x78, 0x74, 0x01, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11, 0xf9, 0x00,
                                        0x00, 0x01, 0xac, 0xa7, 0xcd, 0x11, 0x44, 0xa7, 0xcd, 0x11, 0x44},
                      0x8835),
      PublishedHeader(
          "MacBinary II+ Documentation",
          {0x00, 0x54, 0x45, 0x58, 0x54, 0x74, 0x74, 0x78, 0x74, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
           0x00, 0x00, 0x00, 0x12, 0xca, 0x00, 0x00, 0x01, 0x50, 0xa7, 0x9d, 0xad, 0xae, 0xa7, 0x9d, 0xad, 0xae},
          0x19aa),
  };
  // The CRC is taken over bytes 0 to 123, which leaves out the two bytes that store it.
  for (const Bytes& header : headers)
    EXPECT_EQ(pict_cli::MacBinaryCrc(Span(header).first(124)), (header[124] << 8) | header[125]);
  // Recognised by its CRC, the header alone promises forks the file lacks.
  Container container;
  std::string error;
  // The four bytes from 83 give the data fork's length: 0x1caf is 7343. The file ends with the
  // header at 128, so none of those bytes are there.
  EXPECT_EQ(ExamineContainer(Span(headers[0]), &container, &error), ContainerVerdict::kBroken);
  EXPECT_NE(error.find("its data fork (7343 bytes) runs past the end of the file"), std::string::npos) << error;
}

TEST(ContainerTest, NamesAreMadeSafeForFileNames) {
  EXPECT_EQ(pict_cli::SafeNamePart("Logo"), "Logo");
  // The slash, the space and the byte 0x8e each become an underscore, while the dot stays. The dot
  // also ends the hex escape; a hex digit in its place would be read as part of it.
  EXPECT_EQ(pict_cli::SafeNamePart("a/b c\x8e.v2"), "a_b_c_.v2");
  // Only the slash changes. The dots may stay because, without a separator, the result is a single
  // file name and no path to a parent directory.
  EXPECT_EQ(pict_cli::SafeNamePart("../.."), ".._..");
  // Long names are cut to 64 characters.
  EXPECT_EQ(pict_cli::SafeNamePart(std::string(200, 'n')).size(), 64u);
}

}  // namespace
}  // namespace pict_test
