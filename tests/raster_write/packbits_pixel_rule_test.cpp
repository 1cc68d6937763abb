// The 16-bit pixel encoder against the grouping rule written out step by
// step (groups of equal pixels; three or more make repeats, split into 128s
// with a last piece of flag 1 - count; everything else collected into
// literals of at most 128), on random rows of every length up to several
// hundred pixels, with runs long and short.
#include <gtest/gtest.h>

#include <random>

#include "pict_write/packbits_encode.h"
#include "support/picture_builder.h"

namespace pict_test {
namespace {

// `row` holds pixels low byte first; the result writes each high byte first.
Bytes PackPixelsByRule(const Bytes& row) {
  const size_t n = row.size() / 2;
  Bytes out, literal;
  auto flush = [&] {
    for (size_t at = 0; at < literal.size();) {
      const size_t pixels = std::min<size_t>((literal.size() - at) / 2, 128);
      out.push_back(static_cast<uint8_t>(pixels - 1));
      out.insert(out.end(), literal.begin() + at, literal.begin() + at + 2 * pixels);
      at += 2 * pixels;
    }
    literal.clear();
  };
  auto wire = [&](size_t i, Bytes& to) { to.insert(to.end(), {row[2 * i + 1], row[2 * i]}); };
  size_t k = 0;
  while (k < n) {
    size_t c = 0;  // further pixels equal to pixel k
    while (k + c + 1 < n && row[2 * (k + c + 1)] == row[2 * k] && row[2 * (k + c + 1) + 1] == row[2 * k + 1]) ++c;
    if (c >= 2) {
      flush();
      size_t copies = c + 1;
      for (; copies > 128; copies -= 128) {
        out.push_back(0x81);
        wire(k, out);
      }
      out.push_back(static_cast<uint8_t>(1 - copies));
      wire(k, out);
    } else {
      for (size_t j = 0; j <= c; ++j) wire(k, literal);
    }
    k += c + 1;
  }
  flush();
  return out;
}

TEST(PackBitsPixelRowRule, MatchesTheRuleOnManyRows) {
  std::mt19937 random(19);
  for (int trial = 0; trial < 4000; ++trial) {
    const size_t n = trial < 400 ? trial % 40 : random() % 900;
    // A small palette and runs of every length, some far past 128.
    const uint32_t runChance = 1 + random() % 8;
    Bytes row;
    uint16_t value = 0;
    for (size_t i = 0; i < n; ++i) {
      if (i == 0 || random() % runChance == 0) value = static_cast<uint16_t>((random() % 3) * 0x0101 + random() % 2);
      row.insert(row.end(), {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
    }
    Bytes literal(row.size());
    Bytes out(pict::PackBitsPixelRowBound(n) + 1, 0xCC);
    const size_t written = pict::PackBitsPixelRow(row, literal, out);
    ASSERT_EQ(out[written], 0xCC) << "wrote past what it reported, trial " << trial;
    out.resize(written);
    ASSERT_EQ(out, PackPixelsByRule(row)) << "pixels " << n << ", trial " << trial;
  }
}

}  // namespace
}  // namespace pict_test
