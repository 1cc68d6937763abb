#include "format/packbits.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace pict {
namespace {

// Longest groups in bytes: a literal holds at most 128 items, a run 129
// (flag 0x80).
template <size_t kItem>
constexpr size_t kLiteralBytes = 128 * kItem;
template <size_t kItem>
constexpr size_t kRunBytes = 129 * kItem;
// 16-bit groups up to this size are copied or filled as one block of it.
constexpr size_t kShortGroupBytes = 32;
// A run is stored in whole 16-byte blocks.
template <size_t kItem>
constexpr size_t kRunStoreBytes = (kRunBytes<kItem> + 15) / 16 * 16;

// A run of 2-byte pixels; `count` bytes are written, so a cut run may end on
// the first byte of a pair.
void FillPairs(uint8_t* out, size_t count, uint8_t first, uint8_t second) {
  const uint16_t pair = static_cast<uint16_t>(first | (second << 8));  // stored as first, second
  size_t i = 0;
  for (; i + 2 <= count; i += 2) std::memcpy(out + i, &pair, 2);
  if (i < count) out[i] = first;
}

// The bulk of a row. While the row has room for the longest group (and the
// packed span for a literal's bytes), each group is copied or filled in
// fixed-size blocks: what is written past a group's end stays inside the row
// and is overwritten by the groups that follow or by the exact decoding of
// the row's end; what is read past a literal stays inside the packed span.
// Leaves `inPos` and `outPos` where the exact decoding takes over.
template <size_t kItem>
void UnpackWithSlack(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, size_t& inPos, size_t& outPos) {
  constexpr size_t kOutSlack = std::max(kLiteralBytes<kItem>, kRunStoreBytes<kItem>);
  constexpr size_t kInSlack = 1 + kLiteralBytes<kItem>;
  while (outSize - outPos >= kOutSlack && inPos < inSize) {
    const uint8_t flag = in[inPos];
    if (flag < 0x80) {
      if (inSize - inPos < kInSlack) return;
      const size_t literal = (static_cast<size_t>(flag) + 1) * kItem;
      // 16-bit photographs have many short groups: they take one small
      // block instead of the longest group's.
      if (kItem == 2 && literal <= kShortGroupBytes) {
        std::memcpy(out + outPos, in + inPos + 1, kShortGroupBytes);
      } else {
        std::memcpy(out + outPos, in + inPos + 1, kLiteralBytes<kItem>);
      }
      inPos += 1 + literal;
      outPos += literal;
      continue;
    }
    if (inSize - inPos < 1 + kItem) return;
    ++inPos;
    const __m128i value = kItem == 1 ? _mm_set1_epi8(static_cast<char>(in[inPos]))
                                     : _mm_set1_epi16(static_cast<short>(in[inPos] | in[inPos + 1] << 8));
    const size_t run = (257 - static_cast<size_t>(flag)) * kItem;
    const size_t stored = kItem == 2 && run <= kShortGroupBytes ? kShortGroupBytes : kRunStoreBytes<kItem>;
    for (size_t i = 0; i < stored; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + outPos + i), value);
    inPos += kItem;
    outPos += run;
  }
}

}  // namespace

size_t UnpackBitsRow(std::span<const uint8_t> packed, std::span<uint8_t> row, bool items16) {
  const uint8_t* in = packed.data();
  const size_t inSize = packed.size();
  uint8_t* out = row.data();
  const size_t outSize = row.size();
  const size_t itemSize = items16 ? 2 : 1;
  size_t inPos = 0;
  size_t outPos = 0;
  if (items16) {
    UnpackWithSlack<2>(in, inSize, out, outSize, inPos, outPos);
  } else {
    UnpackWithSlack<1>(in, inSize, out, outSize, inPos, outPos);
  }
  // The end of the row, group by group with every bound checked.
  while (outPos < outSize) {
    if (inPos >= inSize) {
      std::memset(out + outPos, 0, outSize - outPos);
      break;
    }
    const uint8_t flag = in[inPos++];
    const size_t room = outSize - outPos;
    if (flag < 0x80) {
      const size_t literal = (static_cast<size_t>(flag) + 1) * itemSize;
      const size_t written = std::min(literal, room);
      const size_t available = std::min(written, inSize - inPos);
      std::memcpy(out + outPos, in + inPos, available);
      if (available < written) std::memset(out + outPos + available, 0, written - available);
      inPos += std::min(literal, inSize - inPos);
      outPos += written;
      continue;
    }
    const size_t repeat = (257 - static_cast<size_t>(flag)) * itemSize;
    const size_t written = std::min(repeat, room);
    const uint8_t first = inPos < inSize ? in[inPos] : 0;
    if (itemSize == 1) {
      std::memset(out + outPos, first, written);
    } else {
      const uint8_t second = inPos + 1 < inSize ? in[inPos + 1] : 0;
      FillPairs(out + outPos, written, first, second);
    }
    inPos = std::min(inPos + itemSize, inSize);
    outPos += written;
  }
  return inPos;
}

}  // namespace pict
