// Region objects: a QuickDraw region kept in its own bytes (bands of spans
// as the differences between rows), so that a region costs what its file
// holds, however many rectangles its bands make. Its spans are counted
// when it is copied in (the work of rendering it); it is drawn band by band
// as rectangles.
#include <cairo.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/vector/vector_internal.h"

namespace qxvec {
namespace {

constexpr int32_t kHeaderBytes = 10;
constexpr int16_t kEnd = 0x7FFF;

const VectorRegionObject& AsRegion(const void* record) { return *static_cast<const VectorRegionObject*>(record); }
VectorRegionObject& AsRegion(void* record) { return *static_cast<VectorRegionObject*>(record); }

// The region's 16-bit values, read with a bound.
struct Values {
  const uint8_t* data;
  int32_t count;  // values
  int32_t at = 0;
  bool Next(int16_t* value) {
    if (at >= count) return false;
    *value = static_cast<int16_t>((data[2 * at] << 8) | data[2 * at + 1]);
    ++at;
    return true;
  }
};

Values ScanLines(const VectorRegionObject& region) {
  return {region.data + kHeaderBytes, (region.bytes - kHeaderBytes) / 2};
}

int16_t Value(const uint8_t* data, int index) {
  return static_cast<int16_t>((data[2 * index] << 8) | data[2 * index + 1]);
}

// Counts the spans of every band without keeping the bands: the toggled h
// values as a set of bits, and how many are set.
double CountSpans(const VectorRegionObject& region) {
  if (region.bytes <= kHeaderBytes) return 1;
  auto toggled = std::make_unique<std::bitset<65536>>();
  int64_t set = 0;
  double spans = 0;
  Values values = ScanLines(region);
  int16_t v = 0;
  while (values.Next(&v) && v != kEnd) {
    spans += static_cast<double>(set / 2);
    int16_t h = 0;
    while (values.Next(&h) && h != kEnd) {
      const size_t bit = static_cast<uint16_t>(h);
      set += toggled->test(bit) ? -1 : 1;
      toggled->flip(bit);
    }
  }
  return spans;
}

}  // namespace

int32_t ValidateRegion(void* record) {
  const VectorRegionObject& region = AsRegion(record);
  if (region.bytes < kHeaderBytes || region.data == nullptr) return QX_ERROR_BAD_RECORD;
  if (region.bytes > VECTOR_REGION_MAX_BYTES) return QX_ERROR_TOO_LARGE;
  if (!std::isfinite(region.origin.x) || !std::isfinite(region.origin.y)) return QX_ERROR_BAD_RECORD;
  return QX_SUCCESS;
}

int32_t CopyRegionArrays(const void* source, void* destination) {
  const VectorRegionObject& from = AsRegion(source);
  VectorRegionObject& to = AsRegion(destination);
  to.data = nullptr;
  if (from.data == nullptr || from.bytes <= 0) {
    to.bytes = 0;
    return QX_SUCCESS;
  }
  to.data = static_cast<uint8_t*>(AllocateBlock(static_cast<size_t>(from.bytes)));
  if (to.data == nullptr) return QX_ERROR_NO_MEMORY;
  std::memcpy(to.data, from.data, static_cast<size_t>(from.bytes));
  to.spans = CountSpans(to);
  return QX_SUCCESS;
}

void ReleaseRegionArrays(void* record) {
  VectorRegionObject& region = AsRegion(record);
  ReleaseBlock(region.data);
  region.data = nullptr;
}

Box RegionBounds(const void* record) {
  const VectorRegionObject& region = AsRegion(record);
  Box box;
  if (region.data == nullptr || region.bytes < kHeaderBytes) return box;
  const int top = Value(region.data, 1), left = Value(region.data, 2), bottom = Value(region.data, 3),
            right = Value(region.data, 4);
  if (bottom <= top || right <= left) return box;
  box.Add(region.origin.x + left, region.origin.y - top);
  box.Add(region.origin.x + right, region.origin.y - bottom);
  return box;
}

int64_t RegionRectangles(const void* record, int64_t limit, const std::function<void(const VectorClipRect&)>& emit) {
  const VectorRegionObject& region = AsRegion(record);
  if (region.data == nullptr || region.bytes < kHeaderBytes) return 0;
  const double ox = region.origin.x, oy = region.origin.y;
  auto rect = [&](int top, int left, int bottom, int right) {
    emit(VectorClipRect{ox + left, oy - top, ox + right, oy - bottom});
  };
  if (region.bytes == kHeaderBytes) {
    const int top = Value(region.data, 1), left = Value(region.data, 2), bottom = Value(region.data, 3),
              right = Value(region.data, 4);
    if (bottom <= top || right <= left || limit < 1) return 0;
    rect(top, left, bottom, right);
    return 1;
  }
  // The toggled h values, sorted: a band's spans are their pairs.
  std::vector<int> set, next, line;
  Values values = ScanLines(region);
  int64_t made = 0;
  int top = 0;
  int16_t v = 0;
  while (values.Next(&v) && v != kEnd) {
    if (v > top) {
      for (size_t i = 0; i + 1 < set.size(); i += 2) {
        if (made >= limit) return made;
        rect(top, set[i], v, set[i + 1]);
        ++made;
      }
    }
    line.clear();
    int16_t h = 0;
    while (values.Next(&h) && h != kEnd) line.push_back(h);
    std::sort(line.begin(), line.end());
    next.clear();
    std::set_symmetric_difference(set.begin(), set.end(), line.begin(), line.end(), std::back_inserter(next));
    set.swap(next);
    top = v;
  }
  return made;
}

void TraceRegion(void* cairoContext, const void* record, const ViewMapping& view) {
  auto* cr = static_cast<cairo_t*>(cairoContext);
  RegionRectangles(record, INT64_MAX, [&](const VectorClipRect& r) {
    const double x1 = view.X(r.x1), x2 = view.X(r.x2), y1 = view.Y(r.y1), y2 = view.Y(r.y2);
    cairo_rectangle(cr, std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1));
  });
}

}  // namespace qxvec
