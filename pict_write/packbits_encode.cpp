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
#if defined(__SSE2__)
  const __m128i repeated = _mm_set1_epi8(static_cast<char>(value));
  for (; limit - length >= 16; length += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + from + length));
    const unsigned equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, repeated)));
    if (equal != 0xFFFF) return length + static_cast<size_t>(__builtin_ctz(~equal));
  }
#endif
  while (length < limit && b[from + length] == value) ++length;
  return length;
}

// First pixel index q >= from with three equal pixels at q, q + 1, q + 2, or
// n when none follows.
size_t FindPixelRepeatStart(const uint8_t* p, size_t from, size_t n) {
  if (n < kShortestRepeat) return n;
  size_t q = from;
#if defined(__SSE2__)
  // The three loads read pixels q to q + 9.
  for (; q + 10 <= n; q += 8) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * q));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * q + 2));
    const __m128i afterNext = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * q + 4));
    const __m128i triple = _mm_and_si128(_mm_cmpeq_epi16(here, next), _mm_cmpeq_epi16(next, afterNext));
    const int mask = _mm_movemask_epi8(triple);
    if (mask != 0) return q + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
  }
#endif
  for (; q + 2 < n; ++q) {
    if (std::memcmp(p + 2 * q, p + 2 * q + 2, 2) == 0 && std::memcmp(p + 2 * q + 2, p + 2 * q + 4, 2) == 0) return q;
  }
  return n;
}

// Number of pixels from `from` on that equal pixel `from`, without limit.
size_t PixelRunLength(const uint8_t* p, size_t from, size_t n) {
  size_t end = from + 1;
#if defined(__SSE2__)
  uint16_t value;
  std::memcpy(&value, p + 2 * from, 2);
  const __m128i repeated = _mm_set1_epi16(static_cast<short>(value));
  for (; n - end >= 8; end += 8) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * end));
    const unsigned equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(here, repeated)));
    if (equal != 0xFFFF) return end + static_cast<size_t>(__builtin_ctz(~equal)) / 2 - from;
  }
#endif
  while (end < n && std::memcmp(p + 2 * end, p + 2 * from, 2) == 0) ++end;
  return end - from;
}

// `count` pixels of the host's order (low byte first) into `out` high byte
// first.
void SwapPixelBytes(const uint8_t* p, size_t count, uint8_t* out) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= count; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)));
  }
#endif
  for (; i < count; ++i) {
    out[2 * i] = p[2 * i + 1];
    out[2 * i + 1] = p[2 * i];
  }
}

// Copies n bytes, reading and writing nothing outside them. Literals are
// short and of every length: overlapping fixed-size moves instead of a copy
// of variable length, whose start-up costs more than the move itself.
void CopyLiteral(uint8_t* out, const uint8_t* in, size_t n) {
  if (n >= 16) {
#if defined(__SSE2__)
    for (size_t i = 0; i + 16 < n; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + n - 16)));
#else
    std::memcpy(out, in, n);
#endif
  } else if (n >= 8) {
    uint64_t head, tail;
    std::memcpy(&head, in, 8);
    std::memcpy(&tail, in + n - 8, 8);
    std::memcpy(out, &head, 8);
    std::memcpy(out + n - 8, &tail, 8);
  } else if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, in, 4);
    std::memcpy(&tail, in + n - 4, 4);
    std::memcpy(out, &head, 4);
    std::memcpy(out + n - 4, &tail, 4);
  } else {
    for (size_t i = 0; i < n; ++i) out[i] = in[i];
  }
}

// Literal of `count` items of `itemBytes` each, split into groups of at most
// `longest` items from the front.
size_t PutLiterals(const uint8_t* items, size_t count, size_t itemBytes, size_t longest, uint8_t* out) {
  size_t written = 0;
  while (count > 0) {
    const size_t group = std::min(count, longest);
    out[written++] = LiteralFlag(group);
    CopyLiteral(out + written, items, group * itemBytes);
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

  size_t k = 0;
  while (k < n) {
    // Pixels before the next three equal ones (pairs included) go to the
    // literal, swapped.
    const size_t repeatStart = FindPixelRepeatStart(p, k, n);
    SwapPixelBytes(p + 2 * k, repeatStart - k, literal.data() + 2 * collected);
    collected += repeatStart - k;
    k = repeatStart;
    if (k == n) break;
    const size_t run = PixelRunLength(p, k, n);
    size_t count = run;
    flushLiteral();
    for (; count > kLongestRepeat; count -= kLongestRepeat) {
      out[written++] = RepeatFlag(kLongestRepeat);
      putPixel(k);
    }
    // The last piece of a split repeat may hold 1 (a literal) or 2 pixels:
    // its flag is 1 - count in 8 bits either way.
    out[written++] = static_cast<uint8_t>(1 - count);
    putPixel(k);
    k += run;
  }
  flushLiteral();
  return written;
}

}  // namespace pict
