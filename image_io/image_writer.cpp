#include "image_io/image_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include "format/big_endian.h"
#include "format/picture_format.h"
#include "host/messages.h"

namespace pict_cli {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint8_t kColourTypeRgb = 2;
constexpr uint8_t kColourTypePalette = 3;
constexpr uint8_t kColourTypeRgba = 6;
// The output buffer: at most this, no more than the image's rows need.
// Writes of 1 MiB cost more system time than writes of 256 KiB on this
// system (the page cache's larger folios are zeroed as they are made):
// 4000 x 3000 24-bit PPMs took 93 ms of task clock against 78 ms (medians
// of 12, alternating).
constexpr size_t kOutputBufferBytes = size_t{256} << 10;
constexpr size_t kSmallestOutputBuffer = 4096;
// Raw rows of at least this many bytes are written on a thread beside the
// decoding, in chunks of the buffer's size: the page cache's copy of a
// 4000 x 3000 PPM is about a third of its conversion. Smaller images (a
// batch's) are not worth a thread.
constexpr size_t kBackgroundWriteBytes = size_t{8} << 20;
constexpr int kBackgroundChunks = 4;

size_t RowBytes(const ImageLayout& layout) {
  const auto width = static_cast<size_t>(layout.width);
  if (layout.indexed) return static_cast<size_t>(pict::PixelRowBytes(layout.indexBits, layout.width));
  return width * (layout.alpha ? 4 : 3);
}

// The output is mostly made beforehand, empty (OutputFile::Begin): opened
// without O_CREAT it is not looked up under the folder's lock, which the
// threads of a batch writing into one folder would wait for, and without
// O_TRUNC, which on ext4 marks the file to be flushed to the disk when it is
// closed; one that holds bytes is emptied. A path not there yet is created
// as fopen's "wb" would.
FILE* OpenForWriting(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (fstat(fd, &status) != 0 || (status.st_size > 0 && ftruncate(fd, 0) != 0)) {
    const int reason = errno;
    close(fd);
    errno = reason;
    return nullptr;
  }
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    const int reason = errno;
    close(fd);
    errno = reason;
  }
  return file;
}

}  // namespace

ImageWriter::ImageWriter() = default;

std::string ImageWriter::WriteError() const {
  if (!compressionError_.empty()) return Message(MessageCode::kPngNotCompressed, {path_, compressionError_});
  return writeErrno_ ? Message(MessageCode::kCannotWriteBecause, {path_, std::strerror(writeErrno_)})
                     : Message(MessageCode::kCannotWrite, {path_});
}

ImageWriter::~ImageWriter() { Abort(); }

void ImageWriter::Abort() {
  png_.reset();
  background_.reset();
  if (tiff_) {
    tiff_.reset();
    RemovePartialOutput(path_);
  }
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
    RemovePartialOutput(path_);
  }
}

// A band that could not be deflated says why; a failed write says it by errno.
void ImageWriter::NotePngFailure() {
  if (png_ && !png_->error().empty() && png_->error() != kPngWriteFailed) compressionError_ = png_->error();
}

bool ImageWriter::WriteBytes(const uint8_t* data, size_t size) {
  if (background_) {
    if (background_->Write(data, size)) return true;
    background_->Finish(&writeErrno_);  // the thread's errno
    return false;
  }
  if (std::fwrite(data, 1, size, file_) == size) return true;
  writeErrno_ = errno;
  return false;
}

ByteSink ImageWriter::FileSink() {
  return [this](const uint8_t* data, size_t size) { return WriteBytes(data, size); };
}

// The signature, the header and the palette; then the image data goes to
// the band writer.
bool ImageWriter::StartPng(const ImageLayout& layout, const PngOutput& png) {
  const ByteSink sink = FileSink();
  uint8_t header[13];
  pict::BigEndianWriter fields(header, sizeof header);
  const bool filled = fields.PutU32(static_cast<uint32_t>(layout.width)) &&
                      fields.PutU32(static_cast<uint32_t>(layout.height)) &&
                      fields.PutU8(static_cast<uint8_t>(layout.indexed ? layout.indexBits : 8)) &&
                      fields.PutU8(layout.indexed ? kColourTypePalette
                                   : layout.alpha ? kColourTypeRgba
                                                  : kColourTypeRgb) &&
                      fields.PutZeros(3);  // deflate, adaptive filters, no interlace
  if (!filled) return false;
  if (!WriteBytes(kPngSignature, sizeof kPngSignature) || !WritePngChunk(sink, "IHDR", header, sizeof header))
    return false;
  if (layout.xDpi > 0 && layout.yDpi > 0) {
    // Pixels per metre, the unit byte 1 (metre).
    uint8_t physical[9];
    pict::BigEndianWriter phys(physical, sizeof physical);
    const auto perMetre = [](double dpi) { return static_cast<uint32_t>(std::lround(dpi / 0.0254)); };
    if (!phys.PutU32(perMetre(layout.xDpi)) || !phys.PutU32(perMetre(layout.yDpi)) || !phys.PutU8(1) ||
        !WritePngChunk(sink, "pHYs", physical, sizeof physical))
      return false;
  }
  if (layout.indexed) {
    const size_t entries = std::min<size_t>(layout.paletteRgb.size() / 3, 256);
    if (!WritePngChunk(sink, "PLTE", layout.paletteRgb.data(), entries * 3)) return false;
  }
  for (const auto& [key, value] : layout.text) {
    std::string chunk = key;
    chunk += '\0';
    chunk += value;
    if (!WritePngChunk(sink, "tEXt", reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size())) return false;
  }
  PngBandSettings settings;
  settings.rowBytes = rowBytes_;
  settings.rows = layout.height;
  settings.pixelBytes = layout.indexed ? 1 : layout.alpha ? 4 : 3;
  settings.threads = png.threads;
  settings.compression = png.compression;
  try {
    png_ = std::make_unique<PngBandWriter>(settings, sink);
  } catch (const std::bad_alloc&) {
    writeErrno_ = ENOMEM;
    return false;
  }
  return true;
}

bool ImageWriter::Open(const std::string& path, ImageFormat format, const ImageLayout& layout, std::string* error,
                       const PngOutput& png) {
  if (layout.width <= 0 || layout.height <= 0) {
    *error = Message(MessageCode::kEmptyImage, {std::to_string(layout.width), std::to_string(layout.height)});
    return false;
  }
  if (layout.indexed && format != ImageFormat::kPng && format != ImageFormat::kTiff) {
    *error = Message(MessageCode::kIndexedNotPng);
    return false;
  }
  path_ = path;
  format_ = format;
  rowBytes_ = RowBytes(layout);
  if (format == ImageFormat::kTiff) {
    TiffLayout tiff;
    tiff.width = layout.width;
    tiff.height = layout.height;
    tiff.indexed = layout.indexed;
    tiff.indexBits = layout.indexBits;
    tiff.paletteRgb = layout.paletteRgb;
    tiff.alpha = layout.alpha;
    tiff.xDpi = layout.xDpi;
    tiff.yDpi = layout.yDpi;
    tiff.compression = layout.tiffCompression;
    tiff_ = std::make_unique<TiffWriter>();
    if (tiff_->Open(path, tiff, error)) return true;
    Abort();
    return false;
  }
  file_ = OpenForWriting(path);
  if (!file_) {
    *error = Message(MessageCode::kCannotCreate, {path, std::strerror(errno)});
    return false;
  }
  // A buffer no larger than the rows (plus the header), so that a small
  // image does not pay for a large one; without one, stdio's own.
  const auto rows = static_cast<size_t>(layout.height);
  const size_t bufferBytes = rowBytes_ > 0 && rows < kOutputBufferBytes / rowBytes_
                                 ? std::min(kOutputBufferBytes, rowBytes_ * rows + kSmallestOutputBuffer)
                                 : kOutputBufferBytes;
  buffer_.reset(new (std::nothrow) char[bufferBytes]);
  if (buffer_) std::setvbuf(file_, buffer_.get(), _IOFBF, bufferBytes);
  if (format == ImageFormat::kPng) {
    if (!StartPng(layout, png)) {
      *error = WriteError();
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
  const uint64_t imageBytes = uint64_t{rowBytes_} * rows;
  if (!failed_ && imageBytes >= kBackgroundWriteBytes && std::fflush(file_) == 0) {
    background_ = std::make_unique<BackgroundWriter>();
    // Chunks of whole rows, so that rows can be made in place.
    const size_t chunkBytes = std::max<size_t>(1, kOutputBufferBytes / rowBytes_) * rowBytes_;
    if (!background_->Start(fileno(file_), chunkBytes, kBackgroundChunks)) background_.reset();
  }
  return true;
}

bool ImageWriter::WriteRow(const uint8_t* row) {
  if (tiff_) {
    failed_ = failed_ || !tiff_->WriteRow(row);
    if (!failed_) ++rowsWritten_;
    return !failed_;
  }
  if (failed_ || !file_) return false;
  failed_ = png_ ? !png_->WriteRow(row) : !WriteBytes(row, rowBytes_);
  if (failed_) NotePngFailure();
  if (!failed_) ++rowsWritten_;
  return !failed_;
}

uint8_t* ImageWriter::RowInPlace() { return background_ && !failed_ ? background_->Reserve(rowBytes_) : nullptr; }

bool ImageWriter::CommitRow() {
  background_->Commit(rowBytes_);
  ++rowsWritten_;
  return true;
}

bool ImageWriter::Finish(std::string* error) {
  if (tiff_) {
    const bool finished = tiff_->Finish(error);
    tiff_.reset();
    if (!finished) RemovePartialOutput(path_);
    return finished;
  }
  if (!file_) {
    *error = Message(MessageCode::kOutputNotOpen);
    return false;
  }
  if (!failed_ && png_) failed_ = !png_->Finish() || !WritePngChunk(FileSink(), "IEND", nullptr, 0);
  NotePngFailure();
  png_.reset();
  if (background_) {
    int reason = 0;
    if (!background_->Finish(&reason) && !failed_) failed_ = true, writeErrno_ = reason;
    background_.reset();
  }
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
