/*
 * Writes a TIFF from the top row down through libtiff. Open creates the file and sets the tags,
 * which must be complete before the first row; WriteRow then hands over one row per call, and
 * Finish flushes, closes and reports. A failed row is remembered in the shared state, so the
 * reason reaches the caller from Finish. Reasons come from errno where it is set, otherwise from
 * the last libtiff message kept for the calling thread.
 */
#include "image_io/tiff_writer.h"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/messages.h"
#include "image_io/tiff_library.h"

namespace pict_cli {
namespace {

constexpr uint32_t kStripBytes = 8192;

// libtiff reports through a handler of the process: each thread keeps the
// last message of its own file.
thread_local std::string tLastTiffError;

// vsnprintf cuts a message longer than 511 characters and still terminates it. The string outlives
// the call, which the argument list does not.
void KeepTiffError(const char* module, const char* format, va_list arguments) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  tLastTiffError = std::string(module ? module : "libtiff") + ": " + text;
}

void IgnoreTiffWarning(const char*, const char*, va_list) {}

// The handlers belong to the whole process, so one installation serves all writers. It goes
// through the loaded library, hence only after TiffLibraryReady has succeeded.
void InstallHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(KeepTiffError);
    TIFFSetWarningHandler(IgnoreTiffWarning);
  });
}

}  // namespace

struct TiffWriter::State {
  TIFF* tiff = nullptr;
  std::string path;
  uint32_t row = 0;
  uint32_t height = 0;
  size_t rowBytes = 0;
  std::vector<uint8_t> rowCopy;  // libtiff may change the row it is given (predictor)
  bool failed = false;
  // The errno of the row that failed, saved because later calls may overwrite it before Finish
  // reports it.
  int writeErrno = 0;
};

bool TiffCompressionOfName(const std::string& name, TiffCompression* compression) {
  if (name == "deflate") {
    *compression = TiffCompression::kDeflate;
  } else if (name == "lzw") {
    *compression = TiffCompression::kLzw;
  } else {
    // The caller's value stays untouched for an unknown word.
    return false;
  }
  return true;
}

TiffWriter::TiffWriter() : state_(std::make_unique<State>()) {}

// Closes a file left open when Finish was not called, for instance after Open failed on a tag.
TiffWriter::~TiffWriter() {
  if (state_->tiff) TIFFClose(state_->tiff);
}

bool TiffWriter::Open(const std::string& path, const TiffLayout& layout, std::string* error) {
  if (!TiffLibraryReady()) {
    *error = Message(MessageCode::kNoTiffLibrary);
    return false;
  }
  InstallHandlers();
  tLastTiffError.clear();
  // Cleared so that a value found after the call stems from this attempt; if it is still 0,
  // libtiff's own message is used.
  errno = 0;
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) {
    *error = Message(MessageCode::kCannotCreate, {path, errno ? std::strerror(errno) : tLastTiffError});
    return false;
  }
  state_->tiff = tiff;
  state_->path = path;
  state_->height = static_cast<uint32_t>(layout.height);
  // Indexed rows carry one sample whatever the alpha flag says.
  const uint16_t samples = layout.indexed ? 1 : layout.alpha ? 4 : 3;
  const uint16_t bits = static_cast<uint16_t>(layout.indexed ? layout.indexBits : 8);
  // Rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes, 10 RGB pixels (240
  // + 7) / 8 = 30.
  state_->rowBytes = (static_cast<size_t>(layout.width) * samples * bits + 7) / 8;
  state_->rowCopy.resize(state_->rowBytes);
  bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(layout.width)) &&
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(layout.height)) &&
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples) && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits) &&
            TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(tiff, TIFFTAG_COMPRESSION,
                         layout.compression == TiffCompression::kLzw ? COMPRESSION_LZW : COMPRESSION_ADOBE_DEFLATE);
  if (layout.indexed) {
    // The colour map: 2^bits entries a channel, 16 bits each (c x 257).
    const size_t entries = size_t{1} << bits;
    std::vector<uint16_t> red(entries), green(entries), blue(entries);
    // Entries beyond the given palette stay 0, black, and colours beyond 2^bits are dropped. The
    // factor maps 255 to 65535, so full intensity stays full.
    for (size_t i = 0; i < entries && 3 * i + 2 < layout.paletteRgb.size(); ++i) {
      red[i] = static_cast<uint16_t>(layout.paletteRgb[3 * i] * 257);
      green[i] = static_cast<uint16_t>(layout.paletteRgb[3 * i + 1] * 257);
      blue[i] = static_cast<uint16_t>(layout.paletteRgb[3 * i + 2] * 257);
    }
    ok = ok && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE) &&
         TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  } else {
    // The predictor tag belongs to the LZW and Deflate codecs, so libtiff knows it only once the
    // compression has been set.
    ok = ok && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
         TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (layout.alpha) {
      const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
      ok = ok && TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
  }
  if (layout.xDpi > 0 && layout.yDpi > 0) {
    ok = ok && TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(layout.xDpi)) &&
         TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(layout.yDpi)) &&
         TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  }
  // Strips of about kStripBytes: libtiff holds one while its rows come.
  const uint32_t rowsPerStrip =
      std::max<uint32_t>(1, static_cast<uint32_t>(kStripBytes / std::max<size_t>(1, state_->rowBytes)));
  // A row of 300 bytes gives 8192 / 300 = 27 rows a strip; a row wider than 8192 bytes gets a
  // strip of its own.
  ok = ok && TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip) && TIFFSetField(tiff, TIFFTAG_SOFTWARE, "pict");
  if (!ok) {
    *error = Message(MessageCode::kCannotWriteBecause, {path, tLastTiffError});
    return false;
  }
  return true;
}

bool TiffWriter::WriteRow(const uint8_t* row) {
  State& s = *state_;
  // After one failure further rows are refused, as are rows before Open, after Finish or beyond
  // the stated height.
  if (s.failed || !s.tiff || s.row >= s.height) return false;
  std::memcpy(s.rowCopy.data(), row, s.rowBytes);
  errno = 0;
  if (TIFFWriteScanline(s.tiff, s.rowCopy.data(), s.row, 0) < 0) {
    s.failed = true;
    s.writeErrno = errno;
    return false;
  }
  ++s.row;
  return true;
}

bool TiffWriter::Finish(std::string* error) {
  State& s = *state_;
  errno = 0;
  // Flushed separately because TIFFClose returns no result, so an error in the last strip would
  // otherwise go unnoticed.
  const bool flushed = !s.failed && s.tiff && TIFFFlush(s.tiff) == 1;
  // The failed row's errno comes first, and errno is read before TIFFClose can change it.
  const int reason = s.writeErrno ? s.writeErrno : errno;
  if (s.tiff) TIFFClose(s.tiff);
  s.tiff = nullptr;
  if (flushed) return true;
  *error = Message(MessageCode::kCannotWriteBecause, {s.path, reason                   ? std::strerror(reason)
                                                              : tLastTiffError.empty() ? "libtiff failed"
                                                                                       : tLastTiffError});
  return false;
}

}  // namespace pict_cli
