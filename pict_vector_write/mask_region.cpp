#include "pict_vector_write/mask_region.h"

#include <algorithm>

#include "format/big_endian.h"
#include "kernel_io/kernel_io.h"

namespace pict {
namespace {

constexpr int32_t kRegionEnd = 0x7FFF;
constexpr int32_t kHeaderBytes = 10;  // size and bounding box

// Bytes of one line of `points` inversion points: v, the h values, 0x7FFF.
int32_t LineBytes(int32_t points) { return 4 + 2 * points; }

// The h values of a band: its spans' ends, ascending, apart.
struct Ends {
  int32_t* at = nullptr;
  int32_t count = 0;
};

// out := the values in exactly one of a and b (both ascending); the count.
int32_t Toggled(const Ends& a, const Ends& b, int32_t* out) {
  int32_t i = 0, j = 0, n = 0;
  while (i < a.count || j < b.count) {
    if (j == b.count || (i < a.count && a.at[i] < b.at[j])) {
      out[n++] = a.at[i++];
    } else if (i == a.count || b.at[j] < a.at[i]) {
      out[n++] = b.at[j++];
    } else {
      ++i;
      ++j;
    }
  }
  return n;
}

// One region being built: its lines behind a header filled when it closes.
class Piece {
 public:
  Piece(uint8_t* buffer, int32_t capacity, MaskRegionSink sink, void* user)
      : buffer_(buffer), capacity_(capacity), sink_(sink), user_(user) {}

  bool open() const { return open_; }
  int32_t used() const { return used_; }
  int32_t bottom() const { return bottom_; }

  void Start() {
    open_ = true;
    used_ = kHeaderBytes;
    lines_ = 0;
    bands_ = 0;
    rectangular_ = false;
  }
  // A line of inversion points at v.
  void AddLine(int32_t v, const int32_t* points, int32_t count) {
    BigEndianWriter out(buffer_ + used_, static_cast<size_t>(capacity_ - used_));
    bool ok = out.PutU16(static_cast<uint16_t>(v));
    for (int32_t i = 0; i < count; ++i) ok = ok && out.PutU16(static_cast<uint16_t>(points[i]));
    ok = ok && out.PutU16(kRegionEnd);
    (void)ok;  // the caller made room
    used_ += LineBytes(count);
    rectangular_ = lines_ == 0 && count == 2;
    ++lines_;
  }
  // The band (of spans, from the top down) whose lines were just added.
  void AddBand(int32_t top, int32_t bottom, const Ends& ends) {
    if (bands_++ == 0) {
      top_ = top;
      left_ = ends.at[0];
      right_ = ends.at[ends.count - 1];
    }
    left_ = std::min(left_, ends.at[0]);
    right_ = std::max(right_, ends.at[ends.count - 1]);
    bottom_ = bottom;
  }
  // Ends the region with the last band's closing line and hands it over.
  Status Close(const Ends& last) {
    open_ = false;
    int32_t size = kHeaderBytes;
    if (!rectangular_) {
      AddLine(bottom_, last.at, last.count);
      BigEndianWriter end(buffer_ + used_, 2);
      if (!end.PutU16(kRegionEnd)) return ERROR_INVALID_REQUEST;
      size = used_ + 2;
    }
    BigEndianWriter head(buffer_, kHeaderBytes);
    if (!head.PutU16(static_cast<uint16_t>(size)) || !head.PutRect(top_, left_, bottom_, right_))
      return ERROR_INVALID_REQUEST;
    return sink_(buffer_, size, user_);
  }

 private:
  uint8_t* buffer_;
  int32_t capacity_;
  MaskRegionSink sink_;
  void* user_;
  bool open_ = false;
  int32_t used_ = 0;
  int32_t lines_ = 0;
  int32_t bands_ = 0;
  bool rectangular_ = false;
  int32_t top_ = 0, left_ = 0, bottom_ = 0, right_ = 0;
};

// A band too wide for one region: pieces of its spans, each a region of one
// band.
Status WriteWideBand(Piece& piece, int32_t top, int32_t bottom, const Ends& ends, int32_t maxBytes) {
  const int32_t perPiece = std::max(1, (maxBytes - kHeaderBytes - 2 - 2 * LineBytes(0)) / 8) * 2;
  for (int32_t at = 0; at < ends.count; at += perPiece) {
    const Ends part{ends.at + at, std::min(perPiece, ends.count - at)};
    piece.Start();
    piece.AddLine(top, part.at, part.count);
    piece.AddBand(top, bottom, part);
    RETURN_IF_FAILED(piece.Close(part));
  }
  return kSuccess;
}

}  // namespace

Status EncodeMaskRegions(const MaskRect* rects, int32_t count, int32_t maxBytes, MaskRegionSink sink, void* user) {
  if (count <= 0) return kSuccess;
  maxBytes = std::clamp(maxBytes, 64, kMaxMaskRegionBytes);
  // The rectangles with area, by their top; and every top and bottom.
  KernelBlock sortedBlock, rowsBlock, activeBlock, spanBlock, endsBlock, pieceBlock;
  RETURN_IF_FAILED(sortedBlock.Allocate(count * static_cast<int32_t>(sizeof(MaskRect))));
  RETURN_IF_FAILED(rowsBlock.Allocate(count * 2 * static_cast<int32_t>(sizeof(int32_t))));
  auto* sorted = reinterpret_cast<MaskRect*>(sortedBlock.bytes());
  auto* rows = reinterpret_cast<int32_t*>(rowsBlock.bytes());
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (rects[i].bottom <= rects[i].top || rects[i].right <= rects[i].left) continue;
    sorted[n] = rects[i];
    rows[2 * n] = rects[i].top;
    rows[2 * n + 1] = rects[i].bottom;
    ++n;
  }
  if (n == 0) return kSuccess;
  std::sort(sorted, sorted + n, [](const MaskRect& a, const MaskRect& b) { return a.top < b.top; });
  std::sort(rows, rows + 2 * n);
  const int32_t rowCount = static_cast<int32_t>(std::unique(rows, rows + 2 * n) - rows);

  // Per band: the rectangles over it, their spans merged into ends (at most
  // 2n); the ends of the band above; the points toggled between them (4n).
  RETURN_IF_FAILED(activeBlock.Allocate(n * static_cast<int32_t>(sizeof(int32_t))));
  RETURN_IF_FAILED(spanBlock.Allocate(n * static_cast<int32_t>(sizeof(MaskRect))));
  RETURN_IF_FAILED(endsBlock.Allocate(n * 8 * static_cast<int32_t>(sizeof(int32_t))));
  RETURN_IF_FAILED(pieceBlock.Allocate(maxBytes));
  auto* active = reinterpret_cast<int32_t*>(activeBlock.bytes());
  auto* spans = reinterpret_cast<MaskRect*>(spanBlock.bytes());
  auto* endsArea = reinterpret_cast<int32_t*>(endsBlock.bytes());
  Ends above{endsArea, 0}, band{endsArea + 2 * n, 0};
  int32_t* toggled = endsArea + 4 * n;
  Piece piece(pieceBlock.bytes(), maxBytes, sink, user);

  int32_t activeCount = 0, next = 0;
  int64_t work = 0;
  for (int32_t r = 0; r + 1 < rowCount; ++r) {
    const int32_t top = rows[r], bottom = rows[r + 1];
    int32_t kept = 0;
    for (int32_t i = 0; i < activeCount; ++i) {
      if (sorted[active[i]].bottom > top) active[kept++] = active[i];
    }
    activeCount = kept;
    while (next < n && sorted[next].top == top) active[activeCount++] = next++;
    work += activeCount;
    if (work > kMaxMaskBandWork) return ERROR_INVALID_REQUEST;
    for (int32_t i = 0; i < activeCount; ++i) spans[i] = sorted[active[i]];
    std::sort(spans, spans + activeCount, [](const MaskRect& a, const MaskRect& b) { return a.left < b.left; });
    band.count = 0;
    for (int32_t i = 0; i < activeCount; ++i) {
      if (band.count > 0 && spans[i].left <= band.at[band.count - 1]) {
        band.at[band.count - 1] = std::max(band.at[band.count - 1], spans[i].right);
      } else {
        band.at[band.count++] = spans[i].left;
        band.at[band.count++] = spans[i].right;
      }
    }
    if (band.count == 0) continue;  // a gap between rectangles

    // The lines this band adds: what it toggles against the band above, or
    // (after a gap) the band above's closing line and its own ends.
    const bool joins = piece.open() && piece.bottom() == top;
    const int32_t toggledCount = joins ? Toggled(above, band, toggled) : 0;
    int32_t adds = joins ? (toggledCount > 0 ? LineBytes(toggledCount) : 0) : LineBytes(band.count);
    if (piece.open() && !joins) adds += LineBytes(above.count);
    const int32_t closing = LineBytes(band.count) + 2;
    if (piece.open() && piece.used() + adds + closing > maxBytes) RETURN_IF_FAILED(piece.Close(above));
    if (!piece.open()) {
      if (kHeaderBytes + 2 * LineBytes(band.count) + 2 > maxBytes) {
        RETURN_IF_FAILED(WriteWideBand(piece, top, bottom, band, maxBytes));
        continue;
      }
      piece.Start();
      piece.AddLine(top, band.at, band.count);
    } else if (joins) {
      if (toggledCount > 0) piece.AddLine(top, toggled, toggledCount);
    } else {
      piece.AddLine(piece.bottom(), above.at, above.count);
      piece.AddLine(top, band.at, band.count);
    }
    piece.AddBand(top, bottom, band);
    std::swap(above, band);
  }
  if (piece.open()) RETURN_IF_FAILED(piece.Close(above));
  return kSuccess;
}

}  // namespace pict
