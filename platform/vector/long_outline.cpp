#include "platform/vector/long_outline.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace qxvec {
namespace {

// Samples a pixel along each axis when antialiased (cairo's fast grid).
constexpr int kSamples = 4;
// The mask of one band of rows: at most this many bytes.
constexpr size_t kMaskBytes = size_t{1} << 20;
// Turns closer to a straight line than this have no join to fill.
constexpr double kStraight = 1e-12;

struct DevicePoint {
  double x = 0, y = 0;
};

struct Figure {
  std::vector<DevicePoint> points;
  bool closed = false;
};

// An edge from top to bottom; `winding` +1 when the outline runs down it.
struct Edge {
  double x0, y0, x1, y1;
  int winding;
};

// The pixels that a band may touch: [left, right) x [top, bottom).
struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return left >= right || top >= bottom; }
};

bool Finite(const DevicePoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void AddEdge(std::vector<Edge>* edges, const DevicePoint& a, const DevicePoint& b) {
  if (a.y == b.y || !Finite(a) || !Finite(b)) return;
  if (a.y < b.y) {
    edges->push_back({a.x, a.y, b.x, b.y, 1});
  } else {
    edges->push_back({b.x, b.y, a.x, a.y, -1});
  }
}

// A closed polygon, turned so that its inside winds +1: shapes added so
// are united by the non-zero rule.
void AddPositivePolygon(std::vector<Edge>* edges, const DevicePoint* points, size_t count) {
  double area = 0;
  for (size_t i = 0; i < count; ++i) {
    const DevicePoint& a = points[i];
    const DevicePoint& b = points[(i + 1) % count];
    area += a.x * b.y - b.x * a.y;
  }
  const bool reversed = area < 0;
  for (size_t i = 0; i < count; ++i) {
    const DevicePoint& a = points[i];
    const DevicePoint& b = points[(i + 1) % count];
    reversed ? AddEdge(edges, b, a) : AddEdge(edges, a, b);
  }
}

// The outline's figures in device space, as cairo would trace them: a
// line after a closed figure starts a new one at that figure's start.
std::vector<Figure> FiguresOf(cairo_t* cr, const Outline& outline, const ViewMapping& view) {
  std::vector<Figure> figures;
  for (size_t i = 0; i < outline.points.size(); ++i) {
    const uint8_t type = outline.types[i];
    DevicePoint p{view.X(outline.points[i].x), view.Y(outline.points[i].y)};
    cairo_user_to_device(cr, &p.x, &p.y);
    if (type == VECTOR_SEGMENT_MOVE || type == VECTOR_SEGMENT_MOVE_CLOSE || figures.empty()) {
      figures.emplace_back();
    } else if (figures.back().closed) {
      const DevicePoint start = figures.back().points.front();
      figures.emplace_back();
      figures.back().points.push_back(start);
    }
    figures.back().points.push_back(p);
    if (type == VECTOR_SEGMENT_LINE_CLOSE) figures.back().closed = true;
  }
  return figures;
}

// The edges' bounds within the clip and the surface.
PixelBox DrawableBox(cairo_t* cr, const std::vector<Edge>& edges) {
  PixelBox box;
  if (edges.empty()) return box;
  double lowX = HUGE_VAL, lowY = HUGE_VAL, highX = -HUGE_VAL, highY = -HUGE_VAL;
  for (const Edge& e : edges) {
    lowX = std::min({lowX, e.x0, e.x1});
    highX = std::max({highX, e.x0, e.x1});
    lowY = std::min(lowY, e.y0);
    highY = std::max(highY, e.y1);
  }
  double clip[4];
  cairo_clip_extents(cr, &clip[0], &clip[1], &clip[2], &clip[3]);
  double clipLowX = HUGE_VAL, clipLowY = HUGE_VAL, clipHighX = -HUGE_VAL, clipHighY = -HUGE_VAL;
  for (const auto& [cx, cy] : {std::pair{0, 1}, std::pair{2, 1}, std::pair{0, 3}, std::pair{2, 3}}) {
    double x = clip[cx], y = clip[cy];
    cairo_user_to_device(cr, &x, &y);
    clipLowX = std::min(clipLowX, x);
    clipHighX = std::max(clipHighX, x);
    clipLowY = std::min(clipLowY, y);
    clipHighY = std::max(clipHighY, y);
  }
  cairo_surface_t* target = cairo_get_target(cr);
  const double width = cairo_image_surface_get_width(target);
  const double height = cairo_image_surface_get_height(target);
  // Within the surface before the conversions (edges may lie far outside).
  box.left = static_cast<int>(std::clamp(std::max(std::floor(lowX), std::floor(clipLowX)), 0.0, width));
  box.top = static_cast<int>(std::clamp(std::max(std::floor(lowY), std::floor(clipLowY)), 0.0, height));
  box.right = static_cast<int>(std::clamp(std::min(std::ceil(highX), std::ceil(clipHighX)), 0.0, width));
  box.bottom = static_cast<int>(std::clamp(std::min(std::ceil(highY), std::ceil(clipHighY)), 0.0, height));
  return box;
}

// An edge met by the sample rows being filled: the cell of its crossing in
// fixed point (32 fraction bits, rounded up by the bias: the cell is the
// high word), what it moves by the next row, and the rows that it crosses.
struct ActiveEdge {
  int64_t at, step;
  int32_t nextRow, lastRow;
  int32_t winding;
};

constexpr double kFixedOne = 4294967296.0;  // 2^32
constexpr int64_t kRoundUp = (int64_t{1} << 32) - 1;

// The first sample row (at (k + 0.5) / samples) at or below y, for y
// within a pixel of the box: rounded up by truncation and one comparison.
int32_t FirstRowBelow(double y, int samples) {
  const double row = y * samples - 0.5;
  const auto down = static_cast<int32_t>(row);
  return down + (row > down);
}

// Where the edge is at height y (within its rows): by the fraction of its
// height, which stays finite however steep or flat the edge.
double XAt(const Edge& e, double y) {
  const double along = std::clamp((y - e.y0) / (e.y1 - e.y0), 0.0, 1.0);
  return e.x0 + (e.x1 - e.x0) * along;
}

// The edge's pieces left of `low`, between, and right of `high`, the outer
// ones moved onto the bound: a crossing left of every sample counts alike
// wherever it lies, so winding numbers inside the bounds are kept.
int ClipEdgeAcross(const Edge& e, double low, double high, Edge pieces[3]) {
  double cuts[4] = {e.y0, 0, 0, e.y1};
  int count = 1;
  for (const double bound : {low, high}) {
    if ((e.x0 - bound) * (e.x1 - bound) < 0) cuts[count++] = e.y0 + (bound - e.x0) * (e.y1 - e.y0) / (e.x1 - e.x0);
  }
  cuts[count] = e.y1;
  if (count == 3 && cuts[1] > cuts[2]) std::swap(cuts[1], cuts[2]);
  int made = 0;
  for (int i = 0; i < count; ++i) {
    const double top = cuts[i], bottom = cuts[i + 1];
    if (!(bottom > top)) continue;
    const double xTop = i == 0 ? e.x0 : XAt(e, top);
    const double xBottom = i + 1 == count ? e.x1 : XAt(e, bottom);
    pieces[made++] = {std::clamp(xTop, low, high), top, std::clamp(xBottom, low, high), bottom, e.winding};
  }
  return made;
}

// A pixel row's coverage from the cells of its four sample rows (four to a
// cell, side by side): the running sums of the four rows in one vector,
// each pixel the count of its sixteen samples inside.
void CoverRow4(const int32_t* cells, int width, bool evenOdd, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi32(1);
  __m128i winding = zero;
  for (int x = 0; x < width; ++x, cells += 4 * kSamples) {
    __m128i count = zero;
    for (int t = 0; t < kSamples; ++t) {
      winding = _mm_add_epi32(winding, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 4 * t)));
      const __m128i inside =
          evenOdd ? _mm_and_si128(winding, one) : _mm_andnot_si128(_mm_cmpeq_epi32(winding, zero), one);
      count = _mm_add_epi32(count, inside);
    }
    count = _mm_add_epi32(count, _mm_shuffle_epi32(count, _MM_SHUFFLE(1, 0, 3, 2)));
    count = _mm_add_epi32(count, _mm_shuffle_epi32(count, _MM_SHUFFLE(2, 3, 0, 1)));
    constexpr int kFull = kSamples * kSamples;
    out[x] = static_cast<uint8_t>((_mm_cvtsi128_si32(count) * 255 + kFull / 2) / kFull);
  }
}

// Paints the inside of the edges (even-odd or non-zero) with the context's
// source, through a mask of a band of rows at a time. Each sample row marks
// the crossings of the edges that it meets in a row of cells; a running sum
// along the row is the winding number of each sample.
void PaintInside(cairo_t* cr, const std::vector<Edge>& edges, bool evenOdd, bool crisp) {
  const PixelBox box = DrawableBox(cr, edges);
  if (box.empty()) return;
  const int samples = crisp ? 1 : kSamples;
  const int width = box.right - box.left;
  const int columns = width * samples;
  const int bandRows = std::clamp(static_cast<int>(kMaskBytes / static_cast<size_t>(width)), 1, box.bottom - box.top);
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, bandRows);
  struct MaskGuard {
    cairo_surface_t* surface;
    ~MaskGuard() { cairo_surface_destroy(surface); }
  } maskGuard{mask};
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) return;
  const int stride = cairo_image_surface_get_stride(mask);

  // The cells of one pixel row's sample rows, the sample rows of a cell
  // side by side (so that the running sums of all of them go along the row
  // together): one cell more than there are samples, for a crossing right of
  // the last.
  std::vector<int32_t> cells((static_cast<size_t>(columns) + 1) * samples);
  // A crossing at x lands in cell ceil(x * samples - 0.5) counted from the
  // box's left: 0 at the box's left side, `columns` at its right.
  const double origin = static_cast<double>(box.left) * samples + 0.5;
  // The edges within the box's sides, their sample rows within the box, in
  // the order of their first rows (counted into buckets: rows are few).
  const int32_t boxFirstRow = box.top * samples, boxRows = (box.bottom - box.top) * samples;
  // Two passes over the edges: the first counts the pieces that start on
  // each row, the second puts each where its row's count says (no copy of
  // every piece is held in between).
  auto forEachPiece = [&](auto&& take) {
    for (const Edge& edge : edges) {
      Edge pieces[3];
      const int count = ClipEdgeAcross(edge, box.left, box.right, pieces);
      for (int i = 0; i < count; ++i) {
        const Edge& e = pieces[i];
        const int32_t from = std::max(boxFirstRow, FirstRowBelow(std::max(e.y0, box.top - 1.0), samples));
        const int32_t last =
            std::min(boxFirstRow + boxRows, FirstRowBelow(std::min(e.y1, box.bottom + 1.0), samples)) - 1;
        if (last >= from) take(e, from, last);
      }
    }
  };
  std::vector<uint32_t> startsAt(static_cast<size_t>(boxRows) + 1, 0);
  forEachPiece([&](const Edge&, int32_t from, int32_t) { ++startsAt[static_cast<size_t>(from - boxFirstRow) + 1]; });
  for (size_t i = 1; i < startsAt.size(); ++i) startsAt[i] += startsAt[i - 1];
  std::vector<ActiveEdge> byRow(startsAt.back());
  forEachPiece([&](const Edge& e, int32_t from, int32_t last) {
    // A piece spans at most the box's width: a steeper step (up to an
    // infinite one, for a piece of no height) is that of a piece within one
    // sample row, never taken.
    const double step = std::clamp((e.x1 - e.x0) / (e.y1 - e.y0), -1.0 * columns - 1, columns + 1.0);
    const double at = std::clamp(XAt(e, (from + 0.5) / samples) * samples - origin, 0.0, static_cast<double>(columns));
    byRow[startsAt[static_cast<size_t>(from - boxFirstRow)]++] = {
        static_cast<int64_t>(at * kFixedOne) + kRoundUp, static_cast<int64_t>(step * kFixedOne), from, last, e.winding};
  });
  std::vector<ActiveEdge> active;
  size_t nextEdge = 0;
  for (int top = box.top; top < box.bottom; top += bandRows) {
    const int rows = std::min(bandRows, box.bottom - top);
    cairo_surface_flush(mask);
    uint8_t* pixels = cairo_image_surface_get_data(mask);
    for (int r = 0; r < bandRows; ++r) {
      uint8_t* out = pixels + static_cast<size_t>(r) * stride;
      if (r >= rows) {
        std::fill(out, out + width, 0);
        continue;
      }
      // The sample rows of this pixel row: [firstRow, firstRow + samples).
      const int32_t firstRow = (top + r) * samples, endRow = firstRow + samples;
      for (; nextEdge < byRow.size() && byRow[nextEdge].nextRow < endRow; ++nextEdge) active.push_back(byRow[nextEdge]);
      std::fill(cells.begin(), cells.end(), 0);
      // Without antialiasing each active edge crosses the pixel row's one
      // sample row once: the run below, without its bounds, for each.
      for (size_t i = 0; samples == 1 && i < active.size();) {
        ActiveEdge& a = active[i];
        cells[static_cast<size_t>(std::clamp(static_cast<int32_t>(a.at >> 32), 0, columns))] += a.winding;
        if (a.nextRow >= a.lastRow) {
          a = active.back();
          active.pop_back();
          continue;
        }
        a.at += a.step;
        ++a.nextRow;
        ++i;
      }
      for (size_t i = 0; samples != 1 && i < active.size();) {
        ActiveEdge& a = active[i];
        const int32_t stop = std::min(a.lastRow + 1, endRow);
        int64_t at = a.at;
        // The samples at or right of the crossing see it on their left. An
        // edge across all the pixel row's sample rows (most of them) takes
        // the four of antialiasing in one unrolled run.
        auto cellOf = [columns, samples](int64_t position) {
          return static_cast<size_t>(std::clamp(static_cast<int32_t>(position >> 32), 0, columns)) * samples;
        };
        if (samples == kSamples && stop - a.nextRow == kSamples) {
          const int64_t step = a.step;
          const int32_t winding = a.winding;
          cells[cellOf(at)] += winding;
          cells[cellOf(at + step) + 1] += winding;
          cells[cellOf(at + 2 * step) + 2] += winding;
          cells[cellOf(at + 3 * step) + 3] += winding;
          at += 4 * step;
        } else {
          for (int32_t row = a.nextRow; row < stop; ++row, at += a.step)
            cells[cellOf(at) + static_cast<size_t>(row - firstRow)] += a.winding;
        }
        if (stop > a.lastRow) {
          a = active.back();
          active.pop_back();
          continue;
        }
        a.at = at;
        a.nextRow = stop;
        ++i;
      }
      if (samples == kSamples) {
        CoverRow4(cells.data(), width, evenOdd, out);
      } else {
        int32_t winding = 0;
        for (int x = 0; x < width; ++x) {
          winding += cells[static_cast<size_t>(x)];
          out[x] = (evenOdd ? (winding & 1) : (winding != 0)) ? 255 : 0;
        }
      }
    }
    cairo_surface_mark_dirty(mask);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, mask, box.left, top);
    cairo_restore(cr);
  }
}

// The band of one segment of a stroke, its square caps stretched along it.
void AddSegmentBand(std::vector<Edge>* edges, DevicePoint a, DevicePoint b, double half, bool capStart, bool capEnd) {
  const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
  const double ux = dx / length, uy = dy / length;
  if (capStart) a = {a.x - ux * half, a.y - uy * half};
  if (capEnd) b = {b.x + ux * half, b.y + uy * half};
  const double nx = -uy * half, ny = ux * half;
  const DevicePoint band[4] = {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
  AddPositivePolygon(edges, band, 4);
}

// The join at `v` between segments along `in` and `out` (unit vectors): on
// the outer side of the turn, the miter, or the bevel beyond the limit.
void AddJoin(std::vector<Edge>* edges, const DevicePoint& v, double inX, double inY, double outX, double outY,
             double half, double miterLimit) {
  const double turn = inX * outY - inY * outX;
  if (std::fabs(turn) < kStraight) return;
  const double side = turn > 0 ? -1 : 1;  // the outer side's normal, as a multiple of (-y, x)
  const DevicePoint a{v.x - inY * half * side, v.y + inX * half * side};
  const DevicePoint b{v.x - outY * half * side, v.y + outX * half * side};
  const double cosine = inX * outX + inY * outY;
  // The miter's length over the pen's width is 1 / sin(half the angle
  // between the segments), that is 1 / sqrt((1 + cos) / 2) of the turn.
  if (cosine > -1 && 2 / (1 + cosine) <= miterLimit * miterLimit) {
    const double reach = 1 / (1 + cosine);
    const DevicePoint tip{v.x + ((a.x - v.x) + (b.x - v.x)) * reach, v.y + ((a.y - v.y) + (b.y - v.y)) * reach};
    const DevicePoint miter[4] = {v, a, tip, b};
    AddPositivePolygon(edges, miter, 4);
    return;
  }
  const DevicePoint bevel[3] = {v, a, b};
  AddPositivePolygon(edges, bevel, 3);
}

}  // namespace

bool CanRasterizeLongOutline(cairo_t* cr, const Outline& outline) {
  if (cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  for (const uint8_t type : outline.types)
    if (type == VECTOR_SEGMENT_BEZIER || type == VECTOR_SEGMENT_BEZIER_CLOSE) return false;
  return true;
}

void FillLongOutline(cairo_t* cr, const Outline& outline, const ViewMapping& view, bool crisp) {
  std::vector<Edge> edges;
  edges.reserve(outline.points.size() + 16);
  for (const Figure& figure : FiguresOf(cr, outline, view)) {
    const size_t n = figure.points.size();
    for (size_t i = 0; n > 1 && i < n; ++i) AddEdge(&edges, figure.points[i], figure.points[(i + 1) % n]);
  }
  PaintInside(cr, edges, true, crisp);
}

void StrokeLongOutline(cairo_t* cr, const Outline& outline, const ViewMapping& view, bool squareCaps, bool crisp) {
  double half = cairo_get_line_width(cr) / 2, across = 0;
  cairo_user_to_device_distance(cr, &half, &across);
  half = std::hypot(half, across);
  const double miterLimit = cairo_get_miter_limit(cr);
  std::vector<Edge> edges;
  edges.reserve(outline.points.size() * 8 + 16);
  for (Figure& figure : FiguresOf(cr, outline, view)) {
    // Repeated points make no segment and turn nothing.
    std::vector<DevicePoint>& p = figure.points;
    p.erase(std::unique(p.begin(), p.end(),
                        [](const DevicePoint& a, const DevicePoint& b) { return a.x == b.x && a.y == b.y; }),
            p.end());
    if (figure.closed && p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y) p.pop_back();
    const size_t n = p.size();
    if (n < 2) continue;
    const size_t segments = figure.closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
      const bool capStart = squareCaps && !figure.closed && i == 0;
      const bool capEnd = squareCaps && !figure.closed && i + 1 == segments;
      AddSegmentBand(&edges, p[i], p[(i + 1) % n], half, capStart, capEnd);
    }
    // Joins at every point between two segments: all of a closed figure's.
    for (size_t i = figure.closed ? 0 : 1; i < (figure.closed ? n : n - 1); ++i) {
      const DevicePoint& before = p[(i + n - 1) % n];
      const DevicePoint& v = p[i];
      const DevicePoint& after = p[(i + 1) % n];
      const double inLength = std::hypot(v.x - before.x, v.y - before.y);
      const double outLength = std::hypot(after.x - v.x, after.y - v.y);
      AddJoin(&edges, v, (v.x - before.x) / inLength, (v.y - before.y) / inLength, (after.x - v.x) / outLength,
              (after.y - v.y) / outLength, half, miterLimit);
    }
  }
  PaintInside(cr, edges, false, crisp);
}

}  // namespace qxvec
