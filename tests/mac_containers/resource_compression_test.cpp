// The three decompressors on hand-made data: every kind of chunk, with the
// bytes it stands for, and data that lies.
#include "mac_containers/resource_compression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pict_cli {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Header(uint8_t type, int16_t id, uint32_t length, Bytes parameters = {0, 0, 0, 0}) {
  Bytes out = {0xA8,
               0x9F,
               0x65,
               0x72,
               0x00,
               0x12,
               type,
               0x01,
               uint8_t(length >> 24),
               uint8_t(length >> 16),
               uint8_t(length >> 8),
               uint8_t(length)};
  if (type == 8) {
    out.insert(out.end(), {0, 0, uint8_t(uint16_t(id) >> 8), uint8_t(id), 0, 0});
  } else {
    out.insert(out.end(), {uint8_t(uint16_t(id) >> 8), uint8_t(id)});
    out.insert(out.end(), parameters.begin(), parameters.end());
  }
  return out;
}

Bytes Joined(Bytes header, const Bytes& body) {
  header.insert(header.end(), body.begin(), body.end());
  return header;
}

struct DecompressCase {
  const char* name;
  Bytes data;
  Bytes expected;
};

class Decompressors : public testing::TestWithParam<DecompressCase> {};

TEST_P(Decompressors, GiveTheBytesEachChunkStandsFor) {
  Bytes out;
  std::string error;
  ASSERT_TRUE(DecompressResource(GetParam().data, &out, &error)) << error;
  EXPECT_EQ(out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, Decompressors,
    testing::Values(
        // 'dcmp' 0: a stored literal of one word (0x11), a plain literal with
        // its length apart (0x00, 1 word), backreference 0 (0x23), table
        // codes 0x4B (0000) and 0x4C (4EBA), and the pad byte of an odd
        // length (the last 0x4B's second byte) dropped.
        DecompressCase{"Dcmp0LiteralsBackreferenceTable",
                       Joined(Header(8, 0, 11), {0x11, 'a', 'b', 0x00, 0x01, 'c', 'd', 0x23, 0x4B, 0x4C, 0x4B, 0xFF}),
                       {'a', 'b', 'c', 'd', 'a', 'b', 0x00, 0x00, 0x4E, 0xBA, 0x00}},
        // Extended: byte repeat (0x02: value 7, count 4), word repeat (0x03:
        // 0x1234 as a two-byte varint 0xD2 0x34, count 2), 16-bit deltas
        // (0x04: first 0x0100 (0xC1 0x00), deltas +1 and -2).
        DecompressCase{"Dcmp0Extended",
                       Joined(Header(8, 0, 14), {0xFE, 0x02, 0x07, 0x03, 0xFE, 0x03, 0xD2, 0x34, 0x01, 0xFE, 0x04, 0xC1,
                                                 0x00, 0x02, 0x01, 0xFE, 0xFF}),
                       {7, 7, 7, 7, 0x12, 0x34, 0x12, 0x34, 0x01, 0x00, 0x01, 0x01, 0x00, 0xFF}},
        // 32-bit deltas (0x06: first 0x10, deltas +0x10 and -1) and a jump
        // table (0x00: segment 2, addresses 0x20 then +4 (stored + 6)).
        DecompressCase{
            "Dcmp0DeltasAndJumpTable",
            Joined(Header(8, 0, 34), {0xFE, 0x06, 0x10, 0x02, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x02,
                                      0x02, 0x20, 0x0A, 0xFF}),
            {0,    0,    0,    0x10, 0,    0,    0,    0x20, 0,    0,    0,    0x1F, 0x3F, 0x3C, 0x00, 0x02, 0xA9,
             0xF0, 0x00, 0x20, 0x3F, 0x3C, 0x00, 0x02, 0xA9, 0xF0, 0x00, 0x24, 0x3F, 0x3C, 0x00, 0x02, 0xA9, 0xF0}},
        // 'dcmp' 1: stored literal of 2 bytes (0x11), literal with length
        // byte (0xD0, 3), backreference 0 (0x20), table 0xD5 (0000) and 0xD6
        // (0001), repeat (0xFE 0x02: 9 four times).
        DecompressCase{"Dcmp1",
                       Joined(Header(8, 1, 15), {0x11, 'x', 'y', 0xD0, 0x03, 'a', 'b', 'c', 0x20, 0xD5, 0xD6, 0xFE,
                                                 0x02, 0x09, 0x03, 0xFF}),
                       {'x', 'y', 'a', 'b', 'c', 'x', 'y', 0, 0, 0, 1, 9, 9, 9, 9}},
        // 'dcmp' 2 untagged with the default table: 0 (0000), 1 (0008), 2
        // (4EBA); an odd length's last byte as it is.
        DecompressCase{"Dcmp2Untagged",
                       Joined(Header(9, 2, 7), {0x00, 0x01, 0x02, 'z'}),
                       {0x00, 0x00, 0x00, 0x08, 0x4E, 0xBA, 'z'}},
        // Tagged with a custom table of two words: tag 0b10100000 says unit 0
        // and 2 are table indices, unit 1 a literal word.
        DecompressCase{"Dcmp2TaggedCustomTable",
                       Joined(Header(9, 2, 6, {0, 0, 1, 0x03}), {0xAB, 0xCD, 0x12, 0x34, 0xA0, 0x01, 'h', 'i', 0x00}),
                       {0x12, 0x34, 'h', 'i', 0xAB, 0xCD}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecompressorRefusals, SayWhatIsWrong) {
  struct Refusal {
    Bytes data;
    const char* reason;
  };
  const Refusal refusals[] = {
      {Joined(Header(8, 7, 2), {0x01, 'a', 'b', 0xFF}), "'dcmp' (7), a decompressor pict does not have"},
      {Joined(Header(8, 0, 8), {0x01, 'a', 'b', 0xFF}), "does not decompress to the 8 bytes its header states"},
      {Joined(Header(8, 0, 2), {0x02, 'a', 'b', 'c', 'd', 0xFF}), "does not decompress to the 2 bytes"},  // too much
      {Joined(Header(8, 1, 2), {0x20, 0xFF}), "does not decompress"},      // no literal 0
      {Joined(Header(8, 0, 4), {0x01, 'a', 'b'}), "does not decompress"},  // no end
      {Joined(Header(7, 0, 4), {}), "of type 7, not 8 or 9"},
      {Joined(Header(8, 0, 0x7FFFFFFF), {0xFF}), "more than the"},
      {Bytes{0xA8, 0x9F, 0x65, 0x72, 0x00}, "header is damaged"},
  };
  for (const Refusal& r : refusals) {
    Bytes out;
    std::string error;
    EXPECT_FALSE(DecompressResource(r.data, &out, &error)) << r.reason;
    EXPECT_NE(error.find(r.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace pict_cli
