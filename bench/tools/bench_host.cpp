#include "bench/tools/bench_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "format/big_endian.h"
#include "format/picture_format.h"

namespace bench {
namespace {

// The host record of this target: 164 bytes on i386, larger with 64-bit pointers.
constexpr int32_t kBitmapRecordSize = static_cast<int32_t>(sizeof(BitmapHandle));
constexpr size_t kPaletteOffset = 8;

struct SaveSession {
  const DepthImage* image = nullptr;
  BitmapHandle source{};
  BitmapHandle prepared{};
  Bytes rowBuffer;
};

int32_t Prepare(BitmapHandle*, BitmapHandle** prepared, int32_t bitsPerPixel, int32_t*, uintptr_t* rowWord, int32_t,
                uintptr_t saveParam1, uintptr_t, uintptr_t* paletteWord) {
  auto& session = *reinterpret_cast<SaveSession*>(saveParam1);
  const DepthImage& image = *session.image;
  if (bitsPerPixel != image.depth) return ERROR_BITS_PER_PIXEL;
  BitmapHandle& out = session.prepared;
  std::memset(&out, 0, sizeof out);
  out.width = image.width;
  out.height = image.height;
  out.bitsPerPixel = image.depth;
  out.bytesPerLine = image.rowBytes;
  out.colorCount = image.colours;
  out.rowOrder = 1;
  out.colorOrder = image.depth > 8 ? 1 : 0;
  session.rowBuffer.assign(static_cast<size_t>(std::max(image.rowBytes, 3 * image.width)), 0);
  *prepared = &out;
  *rowWord = reinterpret_cast<uintptr_t>(session.rowBuffer.data());
  *paletteWord = image.depth <= 8 ? reinterpret_cast<uintptr_t>(image.paletteBlock.data()) : 0;
  return SUCCESS;
}

int32_t GetRow(BitmapHandle*, BitmapHandle*, uint8_t* destination, int32_t row, int32_t, int32_t, uintptr_t saveParam1,
               uintptr_t, uintptr_t) {
  const DepthImage& image = *reinterpret_cast<SaveSession*>(saveParam1)->image;
  if (row < 0 || row >= image.height) return ERROR_INVALID_REQUEST;
  std::memcpy(destination, image.rows.data() + static_cast<size_t>(row) * image.rowBytes,
              static_cast<size_t>(image.rowBytes));
  return SUCCESS;
}

int32_t Release(BitmapHandle*, BitmapHandle** prepared, int32_t*, uintptr_t* rowWord, uintptr_t* paletteWord) {
  *prepared = nullptr;
  *rowWord = 0;
  *paletteWord = 0;
  return SUCCESS;
}

uint8_t To5Bits(uint8_t c) { return static_cast<uint8_t>((c * 31 + 127) / 255); }

// Big-endian drawing opcodes, version 2 (two-byte opcodes, even offsets).
class OpcodeWriter {
 public:
  void U8(uint32_t v) { bytes_.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    uint8_t b[2];
    pict::StoreU16Unchecked(b, static_cast<uint16_t>(v));
    bytes_.insert(bytes_.end(), b, b + 2);
  }
  void U32(uint32_t v) {
    U16(v >> 16);
    U16(v);
  }
  void Rect(int top, int left, int bottom, int right) {
    for (int v : {top, left, bottom, right}) U16(static_cast<uint32_t>(v));
  }
  void Op(uint32_t opcode) {
    if (bytes_.size() % 2) U8(0);
    U16(opcode);
  }
  Bytes& bytes() { return bytes_; }

 private:
  Bytes bytes_;
};

}  // namespace

Bytes PictureStart(int32_t width, int32_t height) {
  Bytes bytes(pict::kPreambleSize + pict::kPictureStartSize, 0);
  pict::BigEndianWriter out(bytes.data() + pict::kPreambleSize, pict::kPictureStartSize);
  if (!pict::PutVersion2Start(out, pict::PictRect{0, 0, height, width}, width, height)) bytes.clear();
  return bytes;
}

LoadRequest RasterLoadRequest(const char* name, BitmapHandle* bitmap, FileInfo* info, LineCallback onLine,
                              void* userData, int32_t renderWidth, int32_t renderHeight) {
  LoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileName = name;
  request.bitmap = bitmap;
  request.lineCallback = onLine;
  request.userData = userData;
  request.readBufferSize = 64 * 1024;
  request.renderWidth = renderWidth;
  request.renderHeight = renderHeight;
  request.fileInfo = info;
  if (renderWidth > 0) request.xResolution = request.yResolution = 72;
  request.pageNumber = 1;
  request.mode = PICT_MODE_RASTER;
  return request;
}

const FilterModule& Plugin() {
  static FilterModule filter = [] {
    FilterModule module{};
    char error[256] = "";
    if (KernelOpenFilter(PICT_LIB_DIR "/libpictfilter.so", &module, error, sizeof error) != SUCCESS) {
      std::fprintf(stderr, "cannot open the plug-in: %s\n", error);
      std::abort();
    }
    return module;
  }();
  return filter;
}

bool ToDepth(const RgbImage& image, int32_t depth, DepthImage* out) {
  out->width = image.width;
  out->height = image.height;
  out->depth = depth;
  const size_t pixels = static_cast<size_t>(image.width) * image.height;
  const uint8_t* rgb = image.rgb.data();
  if (depth == 24) {
    out->rowBytes = 3 * image.width;
    out->rows.resize(pixels * 3);
    for (size_t i = 0; i < pixels; ++i) {
      out->rows[3 * i] = rgb[3 * i + 2];
      out->rows[3 * i + 1] = rgb[3 * i + 1];
      out->rows[3 * i + 2] = rgb[3 * i];
    }
    return true;
  }
  if (depth == 16) {
    out->rowBytes = 2 * image.width;
    out->rows.resize(pixels * 2);
    for (size_t i = 0; i < pixels; ++i) {
      const uint32_t pixel = To5Bits(rgb[3 * i]) << 10 | To5Bits(rgb[3 * i + 1]) << 5 | To5Bits(rgb[3 * i + 2]);
      out->rows[2 * i] = static_cast<uint8_t>(pixel);
      out->rows[2 * i + 1] = static_cast<uint8_t>(pixel >> 8);
    }
    return true;
  }
  if (depth != 8) return false;
  out->rowBytes = image.width;
  out->rows.resize(pixels);
  std::unordered_map<uint32_t, uint8_t> index;
  std::vector<uint32_t> palette;
  for (size_t i = 0; i < pixels; ++i) {
    const uint32_t colour = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
    auto found = index.find(colour);
    if (found == index.end()) {
      if (palette.size() == 256) return false;
      found = index.emplace(colour, static_cast<uint8_t>(palette.size())).first;
      palette.push_back(colour);
    }
    out->rows[i] = found->second;
  }
  out->colours = static_cast<int32_t>(palette.size());
  out->paletteBlock.assign(kPaletteOffset + 4 * palette.size(), 0);
  for (size_t i = 0; i < palette.size(); ++i) {
    uint8_t* entry = &out->paletteBlock[kPaletteOffset + 4 * i];
    entry[0] = static_cast<uint8_t>(palette[i]);
    entry[1] = static_cast<uint8_t>(palette[i] >> 8);
    entry[2] = static_cast<uint8_t>(palette[i] >> 16);
  }
  return true;
}

int32_t SavePicture(const DepthImage& image, const std::string& path) {
  SaveSession session;
  session.image = &image;
  session.source.width = image.width;
  session.source.height = image.height;
  session.source.bitsPerPixel = image.depth;
  session.source.rowOrder = 1;
  SaveRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileName = path.c_str();
  request.bitmap = &session.source;
  request.bitsPerPixel = image.depth;
  request.saveParam1 = reinterpret_cast<uintptr_t>(&session);
  request.prepareBitmap = Prepare;
  request.releaseBitmap = Release;
  request.getSaveRow = GetRow;
  request.mode = PICT_MODE_RASTER;
  return Plugin().save(&request);
}

Bytes ReadFileBytes(const std::string& path) {
  Bytes bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  uint8_t chunk[1 << 16];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  return bytes;
}

std::string ScratchDir() {
  static const std::string dir = [] {
    // Memory-backed when the machine has it, so that saves measure the
    // filter rather than the disk.
    const char* base = std::getenv("TMPDIR");
    if (access("/dev/shm", W_OK) == 0) base = "/dev/shm";
    std::string path = std::string(base && *base ? base : "/tmp") + "/pict-bench-" + std::to_string(getpid());
    mkdir(path.c_str(), 0700);
    return path;
  }();
  // The benchmarks remove their files; the folder goes at exit.
  static const bool removedAtExit = std::atexit([] { rmdir(ScratchDir().c_str()); }) == 0;
  (void)removedAtExit;
  return dir;
}

int32_t InfoPicture(const std::string& name, FileInfo* info) {
  const int32_t handle = KernelFileOpen(name.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  if (handle < 0) return ERROR_FILE_OPEN;
  std::memset(info, 0, sizeof *info);
  InfoRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileHandle = handle;
  request.fileInfo = info;
  request.mode = PICT_MODE_RASTER;
  request.pageNumber = 1;
  const int32_t result = Plugin().info(&request);
  KernelFileClose(handle);
  return result;
}

Bytes DrawingPicture(int32_t width, int32_t height, int32_t shapes, uint64_t seed) {
  OpcodeWriter w;
  w.bytes() = PictureStart(width, height);
  w.Op(0x0001);  // clip region: the frame
  w.U16(10);
  w.Rect(0, 0, height, width);
  uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  auto next = [&state](int n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
  };
  // The shapes in turn, each with its opcode and the form of its operands.
  enum class Operands { kLine, kRect, kArc, kPolygon, kText };
  static const struct {
    uint16_t opcode;
    Operands operands;
  } kShapes[] = {
      {0x0020, Operands::kLine},     // Line
      {0x0030, Operands::kRect},     // frameRect
      {0x0031, Operands::kRect},     // paintRect
      {0x0051, Operands::kRect},     // paintOval
      {0x0040, Operands::kRect},     // frameRRect
      {0x0060, Operands::kArc},      // frameArc
      {0x0071, Operands::kPolygon},  // paintPoly
      {0x0028, Operands::kText},     // LongText
  };
  constexpr int32_t kKinds = sizeof kShapes / sizeof kShapes[0];
  for (int32_t s = 0; s < shapes; ++s) {
    w.Op(0x001A);  // RGBFgCol
    for (int c = 0; c < 3; ++c) w.U16(static_cast<uint32_t>(next(65536)));
    if (s % 16 == 0) {
      w.Op(0x0007);  // PnSize
      const int pen = 1 + next(4);
      w.U16(pen);
      w.U16(pen);
    }
    const int top = next(height), left = next(width);
    const int bottom = std::min(height, top + 4 + next(height / 8));
    const int right = std::min(width, left + 4 + next(width / 8));
    w.Op(kShapes[s % kKinds].opcode);
    switch (kShapes[s % kKinds].operands) {
      case Operands::kLine:  // from, to
        for (int v : {top, left, bottom, right}) w.U16(static_cast<uint32_t>(v));
        break;
      case Operands::kRect:
        w.Rect(top, left, bottom, right);
        break;
      case Operands::kArc:  // rectangle, start angle, arc angle
        w.Rect(top, left, bottom, right);
        w.U16(static_cast<uint32_t>(next(360)));
        w.U16(static_cast<uint32_t>(30 + next(300)));
        break;
      case Operands::kPolygon: {  // size, bounds, points
        const int points = 3 + next(6);
        w.U16(static_cast<uint32_t>(10 + 4 * points));
        w.Rect(top, left, bottom, right);
        for (int p = 0; p < points; ++p) {
          w.U16(static_cast<uint32_t>(top + next(std::max(1, bottom - top))));
          w.U16(static_cast<uint32_t>(left + next(std::max(1, right - left))));
        }
        break;
      }
      case Operands::kText: {  // baseline point, count, characters
        w.U16(static_cast<uint32_t>(std::max(12, bottom)));
        w.U16(static_cast<uint32_t>(left));
        const std::string text = "shape " + std::to_string(s);
        w.U8(static_cast<uint32_t>(text.size()));
        for (char c : text) w.U8(static_cast<uint8_t>(c));
        break;
      }
    }
  }
  w.Op(0x00FF);
  return w.bytes();
}

LoadBitmap::LoadBitmap(int32_t width, int32_t height, int32_t bitsPerPixel) {
  std::memset(&record_, 0, sizeof record_);
  KernelInitBitmap(&record_, kBitmapRecordSize, width, height, bitsPerPixel);
}

LoadBitmap::~LoadBitmap() { KernelReleaseBitmap(&record_); }

}  // namespace bench
