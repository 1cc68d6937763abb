// TIFF images through libtiff: the directory is read when the decoder opens,
// the image decoded whole (any layout, compression and photometric libtiff
// reads, into RGBA) on the first row.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>

#include "platform/kernel/image_codecs.h"

namespace kernel {
namespace {

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  if (size < 0 || size > INT32_MAX) return -1;
  return static_cast<ImageBytes*>(handle)->Read(buffer, static_cast<int32_t>(size));
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* bytes = static_cast<ImageBytes*>(handle);
  int64_t target = static_cast<int64_t>(offset);
  if (whence == SEEK_CUR) target += bytes->position();
  if (whence == SEEK_END) target += bytes->size();
  // libtiff seeks past the end only to write; a reader may be refused.
  if (!bytes->Seek(target)) return static_cast<toff_t>(-1);
  return static_cast<toff_t>(bytes->position());
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<toff_t>(static_cast<ImageBytes*>(handle)->size()); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int DropMessage(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// libtiff's allocations are bounded: a directory that claims a huge strip
// fails there instead of in the system allocator.
constexpr tmsize_t kMaxSingleAllocation = tmsize_t{1} << 28;

class TiffDecoder final : public ImageDecoder {
 public:
  explicit TiffDecoder(const KernelImageSource& source) : ImageDecoder(source) {}
  ~TiffDecoder() override {
    if (tiff_) TIFFClose(tiff_);
  }

  int32_t Open() override {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return ERROR_NO_MEMORY;
    TIFFOpenOptionsSetErrorHandlerExtR(options, DropMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, DropMessage, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAllocation);
    // "m": never map the file; the bytes come through the read procedure.
    tiff_ = TIFFClientOpenExt("image", "rm", &bytes_, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                              UnmapProc, options);
    TIFFOpenOptionsFree(options);
    if (!tiff_) return ERROR_FILE_READ;
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height)) {
      return ERROR_FILE_READ;
    }
    uint16_t extraCount = 0;
    uint16_t* extraKinds = nullptr;
    bool alpha = false;
    if (TIFFGetField(tiff_, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0) {
      alpha = extraKinds[0] == EXTRASAMPLE_ASSOCALPHA || extraKinds[0] == EXTRASAMPLE_UNASSALPHA;
      unassociated_ = extraKinds[0] == EXTRASAMPLE_UNASSALPHA;
    }
    const int32_t sized = SetSize(width, height, alpha);
    if (sized != SUCCESS) return sized;
    char reason[1024];
    if (!TIFFRGBAImageOK(tiff_, reason)) return ERROR_UNSUPPORTED_COMPRESSION;
    if (!whole_.Allocate(int64_t{info.width} * info.height * 4)) return ERROR_NO_MEMORY;
    return SUCCESS;
  }

  int32_t ReadRow(uint8_t* row) override {
    auto* pixels = reinterpret_cast<uint32_t*>(whole_.bytes());
    if (nextRow == 0 &&
        !TIFFReadRGBAImageOriented(tiff_, static_cast<uint32_t>(info.width), static_cast<uint32_t>(info.height), pixels,
                                   ORIENTATION_TOPLEFT, 1)) {
      return ERROR_FILE_READ;
    }
    const uint32_t* line = pixels + static_cast<size_t>(nextRow) * info.width;
    for (int32_t i = 0; i < info.width; ++i) {
      const uint32_t pixel = line[i];
      uint8_t red = static_cast<uint8_t>(TIFFGetR(pixel));
      uint8_t green = static_cast<uint8_t>(TIFFGetG(pixel));
      uint8_t blue = static_cast<uint8_t>(TIFFGetB(pixel));
      const uint8_t alpha = static_cast<uint8_t>(TIFFGetA(pixel));
      // libtiff premultiplies unassociated alpha; rows carry it straight.
      if (unassociated_ && info.bitsPerPixel == 32) {
        red = Unpremultiply(red, alpha);
        green = Unpremultiply(green, alpha);
        blue = Unpremultiply(blue, alpha);
      }
      PutPixel(row, i, info.bitsPerPixel, red, green, blue, alpha);
    }
    return SUCCESS;
  }

 private:
  static uint8_t Unpremultiply(uint8_t value, uint8_t alpha) {
    if (alpha == 0) return 0;
    return static_cast<uint8_t>(std::min(255, (value * 255 + alpha / 2) / alpha));
  }

  TIFF* tiff_ = nullptr;
  Block whole_;
  bool unassociated_ = false;
};

}  // namespace

ImageDecoder* MakeTiffDecoder(const KernelImageSource& source) { return MakeInKernelBlock<TiffDecoder>(source); }

}  // namespace kernel
