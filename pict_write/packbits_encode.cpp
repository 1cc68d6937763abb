#include "pict_write/packbits_encode.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pict {
namespace {

// A repeat needs three equal items: pairs stay in literals.
constexpr size_t kShortestRepeat = 3;

uint8_t RepeatFlag(size_t count) { return static_cast<uint8_t>(257 - count); }
uint8_t LiteralFlag(size_t count) { return static_cast<uint8_t>(count - 1); }

// First position p >= from with b[p] == b[p + 1] == b[p + 2], or n when no
// three equal bytes follow. Literal bytes are by far the common case in
// photographs, so sixteen positions are tested at once.
size_t FindRepeatStart(const uint8_t* b, size_t from, size_t n) {
  if (n < kShortestRepeat) return n;
  size_t p = from;
#if defined(__SSE2__)
  // The three loads read b[p] to b[p + 17].
  for (; n - p >= 18; p += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + p + 1));
    const __m128i afterNext = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + p + 2));
    const __m128i triple = _mm_and_si128(_mm_cmpeq_epi8(here, next), _mm_cmpeq_epi8(next, afterNext));
    const int mask = _mm_movemask_epi8(triple);
    if (mask != 0) return p + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; p + 2 < n; ++p) {
    if (b[p] == b[p + 1] && b[p + 1] == b[p + 2]) return p;
  }
  return n;
}

// Number of bytes from `from` on that equal b[from], at most 128.
size_t RepeatLength(const uint8_t* b, size_t from, size_t n) {
  const size_t limit = std::min(n - from, kLongestRepeat);
  const uint8_t value = b[from];
  size_t length = 1;
  while (length < limit && b[from + length] == value) ++length;
  return length;
}

// Literal of `count` items of `itemBytes` each, split into groups of at most
// `longest` items from the front.
size_t PutLiterals(const uint8_t* items, size_t count, size_t itemBytes, size_t longest, uint8_t* out) {
  size_t written = 0;
  while (count > 0) {
    const size_t group = std::min(count, longest);
    out[written++] = LiteralFlag(group);
    std::memcpy(out + written, items, group * itemBytes);
    written += group * itemBytes;
    items += group * itemBytes;
    count -= group;
  }
  return written;
}

}  // namespace

size_t PackBitsRow(std::span<const uint8_t> source, std::span<uint8_t> destination) {
  const size_t n = source.size();
  if (destination.size() < PackBitsRowBound(n)) return 0;
  const uint8_t* b = source.data();
  uint8_t* out = destination.data();
  size_t written = 0;
  size_t i = 0;
  while (i < n) {
    const size_t repeatStart = FindRepeatStart(b, i, n);
    written += PutLiterals(b + i, repeatStart - i, 1, kLongestByteLiteral, out + written);
    i = repeatStart;
    if (i == n) break;
    const size_t length = RepeatLength(b, i, n);
    out[written++] = RepeatFlag(length);
    out[written++] = b[i];
    i += length;
  }
  return written;
}

size_t PackBitsPixelRow(std::span<const uint8_t> source, std::span<uint8_t> literal, std::span<uint8_t> destination) {
  if (source.size() % 2 != 0) return 0;
  const size_t n = source.size() / 2;
  if (literal.size() < 2 * n || destination.size() < PackBitsPixelRowBound(n)) return 0;
  const uint8_t* p = source.data();
  uint8_t* out = destination.data();
  size_t written = 0;
  size_t collected = 0;  // pixels waiting in `literal`, high byte first

  auto flushLiteral = [&] {
    written += PutLiterals(literal.data(), collected, 2, kLongestPixelLiteral, out + written);
    collected = 0;
  };
  auto putPixel = [&](size_t index) {
    out[written++] = p[2 * index + 1];
    out[written++] = p[2 * index];
  };

  // Pixels are compared as 16-bit words and swapped into the literal as
  // they are collected.
  auto pixelAt = [p](size_t index) {
    uint16_t value;
    std::memcpy(&value, p + 2 * index, 2);
    return value;
  };
  uint8_t* collecting = literal.data();
  size_t k = 0;
  while (k < n) {
    const uint16_t value = pixelAt(k);
    size_t end = k + 1;
    while (end < n && pixelAt(end) == value) ++end;
    size_t count = end - k;
    if (count < kShortestRepeat) {
      for (size_t j = k; j < end; ++j, ++collected) {
        collecting[2 * collected] = p[2 * j + 1];
        collecting[2 * collected + 1] = p[2 * j];
      }
    } else {
      flushLiteral();
      for (; count > kLongestRepeat; count -= kLongestRepeat) {
        out[written++] = RepeatFlag(kLongestRepeat);
        putPixel(k);
      }
      // The last piece of a split repeat may hold 1 (a literal) or 2 pixels:
      // its flag is 1 - count in 8 bits either way.
      out[written++] = static_cast<uint8_t>(1 - count);
      putPixel(k);
    }
    k = end;
  }
  flushLiteral();
  return written;
}

}  // namespace pict
