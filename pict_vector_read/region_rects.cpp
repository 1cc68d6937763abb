#include "pict_vector_read/region_rects.h"

#include <algorithm>
#include <climits>

namespace pict {
namespace {

// Every h of a line toggles: the spans of a band of rows are the pairs of
// the h values toggled an odd number of times so far.
constexpr int32_t kRegionEnd = 0x7FFF;

// The toggled h values, kept sorted, with a second buffer to merge into.
struct SpanSet {
  int32_t* values = nullptr;
  int32_t* next = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

// The symmetric difference of the set and the line's values (ascending, as
// regions store them). False for a line out of order or too long.
bool ToggleLine(SpanSet& set, BigEndianReader& data) {
  int32_t kept = 0, i = 0, previous = INT32_MIN;
  for (;;) {
    int16_t h = 0;
    if (!data.ReadS16(h)) return false;
    if (h == kRegionEnd) break;
    if (h < previous) return false;
    previous = h;
    while (i < set.count && set.values[i] < h) {
      if (kept >= set.capacity) return false;
      set.next[kept++] = set.values[i++];
    }
    if (i < set.count && set.values[i] == h) {
      ++i;  // toggled off
    } else {
      if (kept >= set.capacity) return false;
      set.next[kept++] = h;
    }
  }
  while (i < set.count) {
    if (kept >= set.capacity) return false;
    set.next[kept++] = set.values[i++];
  }
  std::swap(set.values, set.next);
  set.count = kept;
  return true;
}

// Calls emit(top, left, bottom, right) in picture coordinates for every
// rectangle of the scan-line data, at most `limit` of them; returns how many
// it made, or -1 when the scratch memory is refused.
template <typename Emit>
int32_t DecodeRegion(BigEndianReader data, int32_t limit, Emit&& emit) {
  const int32_t capacity = static_cast<int32_t>(data.remaining() / 2) + 1;
  KernelBlock first, second;
  if (!first.Allocate(capacity * 4).ok() || !second.Allocate(capacity * 4).ok()) return -1;
  SpanSet set{reinterpret_cast<int32_t*>(first.bytes()), reinterpret_cast<int32_t*>(second.bytes()), 0, capacity};
  int32_t made = 0;
  int32_t top = 0;
  for (;;) {
    int16_t v = 0;
    if (!data.ReadS16(v) || v == kRegionEnd) return made;
    for (int32_t i = 0; i + 1 < set.count && v > top; i += 2) {
      if (made >= limit) return made;
      emit(top, set.values[i], static_cast<int32_t>(v), set.values[i + 1]);
      ++made;
    }
    if (!ToggleLine(set, data)) return made;
    top = v;
  }
}

}  // namespace

Status DecodeRegionRects(const BigEndianReader& scanLines, RegionRects& rects) {
  const int32_t count = DecodeRegion(scanLines, kMaxRegionRectangles, [](int32_t, int32_t, int32_t, int32_t) {});
  if (count < 0) return ERROR_NO_MEMORY;
  rects.count = 0;
  if (count == 0) return kSuccess;
  RETURN_IF_FAILED(rects.block.Allocate(count * static_cast<int32_t>(sizeof(RegionRect))));
  RegionRect* out = rects.at();
  const int32_t again = DecodeRegion(scanLines, count, [&](int32_t top, int32_t left, int32_t bottom, int32_t right) {
    out[rects.count++] = {top, left, bottom, right};
  });
  return again == count ? kSuccess : ERROR_NO_MEMORY;
}

}  // namespace pict
