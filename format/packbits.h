// PackBits row decoding as bit-map records use it: a flag byte below 0x80
// starts a literal of flag + 1 items, one of 0x80 or more repeats the next
// item 257 - flag times (0x80 is a run of 129, not a no-op). Items are bytes,
// or 2-byte pixels in 16-bit pictures.
#ifndef FORMAT_PACKBITS_H
#define FORMAT_PACKBITS_H

#include <cstddef>
#include <cstdint>
#include <span>

namespace pict {

// Decodes `packed` into all of `row`. A literal or run that would pass the
// end of the row is cut there and the packed bytes left over are dropped;
// when the packed bytes run out first, the rest of the row is zero (as if
// they were followed by zeros). Returns the packed bytes consumed. Never
// reads or writes outside the two spans; allocates nothing.
size_t UnpackBitsRow(std::span<const uint8_t> packed, std::span<uint8_t> row, bool items16);

}  // namespace pict

#endif
