// Polygons of thousands of points, which the renderer rasterises itself
// instead of through cairo's scan converter: a rectangle traced with many
// points fills and frames where it lies, and the format's largest zig-zag
// polygons (every edge across the picture) render instead of holding the
// renderer for seconds or being refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_helpers.h"
#include "support/picture_builder.h"

namespace pict_test {
namespace {

constexpr uint32_t kFramePoly = 0x70;
constexpr uint32_t kPaintPoly = 0x71;
constexpr int kLargestPolygon = 16381;  // (65535 - 10) / 4 points

struct PolyPoint {
  int v, h;
};

void AddPolygon(PictureBuilder* p, uint32_t opcode, const std::vector<PolyPoint>& points) {
  int top = points[0].v, left = points[0].h, bottom = top, right = left;
  for (const PolyPoint& q : points) {
    top = std::min(top, q.v), bottom = std::max(bottom, q.v);
    left = std::min(left, q.h), right = std::max(right, q.h);
  }
  p->Op(opcode).U16(static_cast<uint32_t>(10 + 4 * points.size())).Rect(top, left, bottom, right);
  for (const PolyPoint& q : points) p->Point(q.v, q.h);
}

// The rectangle (top, left, bottom, right) = (20, 20, 80, 120), its sides
// walked in `count` points.
std::vector<PolyPoint> TracedRectangle(int count) {
  const int perimeter = 2 * (100 + 60);
  std::vector<PolyPoint> points;
  for (int i = 0; i < count; ++i) {
    int d = static_cast<int>(static_cast<int64_t>(i) * perimeter / count);
    if (d < 100) {
      points.push_back({20, 20 + d});
    } else if ((d -= 100) < 60) {
      points.push_back({20 + d, 120});
    } else if ((d -= 60) < 100) {
      points.push_back({80, 120 - d});
    } else {
      points.push_back({80 - (d - 100), 20});
    }
  }
  return points;
}

// Points spread over the frame by a fixed generator, each edge crossing much
// of the picture.
std::vector<PolyPoint> ZigZag(int count, int side, uint32_t seed) {
  std::vector<PolyPoint> points;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int v = static_cast<int>((seed >> 16) % side);
    seed = seed * 1103515245u + 12345u;
    points.push_back({v, static_cast<int>((seed >> 16) % side)});
  }
  return points;
}

NetpbmImage Render(const Bytes& picture, const std::string& name) {
  const std::string in = WriteTempFile(name + ".pict", picture);
  const std::string out = TempDir() + "/" + name + ".ppm";
  const RunResult run = RunPict({"convert", in, out});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  NetpbmImage image;
  EXPECT_TRUE(ReadNetpbm(out, &image)) << out;
  return image;
}

int Grey(const NetpbmImage& image, int x, int y) {
  const std::vector<uint8_t> p = image.Pixel(x, y);
  return p.empty() ? -1 : (p[0] + p[1] + p[2]) / 3;
}

TEST(LongOutlineTest, TracedRectangleFillsAndFramesWhereItLies) {
  for (const uint32_t opcode : {kPaintPoly, kFramePoly}) {
    SCOPED_TRACE(opcode == kPaintPoly ? "paintPoly" : "framePoly");
    PictureBuilder p;
    p.Preamble().HeaderV2(0, 0, 100, 140);
    AddPolygon(&p, opcode, TracedRectangle(6000));
    const NetpbmImage image = Render(p.EndPic().bytes(), "rectangle");
    ASSERT_EQ(image.width, 140);
    ASSERT_EQ(image.height, 100);
    const bool painted = opcode == kPaintPoly;
    EXPECT_EQ(Grey(image, 70, 50), painted ? 0 : 255) << "the middle";
    EXPECT_EQ(Grey(image, 25, 25), painted ? 0 : 255) << "inside, near a corner";
    EXPECT_EQ(Grey(image, 70, 20), 0) << "the top side";
    EXPECT_EQ(Grey(image, 20, 50), 0) << "the left side";
    for (const auto& [x, y] : {std::pair{10, 50}, std::pair{130, 50}, std::pair{70, 10}, std::pair{70, 90}})
      EXPECT_EQ(Grey(image, x, y), 255) << "outside at " << x << ", " << y;
  }
}

// The largest polygons, eight framed as a 525 KB picture holds them: each
// edge crosses the picture, so the inside of a painted one is a fine mix of
// samples in and out (about half, by the even-odd rule); framed ones draw
// their edges over the whole picture.
TEST(LongOutlineTest, LargestZigZagPolygonsRender) {
  constexpr int kSide = 160;
  for (const uint32_t opcode : {kPaintPoly, kFramePoly}) {
    SCOPED_TRACE(opcode == kPaintPoly ? "paintPoly" : "framePoly");
    PictureBuilder p;
    p.Preamble().HeaderV2(0, 0, kSide, kSide);
    const uint32_t polygons = opcode == kPaintPoly ? 1 : 8;
    for (uint32_t polygon = 0; polygon < polygons; ++polygon)
      AddPolygon(&p, opcode, ZigZag(kLargestPolygon, kSide, polygon + 1));
    const NetpbmImage image = Render(p.EndPic().bytes(), "zigzag");
    ASSERT_EQ(image.width, kSide);
    ASSERT_EQ(image.height, kSide);
    int64_t sum = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) sum += Grey(image, x, y);
    const double mean = static_cast<double>(sum) / (kSide * kSide);
    if (opcode == kPaintPoly) {
      EXPECT_GT(mean, 255 * 0.3);
      EXPECT_LT(mean, 255 * 0.7);
    } else {
      EXPECT_LT(mean, 255 * 0.2) << "the edges cover the picture";
    }
  }
}

}  // namespace
}  // namespace pict_test
