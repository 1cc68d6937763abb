// Image objects of the vector library: deep copies of their pixels, palette
// and clip, the records refused, and their rendering on the destination
// rectangle in srcCopy, srcOr and transparent, within their clip.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "platform/vector/qxveclib.h"
#include "tests/vector_library/drawing_fixture.h"

namespace {

using namespace qxtest;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kBlack = 0;

VectorImageObject Image(VectorPoint a, VectorPoint b, int width, int height, int bits, std::vector<uint8_t>& pixels,
                        std::vector<COLORREF>* palette = nullptr, int mode = VECTOR_IMAGE_COPY) {
  auto r = Record<VectorImageObject>(VECTOR_IMAGE);
  r.corner1 = a;
  r.corner2 = b;
  r.width = width;
  r.height = height;
  r.bitsPerPixel = bits;
  r.rowBytes = static_cast<int32_t>(pixels.size()) / height;
  r.pixels = pixels.data();
  if (palette) {
    r.palette = palette->data();
    r.paletteCount = static_cast<int32_t>(palette->size());
  }
  r.mode = mode;
  r.pen = Pen(0, 1, VECTOR_PEN_NULL);
  return r;
}

TEST(VectorImage, AddKeepsDeepCopiesOfPixelsAndPalette) {
  Drawing d;
  std::vector<uint8_t> pixels = {0, 1, 1, 0};
  std::vector<COLORREF> palette = {RGB(1, 2, 3), RGB(4, 5, 6)};
  const int32_t before = Qx_VecLiveAllocationCount();
  ASSERT_EQ(d.Add(Image(Pt(0, 0), Pt(20, -20), 2, 2, 8, pixels, &palette)), QX_SUCCESS);
  EXPECT_GE(Qx_VecLiveAllocationCount(), before + 2);  // the pixels and the palette, besides the record
  pixels.assign(4, 9);
  palette[0] = RGB(99, 99, 99);

  const auto refs = d.Objects();
  ASSERT_EQ(refs.size(), 1u);
  VectorAnyObject any;
  std::memset(&any, 0, sizeof any);
  const int32_t stored = Qx_VecLiveAllocationCount();
  ASSERT_EQ(Qx_VecGetObject(d.get(), refs[0], VECTOR_IMAGE, &any), QX_SUCCESS);
  const VectorImageObject& got = any.image;
  EXPECT_EQ(got.width, 2);
  EXPECT_EQ(got.rowBytes, 2);
  ASSERT_NE(got.pixels, nullptr);
  EXPECT_NE(got.pixels, pixels.data());
  EXPECT_EQ(std::vector<uint8_t>(got.pixels, got.pixels + 4), (std::vector<uint8_t>{0, 1, 1, 0}));
  ASSERT_EQ(got.paletteCount, 2);
  EXPECT_EQ(got.palette[0], RGB(1, 2, 3));
  EXPECT_EQ(Qx_VecLiveAllocationCount(), stored + 2);
  ASSERT_EQ(Qx_VecFreeObject(VECTOR_IMAGE, &any), QX_SUCCESS);
  EXPECT_EQ(got.pixels, nullptr);
  EXPECT_EQ(Qx_VecLiveAllocationCount(), stored);

  VectorPoint low{}, high{};
  ASSERT_EQ(Qx_VecGetObjectParallelogram(d.get(), refs[0], &low, &high, QX_EXTENT_GEOMETRY), QX_SUCCESS);
  EXPECT_EQ(low.x, 0.0);
  EXPECT_EQ(low.y, -20.0);
  EXPECT_EQ(high.x, 20.0);
  EXPECT_EQ(high.y, 0.0);
}

TEST(VectorImage, ItsClipIsDeepCopiedAndFreedWithIt) {
  const int32_t base = Qx_VecLiveAllocationCount();
  {
    Drawing d;
    std::vector<uint8_t> pixels = {0, 1, 1, 0};
    std::vector<VectorClipRect> clip = {{0, 0, 10, -20}, {10, 0, 20, -10}};
    VectorImageObject image = Image(Pt(0, 0), Pt(20, -20), 2, 2, 8, pixels);
    image.clip = clip.data();
    image.clipCount = 2;
    ASSERT_EQ(d.Add(image), QX_SUCCESS);
    const int32_t added = Qx_VecLiveAllocationCount();
    clip[1] = {99, 99, 99, 99};

    const auto refs = d.Objects();
    ASSERT_EQ(refs.size(), 1u);
    VectorAnyObject any;
    std::memset(&any, 0, sizeof any);
    ASSERT_EQ(Qx_VecGetObject(d.get(), refs[0], VECTOR_IMAGE, &any), QX_SUCCESS);
    // The copy holds its pixels and its clip, no palette.
    EXPECT_EQ(Qx_VecLiveAllocationCount(), added + 2);
    const VectorImageObject& got = any.image;
    ASSERT_EQ(got.clipCount, 2);
    ASSERT_NE(got.clip, nullptr);
    EXPECT_NE(got.clip, clip.data());
    EXPECT_EQ(got.clip[1].x1, 10.0);
    EXPECT_EQ(got.clip[1].y2, -10.0);
    ASSERT_EQ(Qx_VecFreeObject(VECTOR_IMAGE, &any), QX_SUCCESS);
    EXPECT_EQ(got.clip, nullptr);
    EXPECT_EQ(Qx_VecLiveAllocationCount(), added);
  }
  EXPECT_EQ(Qx_VecLiveAllocationCount(), base);
}

TEST(VectorImage, RecordsThatCannotBeDrawnAreRefused) {
  Drawing d;
  std::vector<uint8_t> pixels(8, 0);
  std::vector<COLORREF> palette(257, 0);
  struct Case {
    const char* name;
    void (*spoil)(VectorImageObject&);
    int32_t expected;
  } cases[] = {
      {"no pixels", [](VectorImageObject& r) { r.pixels = nullptr; }, QX_ERROR_BAD_RECORD},
      {"no width", [](VectorImageObject& r) { r.width = 0; }, QX_ERROR_BAD_RECORD},
      {"rows too short", [](VectorImageObject& r) { r.bitsPerPixel = 32; }, QX_ERROR_BAD_RECORD},
      {"a depth of 4", [](VectorImageObject& r) { r.bitsPerPixel = 4; }, QX_ERROR_BAD_RECORD},
      {"too wide", [](VectorImageObject& r) { r.width = VECTOR_IMAGE_MAX_SIDE + 1; }, QX_ERROR_TOO_LARGE},
      {"too many bytes", [](VectorImageObject& r) { r.rowBytes = (1 << 27) + 1; }, QX_ERROR_TOO_LARGE},
      {"palette of 257", [](VectorImageObject& r) { r.paletteCount = 257; }, QX_ERROR_BAD_RECORD},
      {"palette missing",
       [](VectorImageObject& r) {
         r.palette = nullptr;
         r.paletteCount = 2;
       },
       QX_ERROR_BAD_RECORD},
      {"a mode QuickDraw does not have", [](VectorImageObject& r) { r.mode = 16; }, QX_ERROR_BAD_RECORD},
      {"clip missing", [](VectorImageObject& r) { r.clipCount = 1; }, QX_ERROR_BAD_RECORD},
      {"clip count below 0",
       [](VectorImageObject& r) {
         static VectorClipRect clip{0, 0, 1, 1};
         r.clip = &clip;
         r.clipCount = -1;
       },
       QX_ERROR_BAD_RECORD},
      {"clip too long",
       [](VectorImageObject& r) {
         static VectorClipRect clip{0, 0, 1, 1};
         r.clip = &clip;
         r.clipCount = VECTOR_IMAGE_MAX_CLIP_RECTS + 1;
       },
       QX_ERROR_TOO_LARGE},
      {"clip not a number",
       [](VectorImageObject& r) {
         static VectorClipRect clip{0, 0, 1, std::numeric_limits<double>::quiet_NaN()};
         r.clip = &clip;
         r.clipCount = 1;
       },
       QX_ERROR_BAD_RECORD},
  };
  const int32_t before = Qx_VecLiveAllocationCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectorImageObject record = Image(Pt(0, 0), Pt(4, -2), 4, 2, 8, pixels, &palette);
    record.paletteCount = 2;
    c.spoil(record);
    EXPECT_EQ(d.Add(record), c.expected);
  }
  EXPECT_TRUE(d.Objects().empty());
  EXPECT_EQ(Qx_VecLiveAllocationCount(), before);
}

// 20 x 20 units, y from -20 to 0, on a 20 x 20 canvas: a unit a pixel.
void Frame(Drawing& d) {
  ASSERT_EQ(d.Add(Rect(Pt(0, 0), Pt(20, -20), Pen(kBlack, 1, VECTOR_PEN_NULL), Brush(0, VECTOR_BRUSH_HOLLOW))),
            QX_SUCCESS);
}

TEST(VectorImage, CopyFillsItsRectangleScaledPixelForPixel) {
  Drawing d;
  Frame(d);
  // 2 x 2 of 32 bits: red, blue / blue, red (blue, green, red, unused bytes),
  // on the rectangle from (4, -4) to (12, -12): 4 pixels each.
  std::vector<uint8_t> pixels = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0};
  ASSERT_EQ(d.Add(Image(Pt(4, -4), Pt(12, -12), 2, 2, 32, pixels)), QX_SUCCESS);
  Canvas canvas(20, 20);
  SetRect(&d.get()->viewport, 0, 0, 20, 20);
  d.get()->renderOption = QX_RENDER_CRISP;
  ASSERT_EQ(Qx_VecRenderDC(&canvas.context, d.get(), QX_RENDER_PAPER), QX_SUCCESS);
  EXPECT_EQ(canvas.At(4, 4), kRed);
  EXPECT_EQ(canvas.At(7, 7), kRed);
  EXPECT_EQ(canvas.At(8, 4), kBlue);
  EXPECT_EQ(canvas.At(11, 7), kBlue);
  EXPECT_EQ(canvas.At(4, 8), kBlue);
  EXPECT_EQ(canvas.At(11, 11), kRed);
  EXPECT_EQ(canvas.At(3, 4), kWhite);
  EXPECT_EQ(canvas.At(12, 12), kWhite);
}

TEST(VectorImage, AClipShowsTheImageOnlyInTheUnionOfItsRectangles) {
  Drawing d;
  Frame(d);
  // One red pixel over the whole frame, clipped to an L: the left column
  // (0..6) of the top half, and the band from y 6 to 10 across (the two
  // overlap, as the clip may), and a rectangle of no area.
  std::vector<uint8_t> pixels = {0, 0, 255, 0};
  VectorImageObject image = Image(Pt(0, 0), Pt(20, -20), 1, 1, 32, pixels);
  std::vector<VectorClipRect> clip = {{0, 0, 6, -10}, {0, -6, 20, -10}, {15, -15, 15, -19}};
  image.clip = clip.data();
  image.clipCount = static_cast<int32_t>(clip.size());
  ASSERT_EQ(d.Add(image), QX_SUCCESS);
  Canvas canvas(20, 20);
  SetRect(&d.get()->viewport, 0, 0, 20, 20);
  d.get()->renderOption = QX_RENDER_CRISP;
  ASSERT_EQ(Qx_VecRenderDC(&canvas.context, d.get(), QX_RENDER_PAPER), QX_SUCCESS);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool inside = (x < 6 && y < 10) || (y >= 6 && y < 10);
      EXPECT_EQ(canvas.At(x, y), inside ? kRed : kWhite) << x << ", " << y;
    }
  }
}

TEST(VectorImage, OneBitImagesOrAndTransparentLeaveTheDrawingBelow) {
  struct Case {
    const char* name;
    int mode;
    COLORREF foreground;
    uint32_t set, clear;  // what a set and a clear pixel show over the red fill
  } cases[] = {
      {"srcCopy", VECTOR_IMAGE_COPY, RGB(0, 0, 0), kBlack, kWhite},
      {"srcOr", VECTOR_IMAGE_OR, RGB(0, 0, 255), kBlue, kRed},
      {"transparent", VECTOR_IMAGE_TRANSPARENT, RGB(0, 0, 0), kBlack, kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drawing d;
    Frame(d);
    ASSERT_EQ(d.Add(Rect(Pt(0, 0), Pt(20, -20), Pen(0, 1, VECTOR_PEN_NULL), Brush(RGB(255, 0, 0)))), QX_SUCCESS);
    std::vector<uint8_t> pixels = {0x80, 0x40};  // 2 x 2: set, clear / clear, set
    VectorImageObject image = Image(Pt(0, 0), Pt(20, -20), 2, 2, 1, pixels, nullptr, c.mode);
    image.foreground = c.foreground;
    image.background = RGB(255, 255, 255);
    ASSERT_EQ(d.Add(image), QX_SUCCESS);
    Canvas canvas(20, 20);
    SetRect(&d.get()->viewport, 0, 0, 20, 20);
    ASSERT_EQ(Qx_VecRenderDC(&canvas.context, d.get(), QX_RENDER_PAPER), QX_SUCCESS);
    EXPECT_EQ(canvas.At(5, 5), c.set);
    EXPECT_EQ(canvas.At(15, 15), c.set);
    EXPECT_EQ(canvas.At(15, 5), c.clear);
    EXPECT_EQ(canvas.At(5, 15), c.clear);
  }
}

}  // namespace
