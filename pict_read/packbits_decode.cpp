#include "pict_read/packbits_decode.h"

#include <algorithm>
#include <cstring>

namespace pict {
namespace {

constexpr size_t kLongestLiteral = 256;  // 128 items of 2 bytes

// A run of 2-byte pixels; `count` bytes are written, so a cut run may end on
// the first byte of a pair.
void FillPairs(uint8_t* out, size_t count, uint8_t first, uint8_t second) {
  const uint16_t pair = static_cast<uint16_t>(first | (second << 8));  // stored as first, second
  size_t i = 0;
  for (; i + 2 <= count; i += 2) std::memcpy(out + i, &pair, 2);
  if (i < count) out[i] = first;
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
  while (outPos < outSize) {
    if (inPos >= inSize) {
      std::memset(out + outPos, 0, outSize - outPos);
      break;
    }
    const uint8_t flag = in[inPos++];
    const size_t room = outSize - outPos;
    if (flag < 0x80) {
      const size_t literal = (static_cast<size_t>(flag) + 1) * itemSize;
      if (room >= kLongestLiteral && inSize - inPos >= kLongestLiteral) {
        // Fixed-size copy: the bytes past the literal stay inside both
        // spans and are written again by what follows.
        std::memcpy(out + outPos, in + inPos, kLongestLiteral);
        inPos += literal;
        outPos += literal;
        continue;
      }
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
