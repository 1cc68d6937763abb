// The PackBits row decoder on its own, against a plain reading of the rule
// that it implements: every row it writes must equal the reference row, and
// it must stay inside both spans (AddressSanitizer watches the exact-size
// buffers).
//
// Control bytes, then the packed bytes:
//   0, 1  unpacked row bytes, modulo 8192
//   2     bit 0: 16-bit items
#include <cstring>
#include <vector>

#include "format/packbits.h"
#include "fuzz/fuzz_support.h"

using namespace pict_fuzz;

namespace {

constexpr size_t kControlSize = 3;
constexpr size_t kMaxRowBytes = 8192;

// A flag below 0x80 copies flag + 1 items, one of 0x80 or more repeats the
// next item 257 - flag times; the row is cut at its end and a missing packed
// byte reads as 0.
std::vector<uint8_t> ReferenceRow(std::span<const uint8_t> packed, size_t rowBytes, bool items16) {
  std::vector<uint8_t> row(rowBytes, 0);
  const size_t itemSize = items16 ? 2 : 1;
  auto packedByte = [&](size_t index) -> uint8_t { return index < packed.size() ? packed[index] : 0; };
  size_t in = 0;
  size_t out = 0;
  while (out < rowBytes && in < packed.size()) {
    const uint8_t flag = packed[in++];
    if (flag < 0x80) {
      const size_t bytes = (flag + 1u) * itemSize;
      for (size_t k = 0; k < bytes && out < rowBytes; ++k) row[out++] = packedByte(in + k);
      in += bytes;
    } else {
      const size_t count = 257u - flag;
      for (size_t k = 0; k < count * itemSize && out < rowBytes; ++k) row[out++] = packedByte(in + k % itemSize);
      in += itemSize;
    }
  }
  return row;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInput input(data, size, kControlSize);
  const size_t rowBytes = input.Control16(0) % kMaxRowBytes;
  const bool items16 = (input.Control(2) & 1) != 0;
  // Exact-size copies, so that a byte read or written past either end is caught.
  const std::vector<uint8_t> packed(input.Payload().begin(), input.Payload().end());
  std::vector<uint8_t> row(rowBytes, 0xCD);

  const size_t consumed = pict::UnpackBitsRow(packed, row, items16);
  Require(consumed <= packed.size(), "the decoder consumes no more than it is given");
  Require(row == ReferenceRow(packed, rowBytes, items16), "the decoded row equals the reference row");
  return 0;
}
