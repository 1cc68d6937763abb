// QuickTime-compressed images: the kernel's image-decoding service on the
// fuzzed bytes of one codec, and the same bytes as the image of a
// CompressedQuickTime opcode through fltInfo and fltLoad (raster mode, and
// vector mode into a drawing), with fuzzed description fields, matte, mask,
// a bit map behind and a line over it.
//
// Control bytes, then the codec's data:
//   0     fail the nth allocation (0: none)
//   1     make the nth read short (0: none)
//   2     codec: jpeg, png, tiff, WRLE, raw, then those of libavcodec: cvid,
//         rle, smc, rpza, SVQ1, SVQ3, h263, dvc, yuv2, 8BPS, mjp2, tga, sgi,
//         gif (modulo 19)
//   3, 4  the description's width; 5, 6 its height (16 bits each)
//   7     the description's depth, from a table
//   8     bit 0: a plain bit map behind the image; bit 1: a partial load;
//         bit 2: the host's FileInfo asks for 32 bits; bit 3: the
//         description's dataSize is byte 9 more than the data; bit 4: a
//         matte and a mask region in front of the description; bit 5: the
//         opcode's length is byte 9 less than its data; bit 6: the image
//         and its bit map twice, as two bands; bit 7: a line over the image
//   9     a byte for bits 3 and 5
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "format/big_endian.h"
#include "fuzz/fuzz_support.h"
#include "platform/kernel/kernel_image.h"
#include "platform/vector/qxveclib.h"

using namespace pict_fuzz;

namespace {

constexpr size_t kControlSize = 10;
constexpr uint32_t kCodecs[] = {
    KERNEL_CODEC_JPEG,
    KERNEL_CODEC_PNG,
    KERNEL_CODEC_TIFF,
    KERNEL_CODEC_BMP,
    KERNEL_CODEC_RAW,
    KERNEL_CODEC_FOURCC('c', 'v', 'i', 'd'),
    KERNEL_CODEC_FOURCC('r', 'l', 'e', ' '),
    KERNEL_CODEC_FOURCC('s', 'm', 'c', ' '),
    KERNEL_CODEC_FOURCC('r', 'p', 'z', 'a'),
    KERNEL_CODEC_FOURCC('S', 'V', 'Q', '1'),
    KERNEL_CODEC_FOURCC('S', 'V', 'Q', '3'),
    KERNEL_CODEC_FOURCC('h', '2', '6', '3'),
    KERNEL_CODEC_FOURCC('d', 'v', 'c', ' '),
    KERNEL_CODEC_FOURCC('y', 'u', 'v', '2'),
    KERNEL_CODEC_FOURCC('8', 'B', 'P', 'S'),
    KERNEL_CODEC_FOURCC('m', 'j', 'p', '2'),
    KERNEL_CODEC_FOURCC('t', 'g', 'a', ' '),
    KERNEL_CODEC_FOURCC('s', 'g', 'i', ' '),
    KERNEL_CODEC_FOURCC('g', 'i', 'f', ' '),
};
constexpr int32_t kDepths[] = {24, 32, 16, 1, 40, 36, 8, 0};

class Bytes {
 public:
  void U16(uint32_t v) {
    uint8_t b[2];
    pict::StoreU16Unchecked(b, static_cast<uint16_t>(v));
    bytes_.insert(bytes_.end(), b, b + 2);
  }
  void U32(uint32_t v) {
    uint8_t b[4];
    pict::StoreU32Unchecked(b, v);
    bytes_.insert(bytes_.end(), b, b + 4);
  }
  void Raw(const uint8_t* data, size_t n) { bytes_.insert(bytes_.end(), data, data + n); }
  void Zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// The kernel's decoder alone on the bytes: every row until the first that
// fails, which ends the rows for good.
void DecodeAlone(const FuzzInput& input, const KernelImageSource& claimed) {
  const MemoryPicture data(input.Payload());
  const int32_t handle = KernelFileOpen(data.name(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  Require(handle >= 0, "the in-memory data opens");
  KernelImageSource source = claimed;
  source.file = handle;
  source.offset = 0;
  source.size = static_cast<int32_t>(input.Payload().size());
  KernelImageDecoder* decoder = nullptr;
  KernelImageInfo info{};
  const int32_t opened = KernelImageDecoderOpen(&source, &decoder, &info);
  Require(opened == SUCCESS || opened == ERROR_FILE_READ || opened == ERROR_INVALID_REQUEST ||
              opened == ERROR_NO_MEMORY || opened == ERROR_UNSUPPORTED_COMPRESSION,
          "the decoder opens or says why not");
  Require((opened == SUCCESS) == (decoder != nullptr), "a decoder exactly on success");
  if (decoder) {
    Require(info.width == claimed.width && info.height == claimed.height, "the decoder keeps the claimed size");
    Require(info.bitsPerPixel == 24 || info.bitsPerPixel == 32, "rows of 24 or 32 bits");
    std::vector<uint8_t> row(static_cast<size_t>(info.rowBytes) + 1, 0xA5);
    bool failed = false;
    for (int32_t y = 0; y < info.height && y < 4096; ++y) {
      const int32_t result = KernelImageDecoderReadRow(decoder, row.data(), info.rowBytes);
      Require(!failed || result != SUCCESS, "no row after a failed one");
      failed = failed || result != SUCCESS;
      Require(row[static_cast<size_t>(info.rowBytes)] == 0xA5, "a row stays inside its bytes");
    }
    KernelImageDecoderClose(decoder);
  }
  KernelFileClose(handle);
}

std::vector<uint8_t> Picture(const FuzzInput& input, const KernelImageSource& claimed) {
  const uint8_t flags = input.Control(8);
  const auto payload = input.Payload();
  Bytes opcode;
  opcode.U16(0);  // version
  for (uint32_t entry : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) opcode.U32(entry);
  const bool matte = (flags & 16) != 0;
  opcode.U32(matte ? 6 : 0);
  opcode.Zeros(8);  // matteRect
  opcode.U16(0x40);
  opcode.U16(0), opcode.U16(0), opcode.U16(static_cast<uint32_t>(claimed.height)),
      opcode.U16(static_cast<uint32_t>(claimed.width));
  opcode.U32(0x300);
  opcode.U32(matte ? 10 : 0);
  if (matte) {
    opcode.Zeros(6);
    opcode.U16(10), opcode.U16(0), opcode.U16(0), opcode.U16(2), opcode.U16(2);
  }
  opcode.U32(86), opcode.U32(claimed.codec), opcode.Zeros(8), opcode.U16(1), opcode.U16(1), opcode.Zeros(12);
  opcode.U16(static_cast<uint32_t>(claimed.width)), opcode.U16(static_cast<uint32_t>(claimed.height));
  opcode.U32(72u << 16), opcode.U32(72u << 16);
  opcode.U32(static_cast<uint32_t>(payload.size() + ((flags & 8) ? input.Control(9) : 0)));
  opcode.U16(1), opcode.Zeros(32), opcode.U16(static_cast<uint32_t>(claimed.depth)), opcode.U16(0xFFFF);
  opcode.Raw(payload.data(), payload.size());

  Bytes picture;
  picture.Zeros(512);
  picture.U16(0);
  picture.U16(0), picture.U16(0), picture.U16(static_cast<uint32_t>(claimed.height)),
      picture.U16(static_cast<uint32_t>(claimed.width));
  picture.U16(0x0011), picture.U16(0x02FF), picture.U16(0x0C00), picture.U32(0xFFFF0000u), picture.Zeros(20);
  const int bands = (flags & 64) ? 2 : 1;
  for (int band = 0; band < bands; ++band) {
    picture.U16(0x8200);
    const size_t length = opcode.bytes().size() - ((flags & 32) ? input.Control(9) : 0);
    picture.U32(static_cast<uint32_t>(length));
    picture.Raw(opcode.bytes().data(), opcode.bytes().size());
    if (picture.bytes().size() % 2) picture.Zeros(1);
    if (flags & 1) {  // BitsRect, 2 x 1, 8 bits, a grey table of two entries
      picture.U16(0x0090), picture.U16(0x8002), picture.U16(0), picture.U16(0), picture.U16(1), picture.U16(2);
      picture.U16(0), picture.U16(0), picture.U32(0), picture.U32(72u << 16), picture.U32(72u << 16);
      picture.U16(0), picture.U16(8), picture.U16(1), picture.U16(8), picture.Zeros(12);
      picture.U32(0), picture.U16(0), picture.U16(1);
      picture.Zeros(8), picture.U16(0), picture.U16(0xFFFF), picture.U16(0xFFFF), picture.U16(0xFFFF);
      for (int rect = 0; rect < 2; ++rect) picture.U16(0), picture.U16(0), picture.U16(1), picture.U16(2);
      picture.U16(0), picture.U16(0x0100);
    }
  }
  if (flags & 128) picture.U16(0x0020), picture.U16(0), picture.U16(0), picture.U16(2), picture.U16(2);  // Line
  picture.U16(0x00FF);
  return picture.bytes();
}

struct LineWatch {
  int32_t lines = 0;
  int32_t lastRow = -1;
  int64_t lineBytes = 0;
};

int32_t WatchLine(FileInfo* info, BitmapHandle*, const uint8_t* line, int32_t flags, int32_t row, int32_t,
                  void* userData) {
  auto* watch = static_cast<LineWatch*>(userData);
  Require(row > watch->lastRow, "rows arrive in order");
  Require((flags & 3) == 3, "flags 1 and 2 on every line");
  Require(((flags & 8) != 0) == (row == info->height - 1), "flag 8 marks the last row");
  volatile uint8_t sink = 0;
  for (int64_t i = 0; i < watch->lineBytes; ++i) sink = sink ^ line[i];  // every promised byte is readable
  watch->lastRow = row;
  ++watch->lines;
  return SUCCESS;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  BindVectorLibraryOfThisBuild();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInput input(data, size, kControlSize);
  const LeakGuard leaks("fuzz_quicktime");
  const int32_t modules = WindowingLoadedModuleCount();
  KernelImageSource claimed{};
  claimed.codec = kCodecs[input.Control(2) % std::size(kCodecs)];
  claimed.width = input.Control16(3);
  claimed.height = input.Control16(5);
  claimed.depth = kDepths[input.Control(7) & 7];
  {
    const ArmedFaults faults(input.Control(0), input.Control(1));
    DecodeAlone(input, claimed);
  }
  {
    const std::vector<uint8_t> bytes = Picture(input, claimed);
    const MemoryPicture picture(bytes);
    FileInfo info;
    std::memset(&info, 0, sizeof info);
    InfoRequest infoRequest;
    std::memset(&infoRequest, 0, sizeof infoRequest);
    infoRequest.fileHandle = KernelFileOpen(picture.name(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
    infoRequest.fileInfo = &info;
    infoRequest.mode = PICT_MODE_RASTER;
    // A picture that is a drawing is described at the size it is rendered
    // at below, so that its rendered lines are those that FileInfo promises.
    infoRequest.requestedWidth = 4;
    infoRequest.requestedHeight = 4;
    infoRequest.sizeMode = 1;
    infoRequest.pageNumber = 1;
    const int32_t described = fltInfo(&infoRequest);
    KernelFileClose(infoRequest.fileHandle);
    RequireResult(IsEntryPointCode(described) || IsVectorLibraryCode(described), described,
                  "fltInfo returns one of the filter's codes");
    if (described == SUCCESS && info.width > 0 && info.width <= 4096 && info.height <= 4096) {
      const uint8_t flags = input.Control(8);
      if ((flags & 4) && info.bitsPerPixel == 24) info.bitsPerPixel = 32;
      BitmapHandle bitmap;
      std::memset(&bitmap, 0, sizeof bitmap);
      KernelInitBitmap(&bitmap, sizeof bitmap, info.width, 1, 24);
      LineWatch watch;
      // Lines are the image's, or, where the load renders the picture as a
      // drawing (its image not drawn from its data, a stand-in that is not
      // the picture), the 24-bit rows of the render, which is done at the
      // size that FileInfo gives.
      watch.lineBytes = std::min<int64_t>(UnpackedRowBytes(info.bitsPerPixel, info.width),
                                          (static_cast<int64_t>(info.width) * 24 + 31) / 32 * 4);
      LoadRequest request;
      std::memset(&request, 0, sizeof request);
      request.fileName = picture.name();
      request.bitmap = &bitmap;
      request.lineCallback = WatchLine;
      request.userData = &watch;
      request.readBufferSize = 4096;
      request.partialLoad = (flags & 2) ? 1 : 0;
      request.firstLine = input.Control(9) % 8;
      request.lineCount = 3;
      request.fileInfo = &info;
      request.mode = PICT_MODE_RASTER;
      request.renderWidth = info.width;
      request.renderHeight = info.height;
      int32_t loaded;
      {
        const ArmedFaults faults(input.Control(0), input.Control(1));
        loaded = fltLoad(&request);
      }
      RequireResult(IsEntryPointCode(loaded) || IsVectorLibraryCode(loaded), loaded,
                    "fltLoad returns one of the filter's codes");
      KernelReleaseBitmap(&bitmap);
    }
    // The same picture read as a drawing.
    VectorHandle drawing;
    std::memset(&drawing, 0, sizeof drawing);
    Qx_VecInit(&drawing);
    LoadRequest request;
    std::memset(&request, 0, sizeof request);
    request.fileName = picture.name();
    request.mode = PICT_MODE_VECTOR;
    request.vector = &drawing;
    int32_t drawn;
    {
      const ArmedFaults faults(input.Control(0), input.Control(1));
      drawn = fltLoad(&request);
    }
    RequireResult(IsEntryPointCode(drawn) || IsVectorLibraryCode(drawn), drawn,
                  "fltLoad in vector mode returns one of the filter's codes");
    Qx_VecFree(&drawing);
  }
  Require(WindowingLoadedModuleCount() == modules, "every module loaded is released");
  leaks.Verify();
  return 0;
}
