// QuickTime images in drawings, read in vector mode through the real plug-in
// and vector library: the decoded image is a 32-bit image object on the place
// that its matrix gives, the stand-in that writers store behind it is not
// drawn over it, its mask region clips it, a kernel without the decoding
// service draws the stand-in, and a broken image ends the drawing with a
// clear code.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/kernel_image.h"
#include "support/image_encoders.h"
#include "support/quicktime_pictures.h"
#include "support/test_host.h"
#include "vector_read/vector_read_helpers.h"

namespace pict_test {
namespace {

constexpr int kWidth = 6, kHeight = 4;

// The objects of a drawing read in vector mode, as the library keeps them.
struct Drawn {
  int32_t status = 0;
  std::vector<int32_t> types;
  std::vector<VectorImageObject> images;  // their pixels copied below
  std::vector<Bytes> pixels;
  std::vector<std::vector<VectorClipRect>> clips;
  std::vector<std::string> texts;
};

Drawn ReadDrawing(const Bytes& picture) {
  Drawn drawn;
  OpenPicture file(picture);
  VectorHandle drawing{};
  EXPECT_EQ(Qx_VecInit(&drawing), SUCCESS);
  LoadRequest request;
  std::memset(&request, 0, sizeof request);
  const std::string name = file.name();
  request.fileName = name.c_str();
  request.mode = PICT_MODE_VECTOR;
  request.vector = &drawing;
  drawn.status = Filter().load(&request);
  std::vector<VectorObjectRef> refs;
  (void)Qx_VecEnumLayers(
      &drawing,
      [](VectorHandle* d, VectorLayerRef layer, void* user) -> int32_t {
        return Qx_VecEnumObjectsInLayer(
            d, layer,
            [](VectorHandle*, VectorObjectRef object, void* out) -> int32_t {
              static_cast<std::vector<VectorObjectRef>*>(out)->push_back(object);
              return SUCCESS;
            },
            user, 0);
      },
      &refs);
  for (VectorObjectRef ref : refs) {
    VectorAnyObject any;
    std::memset(&any, 0, sizeof any);
    int32_t type = 0;
    for (int32_t t : {VECTOR_IMAGE, VECTOR_LINE, VECTOR_TEXT, VECTOR_RECTANGLE}) {
      if (Qx_VecGetObject(&drawing, ref, t, &any) == SUCCESS) {
        type = t;
        break;
      }
    }
    drawn.types.push_back(type);
    if (type == VECTOR_IMAGE) {
      const VectorImageObject& image = any.image;
      drawn.images.push_back(image);
      drawn.pixels.emplace_back(image.pixels, image.pixels + static_cast<size_t>(image.rowBytes) * image.height);
      drawn.clips.emplace_back(image.clip, image.clip + image.clipCount);
    }
    if (type == VECTOR_TEXT) drawn.texts.emplace_back(any.text.text);
    if (type != 0) {
      EXPECT_EQ(Qx_VecFreeObject(type, &any), SUCCESS);
    }
  }
  EXPECT_EQ(Qx_VecFree(&drawing), SUCCESS);
  return drawn;
}

// The image's pixels as an image object holds them: blue, green, red, 0.
Bytes ObjectPixels(const Pixels& rgb, int width, int left, int top, int right, int bottom) {
  Bytes out;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      out.insert(out.end(), {p[2], p[1], p[0], 0});
    }
  return out;
}

QuickTimeFields PngFields(const Pixels& rgb) {
  QuickTimeFields f;
  f.codec = KERNEL_CODEC_PNG;
  f.width = kWidth;
  f.height = kHeight;
  f.data = EncodePng(rgb, kWidth, kHeight, 3);
  return f;
}

// A frame of 20 x 30 with the image, then `after` (the stand-in or drawing).
Bytes Picture(const QuickTimeFields& fields, const std::function<void(PictureBuilder&)>& after = {}) {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 20, 30);
  AppendCompressedQuickTime(b, fields);
  if (after) after(b);
  return b.EndPic().bytes();
}

// An 8-bit pixel map of `rows` rows at (dstTop, dstLeft)-(dstBottom, dstRight).
void StandInBitMap(PictureBuilder& b, int dstTop, int dstLeft, int dstBottom, int dstRight) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = 8;
  pm.bottom = 2;
  pm.right = 8;
  pm.palette = {0x000000, 0xFFFFFF};
  pm.dstTop = dstTop;
  pm.dstLeft = dstLeft;
  pm.dstBottom = dstBottom;
  pm.dstRight = dstRight;
  b.PixMapRecord(0x98, pm).PackedRows({Bytes(8, 1), Bytes(8, 0)}, false);
}

void LongText(PictureBuilder& b, int v, int h, const std::string& text) {
  b.Op(0x28).U16(static_cast<uint32_t>(v)).U16(static_cast<uint32_t>(h)).U8(static_cast<uint32_t>(text.size()));
  b.Raw(Bytes(text.begin(), text.end())).Align();
}

TEST(QuickTimeObjects, ImageAndTheLineOverItAreDrawn) {
  KernelLeakCheck leaks;
  const int32_t modules = WindowingLoadedModuleCount();
  const int32_t library = Qx_VecLiveAllocationCount();
  const Pixels rgb = PatternPixels(kWidth, kHeight, 3);
  const Drawn drawn =
      ReadDrawing(Picture(PngFields(rgb), [](PictureBuilder& b) { b.Op(0x20).Point(1, 1).Point(3, 5); }));
  ASSERT_EQ(drawn.status, SUCCESS);
  ASSERT_EQ(drawn.types, (std::vector<int32_t>{VECTOR_IMAGE, VECTOR_LINE}));
  const VectorImageObject& image = drawn.images[0];
  EXPECT_EQ(image.width, kWidth);
  EXPECT_EQ(image.height, kHeight);
  EXPECT_EQ(image.bitsPerPixel, 32);
  EXPECT_EQ(image.mode, VECTOR_IMAGE_COPY);
  EXPECT_EQ(XY(image.corner1), (Point2{0, 0}));
  EXPECT_EQ(XY(image.corner2), (Point2{kWidth, -kHeight}));
  EXPECT_EQ(drawn.pixels[0], ObjectPixels(rgb, kWidth, 0, 0, kWidth, kHeight));
  EXPECT_EQ(WindowingLoadedModuleCount(), modules);
  EXPECT_EQ(Qx_VecLiveAllocationCount(), library);
}

// The matrix places srcRect's part of the image: scaled and moved, or, when
// it turns the image, on the bounding rectangle of the turned part.
TEST(QuickTimeObjects, TheMatrixPlacesTheImage) {
  const Pixels rgb = PatternPixels(kWidth, kHeight, 3);
  struct Case {
    const char* name;
    std::vector<uint32_t> matrix;
    int srcTop, srcLeft, srcBottom, srcRight;
    Point2 corner1, corner2;
    Bytes pixels;
  } cases[] = {
      {"scaled by 2 and 3, moved to (5, 4)",
       {Fixed(2), 0, 0, 0, Fixed(3), 0, Fixed(4), Fixed(5), 0x40000000},
       0,
       0,
       -1,
       -1,
       {4, -5},
       {4 + 2 * kWidth, -(5 + 3 * kHeight)},
       ObjectPixels(rgb, kWidth, 0, 0, kWidth, kHeight)},
      {"srcRect's part, halved",
       {Fixed(0.5), 0, 0, 0, Fixed(0.5), 0, 0, 0, 0x40000000},
       1,
       2,
       3,
       6,
       {1, -0.5},
       {3, -1.5},
       ObjectPixels(rgb, kWidth, 2, 1, 6, 3)},
      {"turned a quarter: its bounding rectangle",
       {0, Fixed(1), 0, Fixed(-1), 0, 0, Fixed(10), 0, 0x40000000},
       0,
       0,
       -1,
       -1,
       {10 - kHeight, 0},
       {10, -kWidth},
       ObjectPixels(rgb, kWidth, 0, 0, kWidth, kHeight)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KernelLeakCheck leaks;
    QuickTimeFields f = PngFields(rgb);
    std::copy(c.matrix.begin(), c.matrix.end(), f.matrix);
    f.srcTop = c.srcTop;
    f.srcLeft = c.srcLeft;
    f.srcBottom = c.srcBottom;
    f.srcRight = c.srcRight;
    const Drawn drawn = ReadDrawing(Picture(f));
    ASSERT_EQ(drawn.status, SUCCESS);
    ASSERT_EQ(drawn.images.size(), 1u);
    EXPECT_EQ(XY(drawn.images[0].corner1), c.corner1);
    EXPECT_EQ(XY(drawn.images[0].corner2), c.corner2);
    EXPECT_EQ(drawn.pixels[0], c.pixels);
  }
}

// Whether fltInfo in raster mode describes the picture as a drawing, which
// writes FileInfo.rowOrder (the line path leaves it).
bool DescribedAsDrawing(const Bytes& picture) {
  OpenPicture file(picture);
  FileInfo info;
  std::memset(&info, 0, sizeof info);
  info.rowOrder = -1;
  InfoRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileHandle = file.handle();
  request.fileInfo = &info;
  request.mode = PICT_MODE_RASTER;
  request.pageNumber = 1;
  EXPECT_EQ(Filter().info(&request), SUCCESS);
  return info.rowOrder == 1;
}

// The opcode's mask region clips the image where QuickDraw applies it, in
// the picture's coordinates; a picture whose mask hides part of its image is
// rendered as a drawing.
TEST(QuickTimeObjects, TheMaskRegionClipsTheImage) {
  KernelLeakCheck leaks;
  const Pixels rgb = PatternPixels(kWidth, kHeight, 3);
  QuickTimeFields f = PngFields(rgb);
  f.mask = PictureBuilder().Region(1, 2, 3, 5).bytes();
  Drawn drawn = ReadDrawing(QuickTimePicture(f));
  ASSERT_EQ(drawn.status, SUCCESS);
  ASSERT_EQ(drawn.clips.size(), 1u);
  ASSERT_EQ(drawn.clips[0].size(), 1u);
  const VectorClipRect& r = drawn.clips[0][0];
  EXPECT_EQ((std::vector<double>{r.x1, r.y1, r.x2, r.y2}), (std::vector<double>{2, -1, 5, -3}));
  EXPECT_TRUE(DescribedAsDrawing(QuickTimePicture(f)));

  f.mask = PictureBuilder().Region(0, 0, kHeight, kWidth).bytes();
  drawn = ReadDrawing(QuickTimePicture(f));
  ASSERT_EQ(drawn.clips.size(), 1u);
  EXPECT_TRUE(drawn.clips[0].empty()) << "a mask that holds the whole place clips nothing";
  EXPECT_FALSE(DescribedAsDrawing(QuickTimePicture(f))) << "the image, line by line";

  f.mask = PictureBuilder().Region(0, 0, 0, 0).bytes();
  drawn = ReadDrawing(QuickTimePicture(f, {Bytes(kWidth, 1), Bytes(kWidth, 2), Bytes(kWidth, 3), Bytes(kWidth, 4)}));
  ASSERT_EQ(drawn.status, SUCCESS);
  EXPECT_TRUE(drawn.types.empty()) << "a mask of no area shows nothing, and the stand-in is not drawn either";
}

// What follows the image right behind it: the writer's stand-in (a bit map
// on the image's place, QuickTime's notice over it) is not drawn; a bit map
// elsewhere, a caption, or a stand-in after other drawing is. Without the
// decoding service the image draws nothing and the stand-in is the picture.
TEST(QuickTimeObjects, TheStandInIsDrawnOnlyWithoutTheImage) {
  const Pixels rgb = PatternPixels(kWidth, kHeight, 3);
  const QuickTimeFields png = PngFields(rgb);
  const auto notice = [](PictureBuilder& b) {
    b.Op(0x0D).U16(12);  // TxSize
    LongText(b, 2, 1, "QuickTime\xAA and a");
    b.Op(0x2A).U8(4).U8(7).Raw({'P', 'N', 'G', ' ', 'n', 'e', 'e'}).Align();  // DVText
    LongText(b, 3, 1, "are needed to see this picture.");
  };
  struct Case {
    const char* name;
    Bytes picture;
    std::vector<int32_t> withService, withoutService;
  } cases[] = {
      {"a bit map on the image's place",
       Picture(png, [](PictureBuilder& b) { StandInBitMap(b, 0, 0, kHeight, kWidth); }),
       {VECTOR_IMAGE},
       {VECTOR_IMAGE}},
      {"a bit map on the place, after attributes",
       Picture(png,
               [](PictureBuilder& b) {
                 b.Op(0x07).U16(2).U16(2);  // PnSize
                 b.Op(0xA0).U16(0);         // ShortComment
                 StandInBitMap(b, 0, 0, kHeight, kWidth);
               }),
       {VECTOR_IMAGE},
       {VECTOR_IMAGE}},
      {"a bit map elsewhere",
       Picture(png, [](PictureBuilder& b) { StandInBitMap(b, 10, 10, 12, 18); }),
       {VECTOR_IMAGE, VECTOR_IMAGE},
       {VECTOR_IMAGE}},
      {"a bit map on the place after a line",
       Picture(png,
               [](PictureBuilder& b) {
                 b.Op(0x20).Point(1, 1).Point(3, 5);
                 StandInBitMap(b, 0, 0, kHeight, kWidth);
               }),
       {VECTOR_IMAGE, VECTOR_LINE, VECTOR_IMAGE},
       {VECTOR_LINE, VECTOR_IMAGE}},
      {"QuickTime's notice", Picture(png, notice), {VECTOR_IMAGE}, {VECTOR_TEXT, VECTOR_TEXT, VECTOR_TEXT}},
      {"a caption",
       Picture(png, [](PictureBuilder& b) { LongText(b, 2, 1, "Harbour, 1994"); }),
       {VECTOR_IMAGE, VECTOR_TEXT},
       {VECTOR_TEXT}},
      {"the notice's words outside the place",
       Picture(png, [](PictureBuilder& b) { LongText(b, 15, 1, "QuickTime movies"); }),
       {VECTOR_IMAGE, VECTOR_TEXT},
       {VECTOR_TEXT}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KernelLeakCheck leaks;
    const int32_t modules = WindowingLoadedModuleCount();
    const Drawn with = ReadDrawing(c.picture);
    ASSERT_EQ(with.status, SUCCESS);
    EXPECT_EQ(with.types, c.withService);
    if (c.withService.size() == 1) {
      EXPECT_EQ(with.images[0].bitsPerPixel, 32) << "the QuickTime image";
    }
    WindowingRedirectLibrary(KERNEL_MODULE_NAME, "/nonexistent/libimaging_kernel.so");
    const Drawn without = ReadDrawing(c.picture);
    WindowingRedirectLibrary(KERNEL_MODULE_NAME, nullptr);
    ASSERT_EQ(without.status, SUCCESS);
    EXPECT_EQ(without.types, c.withoutService);
    for (const VectorImageObject& image : without.images) EXPECT_EQ(image.bitsPerPixel, 8) << "only stand-ins";
    EXPECT_EQ(WindowingLoadedModuleCount(), modules);
  }
  // A codec that the kernel does not decode draws the stand-in as well.
  QuickTimeFields photoCd = png;  // Kodak Photo CD: decoded by nothing here
  photoCd.codec = KERNEL_CODEC_FOURCC('k', 'p', 'c', 'd');
  const Drawn unknown = ReadDrawing(Picture(photoCd, notice));
  ASSERT_EQ(unknown.status, SUCCESS);
  EXPECT_EQ(unknown.texts,
            (std::vector<std::string>{"QuickTime\xAA and a", "PNG nee", "are needed to see this picture."}));
}

// Images cut short or whose description lies end the drawing with a code
// that says so, with nothing left allocated, open or loaded; a line before
// them does not make the drawing a success.
TEST(QuickTimeObjects, BrokenImagesEndTheDrawingWithAClearCode) {
  const Pixels rgb = PatternPixels(kWidth, kHeight, 3);
  const QuickTimeFields png = PngFields(rgb);
  const auto line = [](PictureBuilder& b) { b.Op(0x20).Point(1, 1).Point(3, 5); };
  const auto lying = [&](const std::function<void(QuickTimeFields&)>& lie) {
    QuickTimeFields f = png;
    lie(f);
    PictureBuilder b;
    b.Preamble().HeaderV2(0, 0, 20, 30);
    line(b);
    AppendCompressedQuickTime(b, f);
    return b.EndPic().bytes();
  };
  struct Case {
    const char* name;
    Bytes picture;
    int32_t status;
  };
  const Bytes whole = Picture(png, line);
  std::vector<Case> cases = {
      {"data size beyond the opcode",
       lying([](QuickTimeFields& f) { f.dataSizeField = static_cast<int64_t>(f.data.size()) + 1; }),
       ERROR_INVALID_REQUEST},
      {"description shorter than its fields", lying([](QuickTimeFields& f) { f.descriptionSize = 40; }),
       ERROR_INVALID_REQUEST},
      {"matte beyond the opcode", lying([](QuickTimeFields& f) {
         f.matte = Bytes(4);
         f.opcodeLengthDelta = -static_cast<int64_t>(f.data.size()) - 90;
       }),
       ERROR_INVALID_REQUEST},
      {"a mask region longer than maskSize",
       lying([](QuickTimeFields& f) { f.mask = {0, 30, 0, 0, 0, 0, 0, kHeight, 0, kWidth}; }), ERROR_INVALID_REQUEST},
      {"a width the data does not have", lying([](QuickTimeFields& f) { f.width = kWidth + 1; }),
       ERROR_INVALID_REQUEST},
      {"no width", lying([](QuickTimeFields& f) { f.width = 0; }), ERROR_INVALID_REQUEST},
      {"data cut in half", lying([](QuickTimeFields& f) { f.data.resize(f.data.size() / 2); }), ERROR_FILE_READ},
      {"data that is no PNG", lying([](QuickTimeFields& f) { f.data.assign(f.data.size(), 0x42); }), ERROR_FILE_READ},
      {"too short for a description",
       [] {
         PictureBuilder b;
         b.Preamble().HeaderV2(0, 0, 20, 30).Op(0x8200).U32(20).Zeros(20);
         return b.EndPic().bytes();
       }(),
       ERROR_INVALID_REQUEST},
      {"the file ends inside the head", Bytes(whole.begin(), whole.begin() + 512 + 40 + 40), ERROR_FILE_READ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KernelLeakCheck leaks;
    const int32_t modules = WindowingLoadedModuleCount();
    const int32_t library = Qx_VecLiveAllocationCount();
    EXPECT_EQ(ReadDrawing(c.picture).status, c.status);
    EXPECT_EQ(WindowingLoadedModuleCount(), modules);
    EXPECT_EQ(Qx_VecLiveAllocationCount(), library);
  }
}

}  // namespace
}  // namespace pict_test
