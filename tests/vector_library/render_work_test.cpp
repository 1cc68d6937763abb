// The work of one render is bounded before anything is drawn: outline points
// (curves counted as the points they are flattened into), bytes of text and
// objects. At each limit the drawing renders; past it, the render and the
// export are refused with QX_ERROR_TOO_MUCH_WORK and no file is made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/vector/qxveclib.h"
#include "tests/vector_library/drawing_fixture.h"

namespace {

using namespace qxtest;

// A polygon of `count` points on a small zig-zag.
int32_t AddPolygon(Drawing& d, int32_t count) {
  std::vector<VectorPoint> points(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) points[i] = Pt(i % 7, i % 5);
  auto polygon = Record<VectorPolygonObject>(VECTOR_POLYGON);
  polygon.points = points.data();
  polygon.count = count;
  polygon.closed = 1;
  polygon.pen = Pen(0);
  polygon.brush = Brush(0xFF);
  return d.Add(polygon);
}

int32_t AddText(Drawing& d, const std::string& text) {
  auto record = Record<VectorTextObject>(VECTOR_TEXT);
  record.position = Pt(0, 0);
  record.text = const_cast<char*>(text.c_str());
  record.height = 10;
  record.pen = Pen(0);
  return d.Add(record);
}

// Renders into a 1 x 1 PNG (the check comes before any drawing, so the size
// does not matter) and reports whether a file was made.
int32_t Export(Drawing& d, bool* fileMade) {
  char folder[] = "/tmp/qxvec_work_XXXXXX";
  EXPECT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/out.png";
  const int32_t result = Qx_VecExportFile(d.get(), path.c_str(), QX_EXPORT_PNG, 1, 1);
  *fileMade = access(path.c_str(), F_OK) == 0;
  unlink(path.c_str());
  rmdir(folder);
  return result;
}

TEST(RenderWork, OutlinePointsUpToTheLimitRenderAndOneMoreIsRefused) {
  Drawing d;
  ASSERT_EQ(AddPolygon(d, QX_MAX_RENDER_POINTS - 10), QX_SUCCESS);
  ASSERT_EQ(AddPolygon(d, 10), QX_SUCCESS);
  bool fileMade = false;
  EXPECT_EQ(Export(d, &fileMade), QX_SUCCESS);
  EXPECT_TRUE(fileMade);
  ASSERT_EQ(AddPolygon(d, 1), QX_SUCCESS);
  EXPECT_EQ(Export(d, &fileMade), QX_ERROR_TOO_MUCH_WORK);
  EXPECT_FALSE(fileMade);
}

// An ellipse is four curves of 16 points and its start: 67 points.
TEST(RenderWork, CurvesCountAsTheirFlattenedPoints) {
  Drawing d;
  ASSERT_EQ(AddPolygon(d, QX_MAX_RENDER_POINTS - 67), QX_SUCCESS);
  ASSERT_EQ(d.Add(Ellipse(Pt(5, 5), 3, 2, Pen(0), Brush(0))), QX_SUCCESS);
  bool fileMade = false;
  EXPECT_EQ(Export(d, &fileMade), QX_SUCCESS);
  ASSERT_EQ(d.Add(Ellipse(Pt(5, 5), 3, 2, Pen(0), Brush(0))), QX_SUCCESS);
  EXPECT_EQ(Export(d, &fileMade), QX_ERROR_TOO_MUCH_WORK);
}

TEST(RenderWork, TextUpToTheLimitRendersAndOneByteMoreIsRefused) {
  Drawing d;
  const std::string piece(QX_MAX_RENDER_TEXT / 4, 'a');
  for (int i = 0; i < 4; ++i) ASSERT_EQ(AddText(d, piece), QX_SUCCESS);
  bool fileMade = false;
  EXPECT_EQ(Export(d, &fileMade), QX_SUCCESS);
  ASSERT_EQ(AddText(d, "b"), QX_SUCCESS);
  EXPECT_EQ(Export(d, &fileMade), QX_ERROR_TOO_MUCH_WORK);
  EXPECT_FALSE(fileMade);
  // The drawing context refuses it too, before drawing.
  Canvas canvas(4, 4);
  EXPECT_EQ(Qx_VecRenderDC(&canvas.context, d.get(), QX_RENDER_PAPER), QX_ERROR_TOO_MUCH_WORK);
  EXPECT_EQ(canvas.At(1, 1), 0u) << "nothing drawn, not even the paper";
}

TEST(RenderWork, ObjectsPastTheLimitAreRefused) {
  Drawing d;
  // Empty texts: objects without points or bytes.
  for (int32_t i = 0; i <= QX_MAX_RENDER_OBJECTS; ++i) ASSERT_EQ(AddText(d, ""), QX_SUCCESS);
  bool fileMade = false;
  EXPECT_EQ(Export(d, &fileMade), QX_ERROR_TOO_MUCH_WORK);
  EXPECT_FALSE(fileMade);
}

}  // namespace
