// fltInfo and fltLoad on drawings, through the real plug-in and the real
// vector library: the vector attempt after a failed raster one, the vector
// load into the caller's drawing, and the rendered load with its rows, flags,
// pixels and releases.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "platform/vector/qxveclib.h"
#include "platform/windowing/windowing.h"
#include "support/hostile_pictures.h"
#include "support/test_host.h"
#include "vector_read/vector_read_helpers.h"

namespace pict_test {
namespace {

// A picture that holds only drawing opcodes: a black frame around
// (0, 0)-(100, 100) and a red filled rectangle in its top half.
// A square picture whose frame is outlined in black, with a red rectangle
// filled in its top half.
Bytes FrameAndRedTop() {
  PictureBuilder picture;
  picture.Preamble().HeaderV2(0, 0, 100, 100);
  picture.Op(0x30).Rect(0, 0, 100, 100);                 // frameRect, black
  picture.Op(0x1A).U16(0xFFFF).U16(0x0000).U16(0x0000);  // foreground red
  picture.Op(0x34).Rect(10, 20, 40, 80);                 // fillRect in the (black) fill pattern
  picture.EndPic();
  return picture.bytes();
}

Bytes WithBitMap() {
  PictureBuilder picture;
  picture.Preamble().Header(2, 0, 0, 2, 4);
  PictureBuilder::PixMap pm;
  pm.rowBytes = 4;
  pm.bottom = 2;
  pm.right = 4;
  pm.palette = {0xFFFFFF, 0x000000};
  // Placed on the whole frame, pixel for pixel: the picture is this bit map
  // (rows under 8 bytes are stored plain).
  picture.PixMapRecord(0x98, pm).PlainRows({{0, 1, 0, 1}, {1, 0, 1, 0}}).EndPic();
  return picture.bytes();
}

// Everything one call may obtain: kernel blocks and handles, loaded modules,
// the library's own allocations.
class NothingLeftBehind {
 public:
  NothingLeftBehind() : modules_(WindowingLoadedModuleCount()), library_(Qx_VecLiveAllocationCount()) {}
  ~NothingLeftBehind() {
    EXPECT_EQ(WindowingLoadedModuleCount(), modules_) << "the vector library stays loaded";
    EXPECT_EQ(Qx_VecLiveAllocationCount(), library_) << "a drawing was not freed";
  }

 private:
  KernelLeakCheck kernel_;
  int32_t modules_;
  int32_t library_;
};

InfoRequest InfoFor(int32_t handle, FileInfo* info, int32_t mode) {
  InfoRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileHandle = handle;
  request.fileInfo = info;
  request.mode = mode;
  request.sizeMode = 1;
  request.xResolution = 96;
  request.yResolution = 120;
  return request;
}

// --- fltInfo ----------------------------------------------------------------

TEST(VectorInfo, DrawingInRasterModeIsA24BitImageOfTheDefaultSize) {
  NothingLeftBehind leaks;
  OpenPicture file(FrameAndRedTop());
  FileInfo info;
  FillPattern(info);
  const FileInfo before = info;
  InfoRequest request = InfoFor(file.handle(), &info, 0);
  ASSERT_EQ(Filter().info(&request), SUCCESS);
  EXPECT_EQ(info.format, 56);
  EXPECT_EQ(info.bitsPerPixel, 24);
  EXPECT_EQ(info.width, 400);
  EXPECT_EQ(info.height, 400);
  EXPECT_EQ(info.imageSize, 480000);
  EXPECT_STREQ(info.compression, "None");
  EXPECT_EQ(info.rowOrder, 1);
  EXPECT_EQ(info.colorOrder, 0);
  EXPECT_EQ(info.xResolution, 96);
  EXPECT_EQ(info.yResolution, 120);
  EXPECT_EQ(info.pageNumber, before.pageNumber);
  EXPECT_EQ(info.pageCount, before.pageCount);
  EXPECT_GE(KernelFileSeek(file.handle(), 0, KERNEL_SEEK_CURRENT), 0) << "the host's handle stays open";
}

TEST(VectorInfo, RequestedSizeAndTheLibrarysSize) {
  NothingLeftBehind leaks;
  OpenPicture file(FrameAndRedTop());
  FileInfo info{};
  InfoRequest request = InfoFor(file.handle(), &info, 1);
  request.requestedWidth = 3;
  request.requestedHeight = 2;
  ASSERT_EQ(Filter().info(&request), SUCCESS);
  EXPECT_EQ(info.width, 3);
  EXPECT_EQ(info.height, 2);
  EXPECT_EQ(info.imageSize, 24);

  request.requestedWidth = 0;
  request.requestedHeight = -5;
  request.sizeMode = QX_SIZE_FIT;  // the drawing is square: 400 by 400 stays
  ASSERT_EQ(Filter().info(&request), SUCCESS);
  EXPECT_EQ(info.width, 400);
  EXPECT_EQ(info.height, 400);

  request.requestedWidth = 300;
  request.requestedHeight = 200;
  ASSERT_EQ(Filter().info(&request), SUCCESS);
  EXPECT_EQ(info.width, 200) << "fitted into 300 by 200 with the drawing's aspect";
  EXPECT_EQ(info.height, 200);
}

TEST(VectorInfo, LibrarysRefusalOfTheSizeIsReturnedAndFileInfoUntouched) {
  NothingLeftBehind leaks;
  PictureBuilder empty;
  empty.Preamble().HeaderV2(0, 0, 0, 0).EndPic();
  OpenPicture file(empty.bytes());  // no objects and a frame of no size: no extent
  FileInfo info;
  FillPattern(info);
  const Bytes before = RecordBytes(info);
  InfoRequest request = InfoFor(file.handle(), &info, 1);
  request.sizeMode = QX_SIZE_NATURAL;
  EXPECT_EQ(Filter().info(&request), QX_ERROR_EMPTY_EXTENT);
  EXPECT_EQ(RecordBytes(info), before);
}

TEST(VectorInfo, VectorModeNeverReadsTheBitMap) {
  NothingLeftBehind leaks;
  OpenPicture file(WithBitMap());
  FileInfo info;
  FillPattern(info);
  const Bytes before = RecordBytes(info);
  InfoRequest request = InfoFor(file.handle(), &info, 1);
  ASSERT_EQ(Filter().info(&request), SUCCESS);
  EXPECT_NE(RecordBytes(info), before);
  EXPECT_EQ(info.bitsPerPixel, 24) << "the drawing that holds the bit map, not the bit map's 8 bits";
  EXPECT_EQ(info.width, 400) << "a drawing's default size, not the bit map's";
}

// A bit map wider than any image object (32767 pixels) is refused in vector
// mode with the record untouched, although raster mode reads it.
TEST(VectorInfo, VectorModeRefusesABitMapThatNoImageCanHold) {
  NothingLeftBehind leaks;
  OpenPicture file(BitMapWiderThanAnImage());
  FileInfo info;
  FillPattern(info);
  const Bytes before = RecordBytes(info);
  InfoRequest request = InfoFor(file.handle(), &info, 1);
  EXPECT_EQ(Filter().info(&request), ERROR_INVALID_REQUEST) << "no image object is 40000 pixels wide";
  EXPECT_EQ(RecordBytes(info), before);
  FileInfo raster{};
  request = InfoFor(file.handle(), &raster, 0);
  ASSERT_EQ(Filter().info(&request), SUCCESS);
  EXPECT_EQ(raster.width, 40000);
}

TEST(VectorInfo, BadDrawingsGiveTheReadersCode) {
  struct Case {
    const char* name;
    Bytes picture;
    int32_t status;
  };
  PictureBuilder cut = VectorPicture(2);
  cut.Op(0x30).Rect(0, 0, 10, 10);  // no end opcode
  for (const Case& c :
       {Case{"cut short", cut.bytes(), ERROR_FILE_READ}, Case{"not a picture", Bytes(700, 0x42), ERROR_FILE_READ}}) {
    NothingLeftBehind leaks;
    OpenPicture file(c.picture);
    FileInfo info{};
    for (int32_t mode : {0, 1}) {
      InfoRequest request = InfoFor(file.handle(), &info, mode);
      EXPECT_EQ(Filter().info(&request), c.status) << c.name << ", mode " << mode;
    }
  }
}

TEST(VectorInfo, RefusedAllocationsLeaveNothingBehind) {
  OpenPicture file(FrameAndRedTop());
  for (int n = 1; n < 40; ++n) {
    NothingLeftBehind leaks;
    FileInfo info{};
    InfoRequest request = InfoFor(file.handle(), &info, 1);
    KernelArmAllocFailure(n);
    const int32_t result = Filter().info(&request);
    KernelDisarmFaults();
    if (result == SUCCESS) break;
    EXPECT_EQ(result, ERROR_NO_MEMORY) << "allocation " << n;
  }
}

// --- fltLoad in vector mode --------------------------------------------------

LoadRequest LoadFor(const std::string& name, int32_t mode) {
  LoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileName = name.c_str();
  request.mode = mode;
  request.readBufferSize = 4096;
  return request;
}

int32_t CountObject(VectorHandle*, VectorObjectRef, void* count) {
  ++*static_cast<int*>(count);
  return SUCCESS;
}

struct LayerCount {
  int layers = 0;
  int objects = 0;
};

int32_t CountLayer(VectorHandle* drawing, VectorLayerRef layer, void* user) {
  auto* count = static_cast<LayerCount*>(user);
  ++count->layers;
  return Qx_VecEnumObjectsInLayer(drawing, layer, CountObject, &count->objects, 0);
}

LayerCount CountDrawing(VectorHandle* drawing) {
  LayerCount count;
  EXPECT_EQ(Qx_VecEnumLayers(drawing, CountLayer, &count), SUCCESS);
  return count;
}

TEST(VectorLoad, NoDrawingIsRefusedWithoutLoadingTheLibrary) {
  KernelLeakCheck leaks;
  const int32_t modules = WindowingLoadedModuleCount();
  LoadRequest request = LoadFor("never-opened.pict", 1);
  EXPECT_EQ(Filter().load(&request), ERROR_NO_VECTOR_HANDLE);
  EXPECT_EQ(WindowingLoadedModuleCount(), modules);
}

TEST(VectorLoad, FillsTheCallersDrawingAndReplacesWhatItHeld) {
  NothingLeftBehind leaks;
  OpenPicture file(FrameAndRedTop());
  VectorHandle drawing{};
  ASSERT_EQ(Qx_VecInit(&drawing), SUCCESS);
  LoadRequest request = LoadFor(file.name(), 1);
  request.vector = &drawing;
  ASSERT_EQ(Filter().load(&request), SUCCESS);
  LayerCount count = CountDrawing(&drawing);
  EXPECT_EQ(count.layers, 1);
  EXPECT_EQ(count.objects, 2);
  const double lowX = drawing.extentLow.x, highX = drawing.extentHigh.x;  // packed: copied out
  EXPECT_EQ(lowX, 0.0);
  EXPECT_EQ(highX, 100.0) << "the extent is the picture frame";

  ASSERT_EQ(Filter().load(&request), SUCCESS);  // loaded again: emptied first
  count = CountDrawing(&drawing);
  EXPECT_EQ(count.layers, 1);
  EXPECT_EQ(count.objects, 2);
  EXPECT_EQ(Qx_VecFree(&drawing), SUCCESS);
}

TEST(VectorLoad, FailureReleasesTheCallersDrawing) {
  NothingLeftBehind leaks;
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x30).Rect(0, 0, 10, 10).Op(0x98);  // a bit map cut short after the first object
  OpenPicture file(picture.bytes());
  VectorHandle drawing{};
  ASSERT_EQ(Qx_VecInit(&drawing), SUCCESS);
  LoadRequest request = LoadFor(file.name(), 1);
  request.vector = &drawing;
  EXPECT_EQ(Filter().load(&request), ERROR_FILE_READ);
  EXPECT_EQ(drawing.store, nullptr) << "its contents were freed";
}

TEST(VectorLoad, FileThatDoesNotOpenIsFileAccess) {
  NothingLeftBehind leaks;
  VectorHandle drawing{};
  ASSERT_EQ(Qx_VecInit(&drawing), SUCCESS);
  const std::string missing = TempDir() + "/missing.pict";
  LoadRequest request = LoadFor(missing, 1);
  request.vector = &drawing;
  EXPECT_EQ(Filter().load(&request), ERROR_FILE_ACCESS);
  EXPECT_NE(drawing.store, nullptr) << "a drawing that was never read stays the caller's";
  EXPECT_EQ(Qx_VecFree(&drawing), SUCCESS);
}

// --- fltLoad rendering a drawing ---------------------------------------------

struct Delivery {
  std::vector<int32_t> rows;
  std::vector<int32_t> flags;
  std::vector<Bytes> lines;
  int32_t lineBytes = 0;
  int32_t stopAtCall = -1;  // the call (0 the first) whose result is `stopWith`
  int32_t stopWith = 0;
  FileInfo* expectedInfo = nullptr;
  BitmapHandle* expectedBitmap = nullptr;
};

int32_t Collect(FileInfo* info, BitmapHandle* bitmap, const uint8_t* line, int32_t flags, int32_t row,
                int32_t lineCount, void* user) {
  auto* delivery = static_cast<Delivery*>(user);
  EXPECT_EQ(info, delivery->expectedInfo);
  EXPECT_EQ(bitmap, delivery->expectedBitmap);
  EXPECT_EQ(lineCount, 1);
  delivery->rows.push_back(row);
  delivery->flags.push_back(flags);
  delivery->lines.emplace_back(line, line + delivery->lineBytes);
  if (static_cast<int32_t>(delivery->rows.size()) - 1 == delivery->stopAtCall) return delivery->stopWith;
  return 1;
}

// A raster load of a drawing: rendered at width x height.
struct RenderedLoad {
  RenderedLoad(const Bytes& picture, int32_t width, int32_t height) : file(picture) {
    bitmap = KernelCreateBitmap(4, 4, 24);
    FillPattern(info);
    info.format = 56;
    request = LoadFor(file.name(), 0);
    request.bitmap = bitmap;
    request.lineCallback = Collect;
    request.userData = &delivery;
    request.fileInfo = &info;
    request.renderWidth = width;
    request.renderHeight = height;
    request.xResolution = 150;
    request.yResolution = 75;
    delivery.lineBytes = (width * 3 + 3) / 4 * 4;
    delivery.expectedInfo = &info;
    delivery.expectedBitmap = bitmap;
  }
  ~RenderedLoad() { KernelDestroyBitmap(bitmap); }
  int32_t Load() { return Filter().load(&request); }

  // Blue, green, red of pixel x of delivered row y.
  std::array<uint8_t, 3> Pixel(int x, int y) const {
    const Bytes& line = delivery.lines.at(y);
    return {line.at(3 * x), line.at(3 * x + 1), line.at(3 * x + 2)};
  }

  OpenPicture file;
  BitmapHandle* bitmap = nullptr;
  FileInfo info;
  LoadRequest request;
  Delivery delivery;
};

TEST(RenderedLoad, RowsTopLineFirstWithTheirFlags) {
  NothingLeftBehind leaks;
  RenderedLoad load(FrameAndRedTop(), 5, 3);
  ASSERT_EQ(load.Load(), SUCCESS);
  EXPECT_EQ(load.delivery.rows, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(load.delivery.flags, (std::vector<int32_t>{7, 3, 11}));
  EXPECT_EQ(load.bitmap->xResolution, 150);
  EXPECT_EQ(load.bitmap->yResolution, 75);
  EXPECT_EQ(load.bitmap->colorOrder, 1);
}

TEST(RenderedLoad, OneLineGetsFlags15AndHeightZeroDeliversNothing) {
  {
    NothingLeftBehind leaks;
    RenderedLoad load(FrameAndRedTop(), 4, 1);
    ASSERT_EQ(load.Load(), SUCCESS);
    EXPECT_EQ(load.delivery.flags, (std::vector<int32_t>{15}));
  }
  {
    NothingLeftBehind leaks;
    RenderedLoad load(FrameAndRedTop(), 4, 0);
    EXPECT_EQ(load.Load(), SUCCESS);
    EXPECT_TRUE(load.delivery.rows.empty());
  }
}

TEST(RenderedLoad, PixelsShowTheShapesWhereThePicturePutsThem) {
  NothingLeftBehind leaks;
  RenderedLoad load(FrameAndRedTop(), 100, 100);
  ASSERT_EQ(load.Load(), SUCCESS);
  ASSERT_EQ(load.delivery.lines.size(), 100u);
  using BGR = std::array<uint8_t, 3>;
  const BGR red{0, 0, 255}, white{255, 255, 255};
  EXPECT_EQ(load.Pixel(50, 25), red) << "inside the fill, in the top half";
  EXPECT_EQ(load.Pixel(30, 15), red);
  EXPECT_EQ(load.Pixel(50, 75), white) << "the bottom half is paper";
  EXPECT_EQ(load.Pixel(10, 25), white) << "left of the fill";
  EXPECT_EQ(load.Pixel(90, 25), white) << "right of the fill";
  auto dark = [](const BGR& p) { return p[0] < 160 && p[1] < 160 && p[2] < 160; };
  EXPECT_TRUE(dark(load.Pixel(50, 0))) << "the frame's top edge";
  EXPECT_TRUE(dark(load.Pixel(0, 50))) << "the frame's left edge";
  EXPECT_TRUE(dark(load.Pixel(99, 50))) << "the frame's right edge";
  EXPECT_TRUE(dark(load.Pixel(50, 99))) << "the frame's bottom edge";
  EXPECT_EQ(load.Pixel(50, 3), white);
  EXPECT_EQ(load.Pixel(3, 50), white);
}

// The colours of every pixel of the delivered lines.
std::set<std::array<uint8_t, 3>> Colours(const RenderedLoad& load, int width) {
  std::set<std::array<uint8_t, 3>> colours;
  for (size_t y = 0; y < load.delivery.lines.size(); ++y)
    for (int x = 0; x < width; ++x) colours.insert(load.Pixel(x, static_cast<int>(y)));
  return colours;
}

TEST(RenderedLoad, RenderOptionOneDrawsCrispEdges) {
  NothingLeftBehind leaks;
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x30).Rect(0, 0, 100, 100).Op(0x31).Rect(0, 0, 33, 33).EndPic();  // edges between pixels at 64
  const std::set<std::array<uint8_t, 3>> twoColours = {{0, 0, 0}, {255, 255, 255}};
  RenderedLoad smooth(picture.bytes(), 64, 64);
  ASSERT_EQ(smooth.Load(), SUCCESS);
  EXPECT_GT(Colours(smooth, 64).size(), 2u) << "edges are smoothed by default";
  RenderedLoad crisp(picture.bytes(), 64, 64);
  crisp.request.renderOption = 1;
  ASSERT_EQ(crisp.Load(), SUCCESS);
  EXPECT_EQ(Colours(crisp, 64), twoColours);
}

TEST(RenderedLoad, CallbacksStopIsTheLoadsResult) {
  struct Case {
    int32_t stopAtCall;
    int32_t stopWith;
  };
  for (const Case& c : {Case{0, 0}, Case{1, -99}, Case{2, 7}}) {
    NothingLeftBehind leaks;
    RenderedLoad load(FrameAndRedTop(), 8, 6);
    load.delivery.stopAtCall = c.stopAtCall;
    load.delivery.stopWith = c.stopWith;
    EXPECT_EQ(load.Load(), c.stopWith);
    EXPECT_EQ(load.delivery.rows.size(), static_cast<size_t>(c.stopAtCall + 1));
  }
}

TEST(RenderedLoad, FailuresOfTheDrawingAndTheFile) {
  struct Case {
    const char* name;
    Bytes picture;
    int32_t status;
  };
  PictureBuilder cut = VectorPicture(2);
  cut.Op(0x50).Rect(0, 0, 10, 10);
  PictureBuilder threeBits = VectorPicture(2);
  PictureBuilder::PixMap pm;
  pm.rowBytes = 2;
  pm.bottom = 1;
  pm.right = 4;
  pm.pixelSize = 3;
  pm.palette = {0xFFFFFF, 0x000000};
  threeBits.PixMapRecord(0x98, pm).PlainRows({{0, 0}}).EndPic();
  for (const Case& c : {Case{"bit map of a depth that no reader takes", threeBits.bytes(), ERROR_INVALID_REQUEST},
                        Case{"drawing cut short", cut.bytes(), ERROR_FILE_READ}}) {
    NothingLeftBehind leaks;
    RenderedLoad load(c.picture, 4, 4);
    load.info.format = 0;  // the raster attempt refuses this request
    EXPECT_EQ(load.Load(), c.status) << c.name;
    EXPECT_TRUE(load.delivery.rows.empty()) << c.name;
  }
  NothingLeftBehind leaks;
  RenderedLoad load(FrameAndRedTop(), 4, 4);
  const std::string missing = TempDir() + "/missing.pict";
  load.request.fileName = missing.c_str();
  EXPECT_EQ(load.Load(), ERROR_FILE_ACCESS);
}

TEST(RenderedLoad, RasterCallbacksStopEndsTheLoadWithoutTheDrawing) {
  // The host's stop is its answer, whatever its value: the drawing is not
  // tried, and no further line is offered.
  for (const int32_t stop : {0, -99, int32_t{ERROR_FILE_READ}}) {
    NothingLeftBehind leaks;
    RenderedLoad load(WithBitMap(), 4, 4);
    load.info.width = 4;
    load.info.height = 2;
    load.info.bitsPerPixel = 8;
    load.info.pageCount = 1;
    load.delivery.lineBytes = 4;
    load.delivery.stopAtCall = 0;
    load.delivery.stopWith = stop;
    EXPECT_EQ(load.Load(), stop);
    EXPECT_EQ(load.delivery.rows, (std::vector<int32_t>{0})) << "one raster line offered, no rendered line";
  }
}

TEST(VectorInfo, RasterPictureInRasterModeIsNotReadAsADrawing) {
  NothingLeftBehind leaks;
  OpenPicture file(WithBitMap());
  FileInfo info{};
  InfoRequest request = InfoFor(file.handle(), &info, 0);
  ASSERT_EQ(Filter().info(&request), SUCCESS);
  EXPECT_EQ(info.bitsPerPixel, 8) << "the pixel map's depth, not the drawing's 24 bits";
  EXPECT_STREQ(info.compression, "Run Length");
}

TEST(RenderedLoad, RefusedAllocationsLeaveNothingBehind) {
  int refusals = 0;
  for (int n = 1; n < 60; ++n) {
    NothingLeftBehind leaks;
    RenderedLoad load(FrameAndRedTop(), 6, 4);
    load.info.format = 0;  // no raster attempt: every allocation is the vector side's
    KernelArmAllocFailure(n);
    const int32_t result = load.Load();
    KernelDisarmFaults();
    if (result == SUCCESS) break;
    EXPECT_EQ(result, ERROR_NO_MEMORY) << "allocation " << n;
    EXPECT_TRUE(load.delivery.rows.empty());
    ++refusals;
  }
  EXPECT_EQ(refusals, 4) << "stream buffer, bitmap pixels, drawing context, row buffer";
}

// --- The calls the library receives, and their order -----------------------

// Points the plug-in's vector library at the recording library for the
// length of a test.
class RecordedLibrary {
 public:
  RecordedLibrary() : path_(std::string(PICT_BUILD_DIR) + "/test-libs/libqxvec_recording.so") {
    handle_ = dlopen(path_.c_str(), RTLD_NOW);
    EXPECT_NE(handle_, nullptr) << dlerror();
    log_ = reinterpret_cast<const char* (*)()>(dlsym(handle_, "RecordingLog"));
    clear_ = reinterpret_cast<void (*)()>(dlsym(handle_, "RecordingClear"));
    failRender_ = reinterpret_cast<void (*)(int32_t)>(dlsym(handle_, "RecordingFailRender"));
    WindowingRedirectLibrary("QXVECLIB.DLL", path_.c_str());
    clear_();
  }
  ~RecordedLibrary() {
    failRender_(QX_SUCCESS);
    WindowingRedirectLibrary("QXVECLIB.DLL", nullptr);
    if (handle_) dlclose(handle_);
  }
  std::string Log() const { return log_(); }
  void FailRender(int32_t result) const { failRender_(result); }

 private:
  std::string path_;
  void* handle_ = nullptr;
  const char* (*log_)() = nullptr;
  void (*clear_)() = nullptr;
  void (*failRender_)(int32_t) = nullptr;
};

TEST(LibraryCalls, FailedRenderStillDeliversThePaperAndLeavesNothing) {
  // The render's result is not the load's: a library that fails to draw
  // leaves the bitmap as it was filled, and every row still goes out.
  RecordedLibrary library;
  RenderedLoad drawn(FrameAndRedTop(), 4, 2);
  ASSERT_EQ(drawn.Load(), SUCCESS);
  for (const int32_t failure : {int32_t{QX_ERROR_RENDER}, int32_t{QX_ERROR_NO_MEMORY}, 0}) {
    NothingLeftBehind leaks;
    library.FailRender(failure);
    RenderedLoad load(FrameAndRedTop(), 4, 2);
    EXPECT_EQ(load.Load(), SUCCESS) << failure;
    ASSERT_EQ(load.delivery.rows, (std::vector<int32_t>{0, 1})) << failure;
    EXPECT_EQ(load.delivery.lines[0], load.delivery.lines[1]) << "nothing drawn: both rows are the fill";
    EXPECT_NE(load.delivery.lines[0], drawn.delivery.lines[0]) << "the drawn picture's top row is red";
  }
}

TEST(LibraryCalls, RenderRefusedAsTooMuchWorkIsNoMemoryWithoutRows) {
  RecordedLibrary library;
  NothingLeftBehind leaks;
  library.FailRender(QX_ERROR_TOO_MUCH_WORK);
  RenderedLoad load(FrameAndRedTop(), 4, 2);
  EXPECT_EQ(load.Load(), ERROR_NO_MEMORY);
  EXPECT_TRUE(load.delivery.rows.empty());
  library.FailRender(QX_SUCCESS);
}

TEST(LibraryCalls, RenderedLoadFreesItsDrawingOnceAfterRendering) {
  RecordedLibrary library;
  for (int32_t stopAtCall : {-1, 0}) {
    RenderedLoad load(FrameAndRedTop(), 4, 2);
    load.delivery.stopAtCall = stopAtCall;
    const std::string before = library.Log();
    EXPECT_EQ(load.Load(), stopAtCall < 0 ? SUCCESS : 0);
    EXPECT_EQ(library.Log().substr(before.size()),
              "Init\n"
              "Empty\n"
              "AddLayer\n"
              "SetActiveLayer\n"
              "AddObject\n"
              "AddObject\n"
              "SetParallelogram\n"
              "SetOrigin\n"
              "SetCamera\n"
              "SetCamera\n"
              "SetPan\n"
              "RenderDC\n"
              "Free\n")
        << "stop at call " << stopAtCall;
  }
}

TEST(LibraryCalls, InfoAndVectorLoadFreeTheirDrawingOnce) {
  RecordedLibrary library;
  OpenPicture file(FrameAndRedTop());
  FileInfo info{};
  InfoRequest info1 = InfoFor(file.handle(), &info, 1);
  info1.sizeMode = QX_SIZE_FIT;
  info1.requestedWidth = 10;
  info1.requestedHeight = 10;
  ASSERT_EQ(Filter().info(&info1), SUCCESS);
  const std::string drawn =
      "Empty\nAddLayer\nSetActiveLayer\nAddObject\nAddObject\nSetParallelogram\nSetOrigin\nSetCamera\n";
  EXPECT_EQ(library.Log(), "Init\n" + drawn + "GetSize\nFree\n");

  VectorHandle drawing{};
  ASSERT_EQ(Qx_VecInit(&drawing), SUCCESS);
  const std::string before = library.Log();
  LoadRequest load = LoadFor(file.name(), 1);
  load.vector = &drawing;
  ASSERT_EQ(Filter().load(&load), SUCCESS);
  EXPECT_EQ(library.Log().substr(before.size()), drawn) << "the caller's drawing is neither set up nor freed";
  EXPECT_EQ(Qx_VecFree(&drawing), SUCCESS);

  PictureBuilder bad = VectorPicture(2);
  bad.Op(0x30).Rect(0, 0, 1, 1);
  OpenPicture badFile(bad.bytes());
  ASSERT_EQ(Qx_VecInit(&drawing), SUCCESS);
  const std::string beforeBad = library.Log();
  load = LoadFor(badFile.name(), 1);
  load.vector = &drawing;
  EXPECT_EQ(Filter().load(&load), ERROR_FILE_READ);
  EXPECT_EQ(library.Log().substr(beforeBad.size()), "Empty\nAddLayer\nSetActiveLayer\nAddObject\nFree\n");
}

}  // namespace
}  // namespace pict_test
