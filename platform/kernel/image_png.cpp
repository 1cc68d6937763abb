// PNG images through libpng: row by row when the image is not interlaced,
// whole on the first row when it is (its passes fill every row). The
// library's errors leave by longjmp to the call that entered it.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/kernel/image_codecs.h"

namespace kernel {
namespace {

void ReadBytes(png_structp png, png_bytep data, size_t length) {
  auto* bytes = static_cast<ImageBytes*>(png_get_io_ptr(png));
  if (length > INT32_MAX || !bytes->ReadExact(data, static_cast<int32_t>(length))) png_error(png, "cut short");
}

void ExitOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void DropWarning(png_structp, png_const_charp) {}

class PngDecoder final : public ImageDecoder {
 public:
  explicit PngDecoder(const KernelImageSource& source) : ImageDecoder(source) {}
  ~PngDecoder() override {
    if (png_) png_destroy_read_struct(&png_, pngInfo_ ? &pngInfo_ : nullptr, nullptr);
  }

  int32_t Open() override {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ExitOnError, DropWarning);
    if (!png_) return ERROR_NO_MEMORY;
    pngInfo_ = png_create_info_struct(png_);
    if (!pngInfo_) return ERROR_NO_MEMORY;
    if (setjmp(png_jmpbuf(png_))) return ERROR_FILE_READ;
    png_set_read_fn(png_, &bytes_, ReadBytes);
    png_set_user_limits(png_, 65535, 65535);  // what a description can claim; SetSize checks the rest
    png_read_info(png_, pngInfo_);
    const png_uint_32 width = png_get_image_width(png_, pngInfo_);
    const png_uint_32 height = png_get_image_height(png_, pngInfo_);
    const int colourType = png_get_color_type(png_, pngInfo_);
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png_, pngInfo_, PNG_INFO_tRNS) != 0;
    const int32_t sized = SetSize(width, height, alpha);
    if (sized != SUCCESS) return sized;

    png_set_expand(png_);  // palette to RGB, low grey depths to 8, tRNS to alpha
    png_set_scale_16(png_);
    png_set_gray_to_rgb(png_);
    png_set_bgr(png_);
    passes_ = png_set_interlace_handling(png_);
    png_read_update_info(png_, pngInfo_);
    if (png_get_rowbytes(png_, pngInfo_) != static_cast<size_t>(info.rowBytes)) return ERROR_FILE_READ;
    if (passes_ > 1 && !whole_.Allocate(int64_t{info.rowBytes} * info.height)) return ERROR_NO_MEMORY;
    return SUCCESS;
  }

  int32_t ReadRow(uint8_t* row) override {
    if (passes_ > 1) {
      if (nextRow == 0 && !ReadWhole()) return ERROR_FILE_READ;
      std::memcpy(row, whole_.bytes() + static_cast<size_t>(nextRow) * info.rowBytes, info.rowBytes);
      return SUCCESS;
    }
    if (setjmp(png_jmpbuf(png_))) return ERROR_FILE_READ;
    png_read_row(png_, row, nullptr);
    return SUCCESS;
  }

 private:
  bool ReadWhole() {
    if (setjmp(png_jmpbuf(png_))) return false;
    for (int pass = 0; pass < passes_; ++pass)
      for (int32_t y = 0; y < info.height; ++y)
        png_read_row(png_, whole_.bytes() + static_cast<size_t>(y) * info.rowBytes, nullptr);
    return true;
  }

  png_structp png_ = nullptr;
  png_infop pngInfo_ = nullptr;
  int passes_ = 1;
  Block whole_;
};

}  // namespace

ImageDecoder* MakePngDecoder(const KernelImageSource& source) { return MakeInKernelBlock<PngDecoder>(source); }

}  // namespace kernel
