// Text records, Bézier flattening and paths. A = (0, 0) and B = (200, 100):
// a point (x, y) maps to v = 100 - y, h = x.
#include <gtest/gtest.h>

#include <string>

#include "pict_vector_write/vector_writer.h"
#include "support/test_host.h"
#include "vector_write/fake_library.h"

namespace pict_test {
namespace {

// Be16 writes each value as two bytes, so this is 14 bytes in two records: 0x1A with a black
// colour (8 bytes), then 0x07 with a 1 by 1 pen (6 bytes). Tests that index into the raw bytes
// rely on that length.
const Bytes kBlackPen = Be16({0x1A, 0, 0, 0, 0x07, 1, 1});

Bytes RecordsOfDrawing(FakeDrawing& drawing) { return RecordsOf(SaveFake(drawing)); }

// The text sits at (10, 20), which maps to v = 100 - 20 = 80 and h = 10, the pair expected after
// opcode 0x28 in the tests below.
Bytes TextRecords(const std::string& text, double height, int32_t flags = 0) {
  FakeDrawing drawing(0, 0, 200, 100);
  AddText(drawing, P(10, 20), text, height, Pen(0), flags, Brush(RGB(0x12, 0x34, 0x56)));
  return RecordsOfDrawing(drawing);
}

TEST(VectorText, SizeAndLongTextWithPadding) {
  // The count byte and the characters together are padded to an even length. "Hi" takes 1 + 2 = 3
  // bytes and gets a zero, "abc" takes 4 and gets none, and empty text is still written, as a zero
  // count plus one pad byte.
  EXPECT_EQ(Hex(TextRecords("Hi", 12)),
            Hex(Cat({kBlackPen, Be16({0x0D, 12, 0x28, 80, 10}), Bytes{0x02, 0x48, 0x69, 0x00}})));
  EXPECT_EQ(Hex(TextRecords("abc", 12)),
            Hex(Cat({kBlackPen, Be16({0x0D, 12, 0x28, 80, 10}), Bytes{0x03, 'a', 'b', 'c'}})));
  EXPECT_EQ(Hex(TextRecords("", 12)), Hex(Cat({kBlackPen, Be16({0x0D, 12, 0x28, 80, 10}), Bytes{0x00, 0x00}})));
  // Text ends at its first NUL, so only two of the five characters are counted and written.
  EXPECT_EQ(Hex(TextRecords(std::string("ab\0cd", 5), 12)),
            Hex(Cat({kBlackPen, Be16({0x0D, 12, 0x28, 80, 10}), Bytes{0x02, 'a', 'b', 0x00}})));
}

TEST(VectorText, HeightIsTruncatedAndMadePositive) {
  const struct {
    double height;
    // The height loses its fraction, is cut to a signed 16-bit value and then loses its sign.
    // 40000 wraps to 40000 - 65536 = -25536, which gives 25536.
    int32_t size;
  } cases[] = {{9.99, 9}, {-12.7, 12}, {0.0, 0}, {40000.0, 25536}};
  for (const auto& c : cases) {
    const Bytes records = TextRecords("abc", c.height);
    ASSERT_GE(records.size(), 18u);
    // Bytes 0 to 13 are the two pen records, so the text size record starts at 14.
    EXPECT_EQ(Hex(Bytes(records.begin() + 14, records.begin() + 18)), Hex(Be16({0x0D, c.size}))) << c.height;
  }
}

TEST(VectorText, BrushColourFlagPutsTheBrushColourFirst) {
  // Each 8-bit colour channel is doubled into 16 bits, 0x12 becoming 0x1212. The pen's own colour
  // record still follows the brush colour.
  EXPECT_EQ(Hex(TextRecords("abc", 12, 0x20 | 4)),
            Hex(Cat({Be16({0x1A, 0x1212, 0x3434, 0x5656}), kBlackPen, Be16({0x0D, 12, 0x28, 80, 10}),
                     Bytes{0x03, 'a', 'b', 'c'}})));
}

TEST(VectorText, LongTextGoesOnInDHTextRecords) {
  std::string text;
  for (int i = 0; i < 600; ++i) text += static_cast<char>('a' + i % 26);
  const auto records = ParseRecords(TextRecords(text, 12));
  // Two pen records, the size record and three text pieces, since a count byte holds at most 255:
  // 600 = 255 + 255 + 90.
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[3].opcode, 0x28);
  EXPECT_EQ(records[3].bytes[6], 255);
  // In a 0x28 record the opcode, v and h take six bytes, so the count is at 6 and the text at 7. A
  // 0x29 record has only the opcode and dh before its count, which is therefore at 3.
  std::string written(records[3].bytes.begin() + 7, records[3].bytes.begin() + 7 + 255);
  for (size_t k : {4u, 5u}) {
    const Bytes& r = records[k].bytes;
    EXPECT_EQ(records[k].opcode, 0x29);
    EXPECT_EQ(r[2], 0) << "dh 0: the text goes on where the previous piece ended";
    EXPECT_EQ(records[k].offset % 2, 0u);
    written.append(r.begin() + 4, r.begin() + 4 + r[3]);
  }
  EXPECT_EQ(records[4].bytes[3], 255);
  EXPECT_EQ(records[5].bytes[3], 90);
  EXPECT_EQ(written, text);
}

TEST(VectorCurves, BezierObjectIsElevenLinesPerSegment) {
  const struct {
    int points;
    // Segments share end points, so n of them need 3n + 1 points. Six points make one segment and
    // the two left over are dropped; three points draw nothing, yet the save still succeeds.
    size_t lines;
  } cases[] = {{3, 0}, {4, 11}, {6, 11}, {7, 22}};
  for (const auto& c : cases) {
    FakeDrawing drawing(0, 0, 200, 100);
    std::vector<VectorPoint> points;
    for (int i = 0; i < c.points; ++i) points.push_back(P(i * 10, i));
    AddPolyline(drawing, VECTOR_BEZIER, points, Pen(0, 0));
    int32_t status = 0;
    const auto records = ParseRecords(RecordsOf(SaveFake(drawing, &status)));
    EXPECT_EQ(status, SUCCESS);
    size_t lines = 0;
    for (const WrittenRecord& r : records) lines += r.opcode == 0x20;
    EXPECT_EQ(lines, c.lines) << c.points << " points";
    // The colour and pen size records are repeated before every line, making three records per
    // line.
    EXPECT_EQ(records.size(), 3 * c.lines);
    if (c.lines) {
      EXPECT_EQ(Hex(records[1].bytes), Hex(Be16({0x07, 1, 1}))) << "width 0 is drawn as 1";
    }
  }
}

TEST(VectorCurves, BezierEndsAHairShortOfItsEndPoint) {
  FakeDrawing drawing(0, 0, 200, 100);
  AddPolyline(drawing, VECTOR_BEZIER, {P(0, 0), P(10, 0), P(30, 0), P(100, 0)}, Pen(0));
  const auto records = ParseRecords(RecordsOfDrawing(drawing));
  ASSERT_EQ(records.size(), 33u);
  EXPECT_EQ(Hex(records[2].bytes), Hex(Be16({0x20, 100, 0, 100, 0}))) << "the first line has length zero";
  // The end is truncated, not rounded, so h is 0x63 = 99 although the curve was given 100.
  EXPECT_EQ(Hex(records[32].bytes).substr(Hex(records[32].bytes).size() - 6), "00 63 ") << "x 99.99999999999997";
}

TEST(VectorCurves, FlattenedSegmentReachesNearItsEnd) {
  pict::VectorWriter writer;
  const VectorPoint segment[4] = {P(0, 0), P(10, 0), P(30, 0), P(100, 0)};
  VectorPoint out[pict::kBezierSteps];
  ASSERT_EQ(pict::FlattenBezier(writer, segment, out).code, SUCCESS);
  EXPECT_EQ(out[0].x, 0.0);
  EXPECT_LT(out[10].x, 100.0);
  EXPECT_GT(out[10].x, 99.9999999);
  // Step 5 of 0 to 10 is the curve's midpoint, t = 0.5, where the weights are 1/8, 3/8, 3/8 and
  // 1/8: 3.75 + 11.25 + 12.5 = 27.5.
  EXPECT_NEAR(out[5].x, 0.375 * 10 + 0.375 * 30 + 0.125 * 100, 1e-9);
}

// The points of the polygon records that a filled path writes.
std::vector<std::vector<int>> PathPolygons(const std::vector<VectorPoint>& points, const std::vector<uint8_t>& types) {
  FakeDrawing drawing(0, 0, 200, 100);
  FakeObject& path = AddPath(drawing, points, types, Pen(0, 1, VECTOR_PEN_NULL), Brush(0xFF));
  path.low = P(0, 0);
  path.high = P(100, 100);
  int32_t status = 0;
  const auto records = ParseRecords(RecordsOf(SaveFake(drawing, &status)));
  EXPECT_EQ(status, SUCCESS);
  std::vector<std::vector<int>> polygons;
  for (const WrittenRecord& r : records) {
    if (r.opcode != 0x71) continue;
    std::vector<int> h;
    // Points start at byte 12, after the opcode, the size word and an 8-byte rectangle. Each is v
    // then h, and only the low byte of h is kept, so callers must keep x between 0 and 255.
    for (size_t at = 12; at + 4 <= r.bytes.size(); at += 4) h.push_back(r.bytes[at + 3]);
    // The size word counts itself and the rectangle (10 bytes) plus 4 per point, but not the
    // opcode.
    EXPECT_EQ(r.bytes[2] << 8 | r.bytes[3], static_cast<int>(4 * h.size() + 10));
    polygons.push_back(h);
  }
  return polygons;
}

// Each x equals the point's index, so the expected lists below read directly as point numbers.
const std::vector<VectorPoint> kFive = {P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(4, 0)};

TEST(VectorCurves, PathFiguresBecomePolygons) {
  using Figures = std::vector<std::vector<int>>;
  const std::vector<VectorPoint> four(kFive.begin(), kFive.begin() + 4);
  // Every line segment adds both of its ends, so inner points appear twice: three lines give six
  // points.
  EXPECT_EQ(PathPolygons(four, {6, 2, 2, 2}), (Figures{{0, 1, 1, 2, 2, 3}}));
  EXPECT_EQ(PathPolygons(four, {6, 2, 6, 2}), (Figures{{0, 1}, {2, 3}}));
  EXPECT_EQ(PathPolygons(four, {7, 3, 3, 3}), (Figures{{0, 1, 1, 2, 2, 3}})) << "closing types as the others";
  const Figures bezier = PathPolygons({P(0, 0), P(10, 0), P(30, 0), P(100, 0)}, {6, 4, 4, 4});
  ASSERT_EQ(bezier.size(), 1u);
  // A Bézier segment adds its 11 flattened points and none of its control points.
  EXPECT_EQ(bezier[0].size(), 11u);
  EXPECT_EQ(bezier[0].front(), 0);
  EXPECT_EQ(bezier[0].back(), 99);
}

TEST(VectorCurves, MalformedPathsStayWithinTheirPoints) {
  using Figures = std::vector<std::vector<int>>;
  // Unknown segment types are stepped past.
  EXPECT_EQ(PathPolygons(kFive, {6, 9, 2, 0, 2}), (Figures{{0, 2, 2, 4}}));
  // No move first: the first segment starts the figure at its point.
  EXPECT_EQ(PathPolygons(kFive, {2, 2, 2, 2, 2}), (Figures{{0, 1, 1, 2, 2, 3, 3, 4}}));
  EXPECT_EQ(PathPolygons(kFive, {4, 2, 2, 2, 2}), (Figures{{0, 1, 1, 2, 2, 3, 3, 4}}));
  // A Bézier segment that lacks its points ends the walk.
  EXPECT_EQ(PathPolygons(kFive, {6, 2, 2, 4, 4}), (Figures{{0, 1, 1, 2}}));
  EXPECT_EQ(PathPolygons(kFive, {6, 4, 4, 4, 4}).size(), 1u);
  // A figure that gathered no segment writes no polygon at all, not even one holding just its
  // start.
  EXPECT_EQ(PathPolygons({P(0, 0), P(1, 0)}, {6, 4}), Figures{});
  EXPECT_EQ(PathPolygons({}, {}), Figures{});
}

TEST(VectorCurves, OpenPathIsAPolylineOfItsGatheredPoints) {
  FakeDrawing drawing(0, 0, 200, 100);
  VectorSplineObject spline{};
  spline.header.size = sizeof spline;
  spline.header.type = VECTOR_SPLINE;
  spline.pen = Pen(0);
  FakeObject& object = drawing.Add(VECTOR_SPLINE, &spline, sizeof spline);
  SetOutline(object, {P(0, 0), P(1, 0), P(2, 0), P(3, 0)}, {6, 2, 2, 2});
  const auto records = ParseRecords(RecordsOfDrawing(drawing));
  // Three segments gather 0, 1, 1, 2, 2, 3, and joining these six points in turn takes five lines,
  // two of them of zero length. Each line carries its two pen records, hence 15.
  ASSERT_EQ(records.size(), 15u) << "5 pens and 5 lines";
  EXPECT_EQ(Hex(records[5].bytes), Hex(Be16({0x20, 100, 1, 100, 1}))) << "the shared point repeats";
}

TEST(VectorCurves, RefusedPathBufferIsNoMemoryWithoutLeak) {
  for (int n = 1; n <= 2; ++n) {
    // Declared before the drawing, so it is destroyed after it.
    KernelLeakCheck leaks;
    FakeDrawing drawing(0, 0, 200, 100);
    AddPath(drawing, {P(0, 0), P(1, 1)}, {6, 2}, Pen(0), Brush(0xFF));
    const std::string path = TempDir() + "/path.pict";
    // The work buffer is the first block; the path's two arrays follow.
    KernelArmAllocFailure(1 + n);
    EXPECT_EQ(pict::WriteVectorPictureWith(FakeBinding(drawing), &drawing.handle, path.c_str()).code, ERROR_NO_MEMORY);
    // Every object fetched from the drawing must be given back on the failure path too, whichever
    // of the two arrays was refused.
    EXPECT_EQ(drawing.gets, drawing.frees);
  }
}

}  // namespace
}  // namespace pict_test
