// PackBits encoding of byte rows and 16-bit pixel rows: the groups that each
// encoder chooses, its limits, and that what it writes decodes to the row.
#include "pict_write/packbits_encode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "raster_write/save_host.h"
#include "support/picture_builder.h"

namespace pict_test {
namespace {

Bytes Repeat(size_t n, uint8_t value) { return Bytes(n, value); }
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
Bytes Sequence(size_t n, uint8_t first = 0) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(first + i);
  return out;
}

Bytes Pack(const Bytes& row) {
  Bytes out(pict::PackBitsRowBound(row.size()) + 1, 0xCC);
  const size_t n = pict::PackBitsRow(row, out);
  EXPECT_EQ(out[n], 0xCC) << "wrote past what it reported";
  out.resize(n);
  return out;
}

// `row` holds 16-bit pixels low byte first.
Bytes PackPixels(const Bytes& row) {
  Bytes literal(row.size());
  Bytes out(pict::PackBitsPixelRowBound(row.size() / 2) + 1, 0xCC);
  const size_t n = pict::PackBitsPixelRow(row, literal, out);
  EXPECT_EQ(out[n], 0xCC) << "wrote past what it reported";
  out.resize(n);
  return out;
}

// Pixels from their values; stored low byte first as the host does.
Bytes Pixels(std::initializer_list<uint16_t> values) {
  Bytes out;
  for (uint16_t v : values) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  return out;
}
Bytes PixelRun(size_t n, uint16_t v) {
  Bytes out;
  for (size_t i = 0; i < n; ++i) out.insert(out.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
  return out;
}
// Pixels as the file holds them: high byte first.
Bytes Wire(std::initializer_list<uint16_t> values) {
  Bytes out;
  for (uint16_t v : values) out.insert(out.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
  return out;
}

Bytes Unpack(const Bytes& packed, size_t itemBytes) {
  std::string error;
  Bytes row = UnpackRow(packed, itemBytes, &error);
  EXPECT_EQ(error, "");
  return row;
}

// The byte encoder's rule step by step, kept apart from the encoder's fast
// scan so that the two are compared on many rows.
Bytes PackByRule(const Bytes& b) {
  Bytes out, literal;
  auto flush = [&] {
    if (literal.empty()) return;
    out.push_back(static_cast<uint8_t>(literal.size() - 1));
    out.insert(out.end(), literal.begin(), literal.end());
    literal.clear();
  };
  const size_t n = b.size();
  size_t i = 0;
  while (i < n) {
    size_t r = 0;
    while (r < 127 && i + r < n - 1 && b[i + r] == b[i + r + 1]) ++r;
    if (r >= 2) {
      flush();
      out.push_back(static_cast<uint8_t>(257 - (r + 1)));
      out.push_back(b[i]);
      i += r + 1;
    } else {
      if (literal.size() == 127) flush();
      literal.push_back(b[i]);
      ++i;
    }
  }
  flush();
  return out;
}

struct ByteCase {
  std::string name;
  Bytes row;
  Bytes packed;
};

class PackBitsRowCases : public testing::TestWithParam<ByteCase> {};

TEST_P(PackBitsRowCases, WritesTheseGroups) { EXPECT_EQ(Pack(GetParam().row), GetParam().packed); }

INSTANTIATE_TEST_SUITE_P(
    Groups, PackBitsRowCases,
    testing::Values(
        ByteCase{"Empty", {}, {}}, ByteCase{"OneByte", {0x42}, {0x00, 0x42}},
        ByteCase{"RepeatThenLiteral", {0xAA, 0xAA, 0xAA, 0x01, 0x02, 0x03}, {0xFE, 0xAA, 0x02, 0x01, 0x02, 0x03}},
        ByteCase{"PairsStayLiteral", {0x30, 0x30, 0x20, 0x20, 0x10, 0x10}, {0x05, 0x30, 0x30, 0x20, 0x20, 0x10, 0x10}},
        ByteCase{"TwoEqualBytes", {7, 7}, {0x01, 7, 7}}, ByteCase{"ThreeEqualBytes", {7, 7, 7}, {0xFE, 7}},
        ByteCase{"LiteralRepeatLiteral", {1, 2, 5, 5, 5, 5, 3}, {0x01, 1, 2, 0xFD, 5, 0x00, 3}},
        ByteCase{"LiteralsSplitAt127", Sequence(200), Concat({{0x7E}, Sequence(127), {0x48}, Sequence(73, 127)})},
        ByteCase{"Literal128IsTwoGroups", Sequence(128), Concat({{0x7E}, Sequence(127), {0x00, 127}})},
        ByteCase{"Repeat128", Repeat(128, 9), {0x81, 9}}, ByteCase{"Repeat129", Repeat(129, 9), {0x81, 9, 0x00, 9}},
        ByteCase{"Repeat130", Repeat(130, 9), {0x81, 9, 0x01, 9, 9}},
        ByteCase{"Repeat131", Repeat(131, 9), {0x81, 9, 0xFE, 9}},
        ByteCase{"Repeat300", Repeat(300, 9), {0x81, 9, 0x81, 9, 0xD5, 9}},
        // The repeat begins where three equal bytes begin, also past the
        // sixteen positions that are scanned at once.
        ByteCase{"RepeatAfter20Literals", Concat({Sequence(20, 1), Repeat(3, 0)}),
                 Concat({{0x13}, Sequence(20, 1), {0xFE, 0}})},
        ByteCase{"RepeatAtTheVeryEnd", Concat({Sequence(17, 1), Repeat(3, 0)}),
                 Concat({{0x10}, Sequence(17, 1), {0xFE, 0}})}),
    [](const testing::TestParamInfo<ByteCase>& info) { return info.param.name; });

TEST(PackBitsRow, MatchesTheRuleAndDecodesBackOnManyRows) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 3000; ++trial) {
    // Lengths around the sixteen-byte scan and the 127-byte literal limit,
    // values from a small alphabet so that runs of every length occur.
    const size_t n = trial < 600 ? trial % 60 : random() % 700;
    const int alphabet = 1 + static_cast<int>(random() % 4);
    Bytes row(n);
    for (size_t i = 0; i < n; ++i) {
      if (i > 0 && random() % 3 != 0)
        row[i] = row[i - 1];
      else
        row[i] = static_cast<uint8_t>(random() % alphabet);
    }
    const Bytes packed = Pack(row);
    ASSERT_EQ(packed, PackByRule(row)) << "length " << n << " trial " << trial;
    ASSERT_EQ(Unpack(packed, 1), row);
    ASSERT_LE(packed.size(), pict::PackBitsRowBound(n));
  }
}

TEST(PackBitsRow, WorstCaseFitsTheBoundExactly) {
  for (size_t n : {1u, 127u, 128u, 254u, 255u, 1000u}) {
    Bytes row(n);
    for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(i % 2);  // no three equal bytes
    EXPECT_EQ(Pack(row).size(), pict::PackBitsRowBound(n)) << n;
  }
}

TEST(PackBitsRow, RefusesADestinationBelowTheWorstCase) {
  const Bytes row = Sequence(10);
  Bytes out(pict::PackBitsRowBound(10) - 1, 0xCC);
  EXPECT_EQ(pict::PackBitsRow(row, out), 0u);
  EXPECT_EQ(out, Bytes(out.size(), 0xCC));
}

class PackBitsPixelRowCases : public testing::TestWithParam<ByteCase> {};

TEST_P(PackBitsPixelRowCases, WritesTheseGroups) { EXPECT_EQ(PackPixels(GetParam().row), GetParam().packed); }

Bytes DistinctPixels(size_t n) {
  Bytes out;
  for (size_t i = 0; i < n; ++i) out.insert(out.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8 | 0x40)});
  return out;
}
Bytes DistinctWire(size_t from, size_t n) {
  Bytes out;
  for (size_t i = from; i < from + n; ++i)
    out.insert(out.end(), {static_cast<uint8_t>(i >> 8 | 0x40), static_cast<uint8_t>(i)});
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Groups, PackBitsPixelRowCases,
    testing::Values(
        ByteCase{"Empty", {}, {}}, ByteCase{"OnePixelHighByteFirst", {0x34, 0x12}, {0x00, 0x12, 0x34}},
        ByteCase{"RepeatThenLiteral",
                 {0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x78, 0x56},
                 {0xFE, 0x12, 0x34, 0x00, 0x56, 0x78}},
        ByteCase{"TwoEqualPixelsAreALiteral", Pixels({0x1234, 0x1234}), Concat({{0x01}, Wire({0x1234, 0x1234})})},
        ByteCase{"PairsJoinTheLiteral", Pixels({1, 1, 2, 3, 3}), Concat({{0x04}, Wire({1, 1, 2, 3, 3})})},
        ByteCase{"Repeat128", PixelRun(128, 0xABCD), {0x81, 0xAB, 0xCD}},
        ByteCase{"Repeat129EndsInALiteralOfOne", PixelRun(129, 0xABCD), {0x81, 0xAB, 0xCD, 0x00, 0xAB, 0xCD}},
        ByteCase{"Repeat130EndsInARepeatOfTwo", PixelRun(130, 0xABCD), {0x81, 0xAB, 0xCD, 0xFF, 0xAB, 0xCD}},
        ByteCase{"Repeat256IsTwoFullGroups", PixelRun(256, 0xABCD), {0x81, 0xAB, 0xCD, 0x81, 0xAB, 0xCD}},
        ByteCase{"Repeat300", PixelRun(300, 0xABCD), {0x81, 0xAB, 0xCD, 0x81, 0xAB, 0xCD, 0xD5, 0xAB, 0xCD}},
        ByteCase{"Literal128IsOneGroup", DistinctPixels(128), Concat({{0x7F}, DistinctWire(0, 128)})},
        ByteCase{"Literal129", DistinctPixels(129),
                 Concat({{0x7F}, DistinctWire(0, 128), {0x00}, DistinctWire(128, 1)})},
        ByteCase{"LiteralFlushedBeforeARepeat", Concat({Pixels({5, 6}), PixelRun(3, 7), Pixels({8})}),
                 Concat({{0x01}, Wire({5, 6}), {0xFE, 0x00, 0x07, 0x00}, Wire({8})})}),
    [](const testing::TestParamInfo<ByteCase>& info) { return info.param.name; });

TEST(PackBitsPixelRow, DecodesBackOnManyRows) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 2000; ++trial) {
    const size_t n = random() % 600;
    Bytes row;
    uint16_t value = 0;
    for (size_t i = 0; i < n; ++i) {
      if (i == 0 || random() % 3 == 0) value = static_cast<uint16_t>(random() % 3 * 0x0101 + (random() % 2));
      row.insert(row.end(), {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
    }
    const Bytes packed = PackPixels(row);
    Bytes wire;
    for (size_t i = 0; i < row.size(); i += 2) wire.insert(wire.end(), {row[i + 1], row[i]});
    ASSERT_EQ(Unpack(packed, 2), wire) << "trial " << trial;
    ASSERT_LE(packed.size(), pict::PackBitsPixelRowBound(n));
  }
}

TEST(PackBitsPixelRow, RefusesShortBuffersAndOddRows) {
  const Bytes row = DistinctPixels(10);
  Bytes literal(row.size());
  Bytes out(pict::PackBitsPixelRowBound(10), 0xCC);
  Bytes shortLiteral(row.size() - 1);
  Bytes shortOut(pict::PackBitsPixelRowBound(10) - 1);
  EXPECT_EQ(pict::PackBitsPixelRow(row, shortLiteral, out), 0u);
  EXPECT_EQ(pict::PackBitsPixelRow(row, literal, shortOut), 0u);
  EXPECT_EQ(pict::PackBitsPixelRow({row.data(), row.size() - 1}, literal, out), 0u);
  EXPECT_EQ(out, Bytes(out.size(), 0xCC));
}

}  // namespace
}  // namespace pict_test
