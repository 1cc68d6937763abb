// The row decoder against a plain reading of the PackBits rules, on random
// packed bytes (well-formed or not) and rows from empty to wide: the block
// copies of the decoder's fast path must give the same row, consume the same
// packed bytes and write nothing outside the row.
#include <gtest/gtest.h>

#include <random>

#include "format/packbits.h"
#include "support/picture_builder.h"

namespace pict_test {
namespace {

// One item at a time, every rule spelled out.
Bytes DecodeByRule(const Bytes& packed, size_t rowBytes, size_t itemSize, size_t* consumed) {
  Bytes row;
  size_t in = 0;
  while (row.size() < rowBytes) {
    if (in >= packed.size()) {
      row.resize(rowBytes, 0);  // packed bytes ran out: the rest is zero
      break;
    }
    const uint8_t flag = packed[in++];
    if (flag < 0x80) {
      for (size_t i = 0; i < (flag + 1u) * itemSize; ++i) {
        const uint8_t byte = in < packed.size() ? packed[in++] : 0;
        if (row.size() < rowBytes) row.push_back(byte);
      }
    } else {
      Bytes item(itemSize, 0);
      for (size_t i = 0; i < itemSize && in < packed.size(); ++i) item[i] = packed[in++];
      for (size_t k = 0; k < 257u - flag; ++k)
        for (size_t i = 0; i < itemSize && row.size() < rowBytes; ++i) row.push_back(item[i]);
    }
  }
  *consumed = in;
  return row;
}

// Packed bytes of random groups: long and short literals and runs, flag 0x80
// among them, often cut off anywhere.
Bytes RandomPacked(std::mt19937& random, size_t itemSize) {
  Bytes packed;
  const size_t groups = random() % 40;
  for (size_t g = 0; g < groups; ++g) {
    const uint32_t kind = random() % 4;
    const uint8_t flag = kind == 0   ? static_cast<uint8_t>(random() % 8)           // short literal
                         : kind == 1 ? static_cast<uint8_t>(0x70 + random() % 16)   // long literal
                         : kind == 2 ? static_cast<uint8_t>(0xF8 + random() % 8)    // short run
                                     : static_cast<uint8_t>(0x80 + random() % 16);  // long run
    packed.push_back(flag);
    const size_t items = flag < 0x80 ? flag + 1u : 1u;
    for (size_t i = 0; i < items * itemSize; ++i) packed.push_back(static_cast<uint8_t>(random()));
  }
  if (random() % 3 == 0 && !packed.empty()) packed.resize(random() % packed.size());
  return packed;
}

TEST(UnpackBitsRowRandom, MatchesTheRulesOnRandomRows) {
  std::mt19937 random(2024);
  for (int trial = 0; trial < 20000; ++trial) {
    const bool items16 = trial % 2 == 1;
    const size_t itemSize = items16 ? 2 : 1;
    const Bytes packed = RandomPacked(random, itemSize);
    const size_t rowBytes = trial % 5 == 0 ? random() % 40 : random() % 3000;
    size_t expectedConsumed = 0;
    const Bytes expected = DecodeByRule(packed, rowBytes, itemSize, &expectedConsumed);

    Bytes out(rowBytes + 32, 0xEE);  // guards on both sides
    const size_t consumed = pict::UnpackBitsRow(packed, std::span<uint8_t>(out.data() + 16, rowBytes), items16);
    ASSERT_EQ(Bytes(out.begin() + 16, out.end() - 16), expected) << "trial " << trial;
    ASSERT_EQ(consumed, expectedConsumed) << "trial " << trial;
    for (size_t i = 0; i < 16; ++i) {
      ASSERT_EQ(out[i], 0xEE) << "wrote before the row, trial " << trial;
      ASSERT_EQ(out[out.size() - 1 - i], 0xEE) << "wrote past the row, trial " << trial;
    }
  }
}

}  // namespace
}  // namespace pict_test
