// Reading the images that `pict` turns into pictures: PNG through libpng
// (every colour type and bit depth, reduced to 8 bits a sample, palettes
// expanded, transparency as alpha) and the Netpbm family (P1 to P6 and PAM),
// samples of any maxval scaled to 8 bits. Sample values are taken as they
// are stored; no gamma is applied.
#include "cli/source_image.h"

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

#include "cli/messages.h"
#include "cli/picture_input.h"
#include "format/limits.h"
#include "format/picture_format.h"

namespace pict_cli {
namespace {

// A side larger than a picture's can never be saved; the pixels are held
// whole, so that their bytes are bounded too.
constexpr int64_t kLargestSide = pict::kLargestDimension;
constexpr int64_t kLargestPixelBytes = int64_t{1} << 30;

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

// Sets up the image's storage after checking its size: zeroed, unless the
// caller reads every sample straight into it (`filledByCaller`).
bool AllocateImage(int64_t width, int64_t height, int channels, const SampleBudget& budget, SourceImage* image,
                   std::string* error, bool filledByCaller = false) {
  if (width <= 0 || height <= 0) {
    *error = Message(MessageCode::kEmptyImage, {std::to_string(width), std::to_string(height)});
    return false;
  }
  if (width > kLargestSide || height > kLargestSide || width * height * channels > kLargestPixelBytes) {
    *error = Message(MessageCode::kImageTooLarge, {std::to_string(width), std::to_string(height)});
    return false;
  }
  if (budget.bytesLeft >= 0 && budget.leastBytes > budget.bytesLeft) {
    *error =
        Message(MessageCode::kSourceClaimsMore, {std::to_string(width), std::to_string(height),
                                                 std::to_string(budget.leastBytes), std::to_string(budget.bytesLeft)});
    return false;
  }
  image->width = static_cast<int32_t>(width);
  image->height = static_cast<int32_t>(height);
  image->channels = channels;
  image->pixels.resize(static_cast<size_t>(width * height * channels));
  if (!filledByCaller) std::fill(image->pixels.begin(), image->pixels.end(), uint8_t{0});
  return true;
}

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

bool ReadPng(FILE* file, SourceImage* image, std::string* error) {
  PngReadState state;
  state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
  if (!state.png) {
    *error = Message(MessageCode::kNoMemoryForPng);
    return false;
  }
  state.info = png_create_info_struct(state.png);
  if (!state.info) {
    *error = Message(MessageCode::kNoMemoryForPng);
    return false;
  }
  png_uint_32 width = 0, height = 0;
  int channels = 0;
  size_t rowBytes = 0;
  size_t storedRowBytes = 0;  // as the file codes a row, before expansion
  png_uint_32 xPerMetre = 0, yPerMetre = 0;
  int physicalUnit = PNG_RESOLUTION_UNKNOWN;
  const bool headerRead = GuardedPng(state, [&] {
    png_set_user_limits(state.png, kLargestSide, kLargestSide);
    png_init_io(state.png, file);
    png_read_info(state.png, state.info);
    width = png_get_image_width(state.png, state.info);
    height = png_get_image_height(state.png, state.info);
    const int colourType = png_get_color_type(state.png, state.info);
    const int bitDepth = png_get_bit_depth(state.png, state.info);
    storedRowBytes = png_get_rowbytes(state.png, state.info);
    png_get_pHYs(state.png, state.info, &xPerMetre, &yPerMetre, &physicalUnit);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(state.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(state.png);
    if (png_get_valid(state.png, state.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(state.png);
    if (bitDepth == 16) png_set_scale_16(state.png);
    png_set_interlace_handling(state.png);
    png_read_update_info(state.png, state.info);
    channels = png_get_channels(state.png, state.info);
    rowBytes = png_get_rowbytes(state.png, state.info);
  });
  if (!headerRead) {
    *error = Message(MessageCode::kPngDamaged, {state.message});
    return false;
  }
  if (channels < 1 || channels > 4 || rowBytes != static_cast<size_t>(width) * channels) {
    *error = Message(MessageCode::kPngLayout);
    return false;
  }
  // Each stored row and its filter byte come out of the compressed data.
  SampleBudget budget;
  budget.leastBytes = static_cast<int64_t>(height) * (static_cast<int64_t>(storedRowBytes) + 1) / kDeflateDensest;
  budget.bytesLeft = BytesLeft(file);
  if (!AllocateImage(width, height, channels, budget, image, error)) return false;
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = image->pixels.data() + static_cast<size_t>(y) * rowBytes;
  if (!GuardedPng(state, [&] { png_read_image(state.png, rows.data()); })) {
    *error = Message(MessageCode::kPngDamaged, {state.message});
    return false;
  }
  if (physicalUnit == PNG_RESOLUTION_METER && xPerMetre > 0 && yPerMetre > 0) {
    image->xDpi = xPerMetre * 0.0254;
    image->yDpi = yPerMetre * 0.0254;
  }
  return true;
}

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

// Binary samples (one byte each up to maxval 255, else two, high byte first)
// into 8-bit samples.
bool ReadBinarySamples(NetpbmInput& in, uint32_t maxval, SourceImage* image, std::string* error) {
  const size_t count = image->pixels.size();
  const size_t sampleBytes = maxval > 255 ? 2 : 1;
  const size_t rowSamples = static_cast<size_t>(image->width) * image->channels;
  if (maxval == 255) {  // the samples as they stand, read into storage that is not zeroed
    if (!in.Bytes(image->pixels.data(), count)) {
      *error = Message(MessageCode::kImageDataEnds);
      return false;
    }
    return true;
  }
  std::vector<uint8_t> row(rowSamples * sampleBytes);
  for (size_t at = 0; at < count; at += rowSamples) {
    if (!in.Bytes(row.data(), row.size())) {
      *error = Message(MessageCode::kImageDataEnds);
      return false;
    }
    uint8_t* out = image->pixels.data() + at;
    for (size_t i = 0; i < rowSamples; ++i) {
      const uint32_t value = sampleBytes == 2 ? (row[2 * i] << 8 | row[2 * i + 1]) : row[i];
      out[i] = ScaleSample(value, maxval);
    }
  }
  return true;
}

bool ReadPlainSamples(NetpbmInput& in, uint32_t maxval, SourceImage* image, std::string* error) {
  for (uint8_t& sample : image->pixels) {
    int64_t value;
    if (!in.Number(&value)) {
      *error = Message(MessageCode::kImageDataNotNumbers);
      return false;
    }
    sample = ScaleSample(static_cast<uint32_t>(std::min<int64_t>(value, maxval)), maxval);
  }
  return true;
}

// P1 and P4: 1 is black.
bool ReadBitmapSamples(NetpbmInput& in, bool plain, SourceImage* image, std::string* error) {
  const int32_t width = image->width;
  std::vector<uint8_t> packed(static_cast<size_t>(pict::PixelRowBytes(1, width)));
  for (int32_t y = 0; y < image->height; ++y) {
    uint8_t* out = image->pixels.data() + static_cast<size_t>(y) * width;
    if (plain) {
      for (int32_t x = 0; x < width; ++x) {
        int bit;
        if (!in.BitDigit(&bit)) {
          *error = Message(MessageCode::kBitmapDataNotBits);
          return false;
        }
        out[x] = bit ? 0 : 255;
      }
      continue;
    }
    if (!in.Bytes(packed.data(), packed.size())) {
      *error = Message(MessageCode::kImageDataEnds);
      return false;
    }
    for (int32_t x = 0; x < width; ++x) out[x] = (packed[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
  }
  return true;
}

bool ReadClassicNetpbm(NetpbmInput& in, char kind, SourceImage* image, std::string* error) {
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
  const bool binarySamples = kind == '5' || kind == '6';
  SampleBudget budget;
  budget.bytesLeft = BytesLeft(in.file());
  if (width > 0 && height > 0 && width <= kLargestSide && height <= kLargestSide) {
    const int64_t samples = width * height * channels;
    switch (kind) {
      case '1':  // one digit a pixel, no space needed
        budget.leastBytes = samples;
        break;
      case '4':  // eight pixels a byte, rows whole bytes
        budget.leastBytes = pict::PixelRowBytes(1, width) * height;
        break;
      case '2':
      case '3':  // a digit and a separator a sample
        budget.leastBytes = 2 * samples - 1;
        break;
      default:
        budget.leastBytes = samples * (maxval > 255 ? 2 : 1);
        break;
    }
  }
  if (!AllocateImage(width, height, channels, budget, image, error, binarySamples && maxval == 255)) return false;
  // Exactly one whitespace byte separates the header from binary data; the
  // token reader has consumed it.
  switch (kind) {
    case '1':
      return ReadBitmapSamples(in, true, image, error);
    case '4':
      return ReadBitmapSamples(in, false, image, error);
    case '2':
    case '3':
      return ReadPlainSamples(in, static_cast<uint32_t>(maxval), image, error);
    default:
      return ReadBinarySamples(in, static_cast<uint32_t>(maxval), image, error);
  }
}

struct TupleType {
  const char* name;
  int depth;
};
constexpr TupleType kTupleTypes[] = {
    {"BLACKANDWHITE", 1},       {"GRAYSCALE", 1},       {"RGB", 3},
    {"BLACKANDWHITE_ALPHA", 2}, {"GRAYSCALE_ALPHA", 2}, {"RGB_ALPHA", 4},
};

bool ReadPam(NetpbmInput& in, SourceImage* image, std::string* error) {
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
  SampleBudget budget;
  budget.bytesLeft = BytesLeft(in.file());
  if (width <= kLargestSide && height <= kLargestSide)
    budget.leastBytes = width * height * depth * (maxval > 255 ? 2 : 1);
  if (!AllocateImage(width, height, static_cast<int>(depth), budget, image, error, maxval == 255)) return false;
  return ReadBinarySamples(in, static_cast<uint32_t>(maxval), image, error);
}

// The file at `path`, or standard input's bytes for "-" as a stream.
File OpenSource(const std::string& path, std::string* error) {
  if (path != kStandardStream) return File(std::fopen(path.c_str(), "rb"));
  const std::vector<uint8_t>* bytes = nullptr;
  if (!StandardInput(&bytes, error)) return nullptr;
  static const uint8_t kNothing = 0;
  return File(fmemopen(const_cast<uint8_t*>(bytes->empty() ? &kNothing : bytes->data()), bytes->size(), "rb"));
}

}  // namespace

bool ReadSourceImage(const std::string& path, SourceImage* image, std::string* error) {
  File file(OpenSource(path, error));
  if (!error->empty()) return false;
  if (!file) {
    *error = Message(MessageCode::kCannotOpen, {std::strerror(errno)});
    return false;
  }
  uint8_t magic[8] = {};
  const size_t got = std::fread(magic, 1, sizeof magic, file.get());
  std::rewind(file.get());
  SourceImage result;
  bool ok;
  if (got == 8 && png_sig_cmp(magic, 0, 8) == 0) {
    ok = ReadPng(file.get(), &result, error);
  } else if (got >= 3 && magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '7' && std::isspace(magic[2])) {
    NetpbmInput in(file.get());
    std::string kind;
    ok = in.Token(&kind);
    // The PAM header goes on line by line after "P7".
    if (ok && magic[1] == '7') {
      ok = ReadPam(in, &result, error);
    } else if (ok) {
      ok = ReadClassicNetpbm(in, static_cast<char>(magic[1]), &result, error);
    }
    if (!ok && error->empty()) *error = Message(MessageCode::kNotAnImage);
  } else {
    *error = Message(MessageCode::kNotAnImage);
    return false;
  }
  if (!ok) return false;
  *image = std::move(result);
  return true;
}

}  // namespace pict_cli
