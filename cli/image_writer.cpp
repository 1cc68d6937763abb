#include "cli/image_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "cli/messages.h"
#include "format/picture_format.h"

namespace pict_cli {

// libpng reports errors by longjmp; every call into it happens in a function
// of its own that sets the jump point and holds nothing that needs a
// destructor.
struct ImageWriter::Png {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Png() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

namespace {

void IgnoreWarning(png_structp, png_const_charp) {}
// Write errors come back as a false result of the call that met them.
[[noreturn]] void JumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

bool PngStart(png_structp png, png_infop info, FILE* file, const ImageLayout& layout) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  if (layout.indexed) {
    png_set_IHDR(png, info, layout.width, layout.height, layout.indexBits, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    const int entries = static_cast<int>(layout.paletteRgb.size() / 3);
    for (int i = 0; i < entries && i < 256; ++i) {
      palette[i].red = layout.paletteRgb[3 * i];
      palette[i].green = layout.paletteRgb[3 * i + 1];
      palette[i].blue = layout.paletteRgb[3 * i + 2];
    }
    png_set_PLTE(png, info, palette, entries < 256 ? entries : 256);
  } else {
    png_set_IHDR(png, info, layout.width, layout.height, 8, layout.alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  }
  png_write_info(png, info);
  return true;
}

bool PngRow(png_structp png, const uint8_t* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_row(png, row);
  return true;
}

bool PngEnd(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_end(png, info);
  return true;
}

size_t RowBytes(const ImageLayout& layout) {
  const auto width = static_cast<size_t>(layout.width);
  if (layout.indexed) return static_cast<size_t>(pict::PixelRowBytes(layout.indexBits, layout.width));
  return width * (layout.alpha ? 4 : 3);
}

}  // namespace

ImageWriter::ImageWriter() = default;

std::string ImageWriter::WriteError() const {
  return writeErrno_ ? Message(MessageCode::kCannotWriteBecause, {path_, std::strerror(writeErrno_)})
                     : Message(MessageCode::kCannotWrite, {path_});
}

ImageWriter::~ImageWriter() { Abort(); }

void ImageWriter::Abort() {
  png_.reset();
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
    RemovePartialOutput(path_);
  }
}

bool ImageWriter::Open(const std::string& path, ImageFormat format, const ImageLayout& layout, std::string* error) {
  if (layout.width <= 0 || layout.height <= 0) {
    *error = Message(MessageCode::kEmptyImage, {std::to_string(layout.width), std::to_string(layout.height)});
    return false;
  }
  if (layout.indexed && format != ImageFormat::kPng) {
    *error = Message(MessageCode::kIndexedNotPng);
    return false;
  }
  path_ = path;
  format_ = format;
  rowBytes_ = RowBytes(layout);
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    *error = Message(MessageCode::kCannotCreate, {path, std::strerror(errno)});
    return false;
  }
  if (format == ImageFormat::kPng) {
    png_ = std::make_unique<Png>();
    png_->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
    if (png_->png) png_->info = png_create_info_struct(png_->png);
    if (!png_->info || !PngStart(png_->png, png_->info, file_, layout)) {
      *error = Message(MessageCode::kPngNotStarted);
      Abort();
      return false;
    }
    return true;
  }
  std::string head;
  if (format == ImageFormat::kPpm) {
    head = "P6\n" + std::to_string(layout.width) + " " + std::to_string(layout.height) + "\n255\n";
  } else {
    head = "P7\nWIDTH " + std::to_string(layout.width) + "\nHEIGHT " + std::to_string(layout.height) + "\nDEPTH " +
           (layout.alpha ? "4" : "3") + "\nMAXVAL 255\nTUPLTYPE " + (layout.alpha ? "RGB_ALPHA" : "RGB") + "\nENDHDR\n";
  }
  if (std::fwrite(head.data(), 1, head.size(), file_) != head.size()) failed_ = true;
  return true;
}

bool ImageWriter::WriteRow(const uint8_t* row) {
  if (failed_ || !file_) return false;
  if (png_) {
    failed_ = !PngRow(png_->png, row);
  } else {
    failed_ = std::fwrite(row, 1, rowBytes_, file_) != rowBytes_;
  }
  if (failed_) writeErrno_ = errno;
  if (!failed_) ++rowsWritten_;
  return !failed_;
}

bool ImageWriter::Finish(std::string* error) {
  if (!file_) {
    *error = Message(MessageCode::kOutputNotOpen);
    return false;
  }
  if (!failed_ && png_ && !PngEnd(png_->png, png_->info)) failed_ = true, writeErrno_ = errno;
  png_.reset();
  if (!failed_ && (std::fflush(file_) != 0 || std::ferror(file_))) failed_ = true, writeErrno_ = errno;
  const int closeResult = std::fclose(file_);
  file_ = nullptr;
  if (!failed_ && closeResult != 0) failed_ = true, writeErrno_ = errno;
  if (failed_) {
    *error = WriteError();
    RemovePartialOutput(path_);
    return false;
  }
  return true;
}

}  // namespace pict_cli
