// PackBits compression of picture rows, as bit-map records store them: a
// flag byte f, then a literal of f + 1 items (f 0x00 to 0x7F) or one item
// repeated 257 - f times (f 0x81 to 0xFF). The flag 0x80 is never written.
//
// Free functions over spans, with no state and no allocation, so that the
// writer, fuzzers and benchmarks call them alike.
#ifndef PICT_WRITE_PACKBITS_ENCODE_H
#define PICT_WRITE_PACKBITS_ENCODE_H

#include <cstddef>
#include <cstdint>
#include <span>

namespace pict {

// Longest groups of each encoder. Byte rows keep literals to 127 bytes (the
// literal work area holds 128 and is never filled); pixel rows take 128.
inline constexpr size_t kLongestRepeat = 128;
inline constexpr size_t kLongestByteLiteral = 127;
inline constexpr size_t kLongestPixelLiteral = 128;

// Worst-case output: every item in a literal, one flag per longest literal.
constexpr size_t PackBitsRowBound(size_t bytes) {
  return bytes + (bytes + kLongestByteLiteral - 1) / kLongestByteLiteral;
}
constexpr size_t PackBitsPixelRowBound(size_t pixels) {
  return 2 * pixels + (pixels + kLongestPixelLiteral - 1) / kLongestPixelLiteral;
}

// Packs the bytes of `source` into `destination`; returns the bytes written.
// Three or more equal bytes make a repeat (of at most 128); everything else,
// pairs included, goes into literals of at most 127. An empty source writes
// nothing. A destination smaller than PackBitsRowBound(source.size()) is
// refused: nothing is written and 0 is returned.
size_t PackBitsRow(std::span<const uint8_t> source, std::span<uint8_t> destination);

// Packs 16-bit pixels (stored low byte first in `source`, two bytes each)
// into `destination`, each pixel written high byte first; returns the bytes
// written. Runs of three or more equal pixels are repeats; a run longer than
// 128 is split into groups of 128 and a last piece of whatever is left (a
// repeat of 2, or a literal of 1). Other pixels are collected, swapped, in
// `literal` (room for every pixel of the row: 2 bytes each) and written in
// literals of at most 128 before each repeat and at the end. A source of odd
// length, or a `literal` or `destination` smaller than stated, is refused:
// nothing is written and 0 is returned.
size_t PackBitsPixelRow(std::span<const uint8_t> source, std::span<uint8_t> literal, std::span<uint8_t> destination);

}  // namespace pict

#endif
