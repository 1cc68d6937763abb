// Reading the images that `pict` turns into pictures, row by row: PNG through libpng
// (every colour type and bit depth, reduced to 8 bits a sample, palettes
// expanded, transparency as alpha) and the Netpbm family (P1 to P6 and PAM),
// samples of any maxval scaled to 8 bits. Sample values are taken as they
// are stored; no gamma is applied.
#include "image_io/source_image.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "format/limits.h"
#include "format/picture_format.h"
#include "host/messages.h"
#include "host/picture_input.h"

namespace pict_cli {
namespace {

// A side larger than a picture's can never be saved. Rows are read one at a
// time; only an interlaced PNG is held whole, within this bound.
constexpr int64_t kLargestSide = pict::kLargestDimension;
constexpr int64_t kLargestWholeImageBytes = int64_t{1} << 30;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The bytes that a file must still hold for the samples it claims, in the
// densest form its format has, beside the bytes it has left: a header that
// claims more than its file can hold is refused before anything is
// allocated, so that a few bytes cannot ask for a gigabyte.
struct SampleBudget {
  int64_t leastBytes = 0;
  int64_t bytesLeft = 0;
};

// Deflate codes a match of 258 bytes in as little as 2 bits (1032 to 1).
constexpr int64_t kDeflateDensest = 1032;

// The bytes left in `file` after its position; -1 when they cannot be told
// (a pipe).
int64_t BytesLeft(FILE* file) {
  struct stat status {};
  const off_t position = ftello(file);
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode) || position < 0) return -1;
  return std::max<int64_t>(0, static_cast<int64_t>(status.st_size) - position);
}

// The image's size checked against what a picture holds and what its file
// can still hold.
bool CheckImageSize(int64_t width, int64_t height, const SampleBudget& budget, std::string* error) {
  if (width <= 0 || height <= 0) {
    *error = Message(MessageCode::kEmptyImage, {std::to_string(width), std::to_string(height)});
    return false;
  }
  if (width > kLargestSide || height > kLargestSide) {
    *error = Message(MessageCode::kImageTooLarge, {std::to_string(width), std::to_string(height)});
    return false;
  }
  if (budget.bytesLeft >= 0 && budget.leastBytes > budget.bytesLeft) {
    *error =
        Message(MessageCode::kSourceClaimsMore, {std::to_string(width), std::to_string(height),
                                                 std::to_string(budget.leastBytes), std::to_string(budget.bytesLeft)});
    return false;
  }
  return true;
}

}  // namespace

// One reading of the file from its start: the header read, then rows.
struct SourceRows::Decoder {
  virtual ~Decoder() = default;
  // The next row, top line first; `row` holds width x channels bytes.
  virtual bool Row(uint8_t* row, std::string* error) = 0;
  int32_t width = 0;
  int32_t height = 0;
  int channels = 3;
  // Dots per inch as the file states them (PNG's pHYs); 0: not stated.
  double xDpi = 0;
  double yDpi = 0;
};

namespace {

// ---------------------------------------------------------------- PNG

struct PngReadState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[256] = "";
  ~PngReadState() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// Runs libpng calls that may report an error by a long jump; false when one
// did. `calls` does nothing but call libpng: no object with a destructor is
// made in it.
template <typename Calls>
bool GuardedPng(PngReadState& state, Calls&& calls) {
  if (setjmp(png_jmpbuf(state.png))) return false;
  calls();
  return true;
}

class PngDecoder : public SourceRows::Decoder {
 public:
  bool Open(File file, std::string* error) {
    file_ = std::move(file);
    state_.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state_, OnPngError, OnPngWarning);
    if (state_.png) state_.info = png_create_info_struct(state_.png);
    if (!state_.png || !state_.info) {
      *error = Message(MessageCode::kNoMemoryForPng);
      return false;
    }
    png_uint_32 pngWidth = 0, pngHeight = 0;
    png_uint_32 xPerMetre = 0, yPerMetre = 0;
    int pngChannels = 0, interlace = 0, physicalUnit = PNG_RESOLUTION_UNKNOWN;
    size_t storedRowBytes = 0;  // as the file codes a row, before expansion
    FILE* input = file_.get();
    const bool headerRead = GuardedPng(state_, [&] {
      png_set_user_limits(state_.png, kLargestSide, kLargestSide);
      png_init_io(state_.png, input);
      png_read_info(state_.png, state_.info);
      pngWidth = png_get_image_width(state_.png, state_.info);
      pngHeight = png_get_image_height(state_.png, state_.info);
      const int colourType = png_get_color_type(state_.png, state_.info);
      const int bitDepth = png_get_bit_depth(state_.png, state_.info);
      interlace = png_get_interlace_type(state_.png, state_.info);
      storedRowBytes = png_get_rowbytes(state_.png, state_.info);
      png_get_pHYs(state_.png, state_.info, &xPerMetre, &yPerMetre, &physicalUnit);
      if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(state_.png);
      if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(state_.png);
      if (png_get_valid(state_.png, state_.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(state_.png);
      if (bitDepth == 16) png_set_scale_16(state_.png);
      png_set_interlace_handling(state_.png);
      png_read_update_info(state_.png, state_.info);
      pngChannels = png_get_channels(state_.png, state_.info);
      rowBytes_ = png_get_rowbytes(state_.png, state_.info);
    });
    if (!headerRead) {
      *error = Message(MessageCode::kPngDamaged, {state_.message});
      return false;
    }
    if (pngChannels < 1 || pngChannels > 4 || rowBytes_ != static_cast<size_t>(pngWidth) * pngChannels) {
      *error = Message(MessageCode::kPngLayout);
      return false;
    }
    // Each stored row and its filter byte come out of the compressed data.
    SampleBudget budget;
    budget.leastBytes = static_cast<int64_t>(pngHeight) * (static_cast<int64_t>(storedRowBytes) + 1) / kDeflateDensest;
    budget.bytesLeft = BytesLeft(input);
    if (!CheckImageSize(pngWidth, pngHeight, budget, error)) return false;
    width = static_cast<int32_t>(pngWidth);
    height = static_cast<int32_t>(pngHeight);
    channels = pngChannels;
    if (physicalUnit == PNG_RESOLUTION_METER && xPerMetre > 0 && yPerMetre > 0) {
      xDpi = xPerMetre * 0.0254;
      yDpi = yPerMetre * 0.0254;
    }
    // An interlaced image's rows come in seven passes over the whole image:
    // it is read whole at the first row.
    interlaced_ = interlace != PNG_INTERLACE_NONE;
    if (interlaced_ && static_cast<int64_t>(rowBytes_) * height > kLargestWholeImageBytes) {
      *error = Message(MessageCode::kInterlacedTooLarge,
                       {std::to_string(width), std::to_string(height), std::to_string(kLargestWholeImageBytes >> 20)});
      return false;
    }
    return true;
  }

  bool Row(uint8_t* row, std::string* error) override {
    if (interlaced_) {
      if (whole_.empty() && !ReadWhole(error)) return false;
      std::memcpy(row, whole_.data() + static_cast<size_t>(served_++) * rowBytes_, rowBytes_);
      return true;
    }
    if (!GuardedPng(state_, [&] { png_read_row(state_.png, row, nullptr); })) {
      *error = Message(MessageCode::kPngDamaged, {state_.message});
      return false;
    }
    return true;
  }

 private:
  bool ReadWhole(std::string* error) {
    whole_.resize(rowBytes_ * static_cast<size_t>(height));
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) rows[y] = whole_.data() + static_cast<size_t>(y) * rowBytes_;
    if (!GuardedPng(state_, [&] { png_read_image(state_.png, rows.data()); })) {
      *error = Message(MessageCode::kPngDamaged, {state_.message});
      whole_ = {};
      return false;
    }
    return true;
  }

  File file_;
  PngReadState state_;
  size_t rowBytes_ = 0;
  bool interlaced_ = false;
  std::vector<uint8_t> whole_;  // an interlaced image
  int32_t served_ = 0;
};

// ---------------------------------------------------------------- Netpbm

// Header tokens and samples of a Netpbm file, read through stdio.
class NetpbmInput {
 public:
  explicit NetpbmInput(FILE* file) : file_(file) {}

  // The next whitespace-separated token of a P1 to P6 header, passing over
  // comments; false at the end of the file.
  bool Token(std::string* token) {
    token->clear();
    int c = SkipSpaceAndComments();
    while (c != EOF && !std::isspace(c) && c != '#') {
      token->push_back(static_cast<char>(c));
      c = std::getc(file_);
    }
    if (c == '#') std::ungetc(c, file_);
    return !token->empty();
  }
  // A decimal number token of at most 9 digits.
  bool Number(int64_t* value) {
    std::string token;
    if (!Token(&token) || token.size() > 9) return false;
    int64_t result = 0;
    for (char c : token) {
      if (c < '0' || c > '9') return false;
      result = result * 10 + (c - '0');
    }
    *value = result;
    return true;
  }
  // One line of a PAM header, without its end of line; false at the end.
  bool Line(std::string* line) {
    line->clear();
    int c;
    while ((c = std::getc(file_)) != EOF && c != '\n') line->push_back(static_cast<char>(c));
    return c != EOF || !line->empty();
  }
  // One digit of a plain bitmap (P1), where digits need no space between them.
  bool BitDigit(int* bit) {
    const int c = SkipSpaceAndComments();
    if (c != '0' && c != '1') return false;
    *bit = c - '0';
    return true;
  }
  bool Bytes(uint8_t* destination, size_t n) { return std::fread(destination, 1, n, file_) == n; }
  FILE* file() const { return file_; }

 private:
  int SkipSpaceAndComments() {
    int c = std::getc(file_);
    while (c != EOF) {
      if (c == '#') {
        while (c != EOF && c != '\n') c = std::getc(file_);
      } else if (!std::isspace(c)) {
        break;
      }
      c = std::getc(file_);
    }
    return c;
  }

  FILE* file_;
};

uint8_t ScaleSample(uint32_t value, uint32_t maxval) {
  if (value >= maxval) return 255;
  return static_cast<uint8_t>((value * 255u + maxval / 2) / maxval);
}

struct TupleType {
  const char* name;
  int depth;
};
constexpr TupleType kTupleTypes[] = {
    {"BLACKANDWHITE", 1},       {"GRAYSCALE", 1},       {"RGB", 3},
    {"BLACKANDWHITE_ALPHA", 2}, {"GRAYSCALE_ALPHA", 2}, {"RGB_ALPHA", 4},
};

// What a Netpbm header says.
struct NetpbmLayout {
  char kind = '6';  // '1' to '7'
  int64_t width = 0;
  int64_t height = 0;
  int channels = 1;
  int64_t maxval = 255;
};

bool ReadClassicHeader(NetpbmInput& in, char kind, NetpbmLayout* layout, SampleBudget* budget, std::string* error) {
  int64_t width, height, maxval = 1;
  if (!in.Number(&width) || !in.Number(&height)) {
    *error = Message(MessageCode::kNetpbmNoSize);
    return false;
  }
  const bool bitmap = kind == '1' || kind == '4';
  if (!bitmap && (!in.Number(&maxval) || maxval < 1 || maxval > 65535)) {
    *error = Message(MessageCode::kNetpbmNoMaxval);
    return false;
  }
  const int channels = kind == '3' || kind == '6' ? 3 : 1;
  budget->bytesLeft = BytesLeft(in.file());
  if (width > 0 && height > 0 && width <= kLargestSide && height <= kLargestSide) {
    const int64_t samples = width * height * channels;
    switch (kind) {
      case '1':  // one digit a pixel, no space needed
        budget->leastBytes = samples;
        break;
      case '4':  // eight pixels a byte, rows whole bytes
        budget->leastBytes = pict::PixelRowBytes(1, width) * height;
        break;
      case '2':
      case '3':  // a digit and a separator a sample
        budget->leastBytes = 2 * samples - 1;
        break;
      default:
        budget->leastBytes = samples * (maxval > 255 ? 2 : 1);
        break;
    }
  }
  *layout = {kind, width, height, channels, maxval};
  return true;
}

bool ReadPamHeader(NetpbmInput& in, NetpbmLayout* layout, SampleBudget* budget, std::string* error) {
  int64_t width = -1, height = -1, depth = -1, maxval = -1;
  std::string tupleType;
  std::string line;
  bool ended = false;
  while (!ended && in.Line(&line)) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    char key[32] = "", value[64] = "";
    if (std::sscanf(line.c_str(), "%31s %63s", key, value) < 1) continue;
    const std::string name = key;
    if (name == "ENDHDR") {
      ended = true;
    } else if (name == "TUPLTYPE") {
      tupleType = value;
    } else {
      char* end = nullptr;
      errno = 0;
      const long number = std::strtol(value, &end, 10);
      const bool numeric = *value && end && *end == '\0' && errno == 0 && number >= 0 && number < 1000000000;
      int64_t* field = name == "WIDTH"    ? &width
                       : name == "HEIGHT" ? &height
                       : name == "DEPTH"  ? &depth
                       : name == "MAXVAL" ? &maxval
                                          : nullptr;
      if (!field || !numeric) {
        *error = Message(MessageCode::kPamLineNotUnderstood, {line});
        return false;
      }
      *field = number;
    }
  }
  if (!ended || width < 0 || height < 0 || depth < 0 || maxval < 0) {
    *error = Message(MessageCode::kPamHeaderIncomplete);
    return false;
  }
  if (maxval < 1 || maxval > 65535) {
    *error = Message(MessageCode::kPamBadMaxval, {std::to_string(maxval)});
    return false;
  }
  int expected = static_cast<int>(depth);
  if (!tupleType.empty()) {
    expected = 0;
    for (const TupleType& known : kTupleTypes)
      if (tupleType == known.name) expected = known.depth;
  }
  if (expected < 1 || expected > 4 || expected != depth) {
    *error = Message(MessageCode::kPamBadTupleType, {tupleType, std::to_string(depth)});
    return false;
  }
  budget->bytesLeft = BytesLeft(in.file());
  if (width <= kLargestSide && height <= kLargestSide)
    budget->leastBytes = width * height * depth * (maxval > 255 ? 2 : 1);
  *layout = {'7', width, height, static_cast<int>(depth), maxval};
  return true;
}

class NetpbmDecoder : public SourceRows::Decoder {
 public:
  bool Open(File file, char kind, std::string* error) {
    file_ = std::move(file);
    in_ = std::make_unique<NetpbmInput>(file_.get());
    std::string token;
    if (!in_->Token(&token)) {
      *error = Message(MessageCode::kNotAnImage);
      return false;
    }
    SampleBudget budget;
    // The PAM header goes on line by line after "P7".
    const bool read = kind == '7' ? ReadPamHeader(*in_, &layout_, &budget, error)
                                  : ReadClassicHeader(*in_, kind, &layout_, &budget, error);
    if (!read) {
      if (error->empty()) *error = Message(MessageCode::kNotAnImage);
      return false;
    }
    if (!CheckImageSize(layout_.width, layout_.height, budget, error)) return false;
    width = static_cast<int32_t>(layout_.width);
    height = static_cast<int32_t>(layout_.height);
    channels = layout_.channels;
    // Exactly one whitespace byte separates the header from binary data;
    // the token reader has consumed it.
    const size_t rowSamples = static_cast<size_t>(width) * channels;
    if (kind == '4') {
      stored_.resize(static_cast<size_t>(pict::PixelRowBytes(1, width)));
    } else if (kind == '5' || kind == '6' || kind == '7') {
      stored_.resize(rowSamples * (layout_.maxval > 255 ? 2 : 1));
    }
    return true;
  }

  bool Row(uint8_t* row, std::string* error) override {
    const size_t rowSamples = static_cast<size_t>(width) * channels;
    const auto maxval = static_cast<uint32_t>(layout_.maxval);
    switch (layout_.kind) {
      case '1':  // P1: 1 is black
        for (int32_t x = 0; x < width; ++x) {
          int bit;
          if (!in_->BitDigit(&bit)) {
            *error = Message(MessageCode::kBitmapDataNotBits);
            return false;
          }
          row[x] = bit ? 0 : 255;
        }
        return true;
      case '4':
        if (!in_->Bytes(stored_.data(), stored_.size())) {
          *error = Message(MessageCode::kImageDataEnds);
          return false;
        }
        for (int32_t x = 0; x < width; ++x) row[x] = (stored_[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
        return true;
      case '2':
      case '3':
        for (size_t i = 0; i < rowSamples; ++i) {
          int64_t value;
          if (!in_->Number(&value)) {
            *error = Message(MessageCode::kImageDataNotNumbers);
            return false;
          }
          row[i] = ScaleSample(static_cast<uint32_t>(std::min<int64_t>(value, maxval)), maxval);
        }
        return true;
      default:  // binary samples: one byte each up to maxval 255, else two, high byte first
        if (maxval == 255) {
          if (in_->Bytes(row, rowSamples)) return true;
          *error = Message(MessageCode::kImageDataEnds);
          return false;
        }
        if (!in_->Bytes(stored_.data(), stored_.size())) {
          *error = Message(MessageCode::kImageDataEnds);
          return false;
        }
        for (size_t i = 0; i < rowSamples; ++i) {
          const uint32_t value = maxval > 255 ? (stored_[2 * i] << 8 | stored_[2 * i + 1]) : stored_[i];
          row[i] = ScaleSample(value, maxval);
        }
        return true;
    }
  }

 private:
  File file_;
  std::unique_ptr<NetpbmInput> in_;
  NetpbmLayout layout_;
  std::vector<uint8_t> stored_;  // a row as the file holds it
};

// The file at `path`, or standard input's bytes for "-" as a stream.
File OpenSource(const std::string& path, std::string* error) {
  if (path != kStandardStream) return File(std::fopen(path.c_str(), "rb"));
  const std::vector<uint8_t>* bytes = nullptr;
  if (!StandardInput(&bytes, error)) return nullptr;
  static const uint8_t kNothing = 0;
  return File(fmemopen(const_cast<uint8_t*>(bytes->empty() ? &kNothing : bytes->data()), bytes->size(), "rb"));
}

}  // namespace

SourceRows::SourceRows() = default;
SourceRows::~SourceRows() = default;

bool SourceRows::Open(const std::string& path, std::string* error) {
  path_ = path;
  if (!OpenDecoder(error)) return false;
  width_ = decoder_->width;
  height_ = decoder_->height;
  channels_ = decoder_->channels;
  if (!resolutionGiven_) {
    xDpi_ = decoder_->xDpi;
    yDpi_ = decoder_->yDpi;
  }
  return true;
}

bool SourceRows::OpenDecoder(std::string* error) {
  decoder_.reset();
  next_ = 0;
  File file(OpenSource(path_, error));
  if (!error->empty()) return false;
  if (!file) {
    *error = Message(MessageCode::kCannotOpen, {std::strerror(errno)});
    return false;
  }
  uint8_t magic[8] = {};
  const size_t got = std::fread(magic, 1, sizeof magic, file.get());
  std::rewind(file.get());
  if (got == 8 && png_sig_cmp(magic, 0, 8) == 0) {
    auto png = std::make_unique<PngDecoder>();
    if (!png->Open(std::move(file), error)) return false;
    decoder_ = std::move(png);
    return true;
  }
  if (got >= 3 && magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '7' && std::isspace(magic[2])) {
    auto netpbm = std::make_unique<NetpbmDecoder>();
    if (!netpbm->Open(std::move(file), static_cast<char>(magic[1]), error)) return false;
    decoder_ = std::move(netpbm);
    return true;
  }
  *error = Message(MessageCode::kNotAnImage);
  return false;
}

bool SourceRows::Next(uint8_t* row, std::string* error) {
  if (!decoder_ || next_ >= height_) {
    *error = Message(MessageCode::kImageDataEnds);
    return false;
  }
  if (!decoder_->Row(row, error)) return false;
  ++next_;
  return true;
}

bool SourceRows::Restart(std::string* error) {
  if (!OpenDecoder(error)) return false;
  // The file may have changed under us.
  if (decoder_->width != width_ || decoder_->height != height_ || decoder_->channels != channels_) {
    decoder_.reset();
    *error = Message(MessageCode::kImageChanged);
    return false;
  }
  return true;
}

}  // namespace pict_cli
