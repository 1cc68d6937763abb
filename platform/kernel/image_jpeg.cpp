// JPEG images through libjpeg-turbo, one scanline per row. The library's
// errors leave by longjmp to the call that entered it; the frames in between
// are the library's own or hold nothing to destroy.
#include <csetjmp>
#include <cstdio>

#include "platform/kernel/image_codecs.h"

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

// jerror.h after jpeglib.h: ERREXIT.
#include <jerror.h>

namespace kernel {
namespace {

constexpr int32_t kChunkSize = 4096;
// A progressive or multi-scan image keeps all its coefficients: refused
// above this many bytes of them instead of trying the allocation.
constexpr int64_t kMaxCoefficientBytes = int64_t{1} << 28;

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf escape;
};

void ExitOnError(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1); }
void DropMessage(j_common_ptr, int) {}

struct SourceManager {
  jpeg_source_mgr base;
  ImageBytes* bytes;
  JOCTET chunk[kChunkSize];
};

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
  auto* source = reinterpret_cast<SourceManager*>(info->src);
  const int32_t got = source->bytes->Read(source->chunk, kChunkSize);
  // The end of the data before the image is complete: the image is cut
  // short, not finished with grey.
  if (got <= 0) ERREXIT(info, JERR_INPUT_EOF);
  source->base.next_input_byte = source->chunk;
  source->base.bytes_in_buffer = static_cast<size_t>(got);
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  auto* source = reinterpret_cast<SourceManager*>(info->src);
  while (count > static_cast<long>(source->base.bytes_in_buffer)) {
    count -= static_cast<long>(source->base.bytes_in_buffer);
    source->base.bytes_in_buffer = 0;
    (void)FillInput(info);
  }
  if (count > 0) {
    source->base.next_input_byte += count;
    source->base.bytes_in_buffer -= static_cast<size_t>(count);
  }
}

void TermSource(j_decompress_ptr) {}

class JpegDecoder final : public ImageDecoder {
 public:
  explicit JpegDecoder(const KernelImageSource& source) : ImageDecoder(source) {}
  ~JpegDecoder() override {
    if (created_) jpeg_destroy_decompress(&info_);
  }

  int32_t Open() override {
    if (!scanline_.Allocate(int64_t{source_.width} * 4 + 16)) return ERROR_NO_MEMORY;
    info_.err = jpeg_std_error(&errors_.base);
    errors_.base.error_exit = ExitOnError;
    errors_.base.emit_message = DropMessage;
    if (setjmp(errors_.escape)) return ERROR_FILE_READ;
    jpeg_create_decompress(&info_);
    created_ = true;
    source_manager_.base.init_source = InitSource;
    source_manager_.base.fill_input_buffer = FillInput;
    source_manager_.base.skip_input_data = SkipInput;
    source_manager_.base.resync_to_restart = jpeg_resync_to_restart;
    source_manager_.base.term_source = TermSource;
    source_manager_.base.bytes_in_buffer = 0;
    source_manager_.base.next_input_byte = nullptr;
    source_manager_.bytes = &bytes_;
    info_.src = &source_manager_.base;
    jpeg_save_markers(&info_, JPEG_APP0 + 14, 0);  // only noticed: saw_Adobe_marker
    (void)jpeg_read_header(&info_, TRUE);
    const int32_t sized = SetSize(info_.image_width, info_.image_height, false);
    if (sized != SUCCESS) return sized;
    switch (info_.jpeg_color_space) {
      case JCS_GRAYSCALE:
      case JCS_YCbCr:
      case JCS_RGB:
        info_.out_color_space = JCS_EXT_BGR;
        break;
      case JCS_CMYK:
      case JCS_YCCK:
        info_.out_color_space = JCS_CMYK;
        cmyk_ = true;
        break;
      default:
        return ERROR_UNSUPPORTED_COMPRESSION;
    }
    const int64_t coefficients = int64_t{info_.image_width} * info_.image_height * info_.num_components * 2;
    if ((info_.progressive_mode || info_.comps_in_scan < info_.num_components) && coefficients > kMaxCoefficientBytes) {
      return ERROR_NO_MEMORY;
    }
    (void)jpeg_start_decompress(&info_);
    if (info_.output_width != static_cast<JDIMENSION>(info.width) ||
        info_.output_height != static_cast<JDIMENSION>(info.height)) {
      return ERROR_INVALID_REQUEST;
    }
    return SUCCESS;
  }

  int32_t ReadRow(uint8_t* row) override {
    if (setjmp(errors_.escape)) return ERROR_FILE_READ;
    JSAMPROW line = cmyk_ ? scanline_.bytes() : row;
    if (jpeg_read_scanlines(&info_, &line, 1) != 1) return ERROR_FILE_READ;
    if (cmyk_) ConvertCmyk(row);
    return SUCCESS;
  }

 private:
  // Adobe's writers store CMYK inverted (0 is full ink); others store it
  // straight.
  void ConvertCmyk(uint8_t* row) const {
    const uint8_t* ink = scanline_.bytes();
    const bool inverted = info_.saw_Adobe_marker;
    for (int32_t i = 0; i < info.width; ++i, ink += 4) {
      int32_t c = ink[0], m = ink[1], y = ink[2], k = ink[3];
      if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      PutPixel(row, i, 24, static_cast<uint8_t>(c * k / 255), static_cast<uint8_t>(m * k / 255),
               static_cast<uint8_t>(y * k / 255), 255);
    }
  }

  jpeg_decompress_struct info_{};
  ErrorManager errors_{};
  SourceManager source_manager_{};
  Block scanline_;
  bool created_ = false;
  bool cmyk_ = false;
};

}  // namespace

ImageDecoder* MakeJpegDecoder(const KernelImageSource& source) { return MakeInKernelBlock<JpegDecoder>(source); }

}  // namespace kernel
