// The host's side of a raster save. The image is laid on white (a picture
// has no alpha at these depths) and handed to the filter at the depth asked
// for: 24 bits as blue-green-red rows, 16 bits as 5-5-5 pixels low byte
// first, 1, 4 and 8 bits as palette indices, most significant bits first,
// through a palette that is exact when the image has few enough colours and
// otherwise chosen by libimagequant from a bounded sample of the image, the
// rows then mapped to it with error diffusion as they are written. The
// source is read row by row, once to survey it (its colours, the sample)
// when the depth needs that, and once as the filter asks for the rows, so
// that memory follows the width of the image, not its area.
#include "cli/pict_save.h"

#include <dlfcn.h>
#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "abi/pict_filter.h"
#include "format/picture_format.h"
#include "host/messages.h"
#include "host/pixel_rows.h"

namespace pict_cli {
namespace {

constexpr int32_t kTopLineFirst = 1;
constexpr int32_t kBottomLineFirst = 4;
constexpr size_t kPaletteOffset = 8;  // the filter reads entries from byte 8 of the palette block
constexpr size_t kPaletteEntryBytes = 4;
constexpr size_t kMostColours = 256;

// ------------------------------------------------------------ pixels on white

uint8_t OnWhite(uint8_t value, uint8_t alpha) {
  return static_cast<uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

// A source row (1 to 4 channels) as red, green, blue bytes, alpha laid on
// white.
void FlatRow(const uint8_t* in, int channels, int32_t width, uint8_t* rgb) {
  switch (channels) {
    case 1:
      for (int32_t x = 0; x < width; ++x, rgb += 3) rgb[0] = rgb[1] = rgb[2] = in[x];
      return;
    case 2:
      for (int32_t x = 0; x < width; ++x, in += 2, rgb += 3) rgb[0] = rgb[1] = rgb[2] = OnWhite(in[0], in[1]);
      return;
    case 3:
      std::memcpy(rgb, in, static_cast<size_t>(width) * 3);
      return;
    default:
      for (int32_t x = 0; x < width; ++x, in += 4, rgb += 3) {
        rgb[0] = OnWhite(in[0], in[3]);
        rgb[1] = OnWhite(in[1], in[3]);
        rgb[2] = OnWhite(in[2], in[3]);
      }
      return;
  }
}

uint32_t PackRgb(const uint8_t* rgb) { return uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]; }

// A 5-bit component expands back to 8 bits as (x << 3) | (x >> 2); the
// nearest 5-bit value of an 8-bit one is (c x 31 + 127) / 255, which gives
// every expanded value back exactly.
uint8_t To5Bits(uint8_t c) { return static_cast<uint8_t>((c * 31 + 127) / 255); }
bool Survives5Bits(uint8_t c) {
  const uint8_t x = static_cast<uint8_t>(c >> 3);
  return static_cast<uint8_t>(x << 3 | x >> 2) == c;
}

// ------------------------------------------------------------ colour counting

// The distinct colours of an image, up to a limit, with the index of each:
// an open-addressed table much larger than the 256 colours it may hold.
class ColourIndex {
 public:
  ColourIndex() { keys_.fill(kEmpty); }

  // The colour's index, added when new; -1 once more than `limit` colours
  // (at most 256) would be held.
  int Find(uint32_t colour, size_t limit) {
    const uint32_t key = colour | kOccupied;
    size_t slot = Hash(colour);
    while (keys_[slot] != key) {
      if (keys_[slot] == kEmpty) return Add(slot, key, limit);
      slot = (slot + 1) % keys_.size();
    }
    return indices_[slot];
  }
  const std::vector<uint32_t>& colours() const { return colours_; }

 private:
  // Keys are the colour with a bit above its 24 set, so that 0 marks an empty
  // slot; the index of each sits apart, so that a lookup reads one word.
  static constexpr uint32_t kEmpty = 0;
  static constexpr uint32_t kOccupied = 1u << 24;
  static size_t Hash(uint32_t colour) { return (colour * 2654435761u) >> 20; }  // 12 bits: 4096 slots

  int Add(size_t slot, uint32_t key, size_t limit) {
    if (colours_.size() >= limit) return -1;
    const int index = static_cast<int>(colours_.size());
    colours_.push_back(key & ~kOccupied);
    keys_[slot] = key;
    indices_[slot] = static_cast<uint8_t>(index);
    return index;
  }

  std::array<uint32_t, 4096> keys_;
  std::array<uint8_t, 4096> indices_{};
  std::vector<uint32_t> colours_;
};

// The rows of a source laid on white, read in order; a row the same as the
// one before is told, so that its work need not be done again (flat
// graphics and scans repeat rows).
class FlatRows {
 public:
  explicit FlatRows(SourceRows* rows)
      : rows_(rows), source_(rows->rowBytes()), before_(rows->rowBytes()), rgb_(3 * size_t(rows->width())) {}

  // The next line on white; null with a reason when it cannot be read.
  const uint8_t* Next(std::string* error) {
    source_.swap(before_);
    if (!rows_->Next(source_.data(), error)) return nullptr;
    repeated_ = rows_->nextLine() > 1 && source_ == before_;
    if (rows_->channels() == 3) return source_.data();
    if (!repeated_) FlatRow(source_.data(), rows_->channels(), rows_->width(), rgb_.data());
    return rgb_.data();
  }
  // Whether the last line read is the line before it again.
  bool repeated() const { return repeated_; }

 private:
  SourceRows* rows_;
  std::vector<uint8_t> source_;
  std::vector<uint8_t> before_;
  std::vector<uint8_t> rgb_;
  bool repeated_ = false;
};

// ------------------------------------------------------------ the survey

// At most this many pixels of an image choose its reduced palette.
constexpr int64_t kSamplePixels = int64_t{1} << 17;

// What one pass over the image tells before it is saved.
struct Survey {
  ColourIndex colours;            // its colours, while there are few enough
  bool tooManyColours = false;    // more than the limit asked for
  bool survives5Bits = true;      // every component exact at 5 bits
  std::vector<liq_color> sample;  // when asked for: a pixel of each cell, row by row
  int32_t sampleWidth = 0;
  int32_t sampleHeight = 0;
};

// A pixel from each `step` x `step` cell, at a place within it that varies
// from cell to cell (a grid at fixed places could keep missing a pattern of
// the same pitch).
uint32_t CellOffset(uint32_t cellX, uint32_t cellY, uint32_t step) {
  uint32_t h = cellX * 0x9E3779B1u ^ (cellY + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 13;
  return h % step;
}

// Surveys the image: its colours up to `limit`, whether they survive
// 5 bits (when `want5Bits`), and a bounded sample (when `wantSample`). Stops
// early once nothing more can change what is asked.
bool SurveyImage(SourceRows* rows, size_t limit, bool want5Bits, bool wantSample, Survey* survey, std::string* error) {
  const int32_t width = rows->width(), height = rows->height();
  const int64_t area = int64_t{width} * height;
  uint32_t step = 1;
  while (wantSample && area / (int64_t{step} * step) > kSamplePixels) ++step;
  if (wantSample) {
    survey->sampleWidth = static_cast<int32_t>((width + step - 1) / step);
    survey->sampleHeight = static_cast<int32_t>((height + step - 1) / step);
    survey->sample.resize(static_cast<size_t>(survey->sampleWidth) * survey->sampleHeight);
  }
  FlatRows flat(rows);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* rgb = flat.Next(error);
    if (!rgb) return false;
    // A run of one colour is looked up once, a repeated row not at all.
    uint32_t previous = PackRgb(rgb) ^ 1;
    for (int32_t x = 0; x < width && !survey->tooManyColours && !flat.repeated(); ++x) {
      const uint32_t colour = PackRgb(rgb + 3 * x);
      if (colour != previous) survey->tooManyColours = survey->colours.Find(colour, limit) < 0;
      previous = colour;
    }
    if (want5Bits && survey->survives5Bits && !flat.repeated())
      for (size_t i = 0; i < size_t(width) * 3 && survey->survives5Bits; ++i)
        survey->survives5Bits = Survives5Bits(rgb[i]);
    if (wantSample) {
      const uint32_t cellY = static_cast<uint32_t>(y) / step;
      for (uint32_t cellX = 0; cellX < static_cast<uint32_t>(survey->sampleWidth); ++cellX) {
        // The row of each cell that gives its pixel is the one at the
        // cell's offset (or its last row, in a short last band).
        const uint32_t wantedRow = std::min<uint32_t>(cellY * step + CellOffset(cellX, cellY, step), height - 1);
        if (wantedRow != static_cast<uint32_t>(y)) continue;
        const uint32_t x = std::min<uint32_t>(cellX * step + CellOffset(cellY, cellX, step), width - 1);
        const uint8_t* p = rgb + 3 * size_t(x);
        survey->sample[size_t(cellY) * survey->sampleWidth + cellX] = {p[0], p[1], p[2], 255};
      }
    }
    const bool nothingMore = survey->tooManyColours && !(want5Bits && survey->survives5Bits) && !wantSample;
    if (nothingMore) break;
  }
  return true;
}

// ------------------------------------------------------------ palettes

int Luminance(uint32_t rgb) { return 299 * (rgb >> 16) + 587 * (rgb >> 8 & 0xFF) + 114 * (rgb & 0xFF); }

// The order of `colours` lightest first (so that a black-and-white image
// gets white at index 0 and black at 1, as 1-bit pictures have it): the
// new index of each.
std::vector<uint8_t> LightestFirst(const std::vector<uint32_t>& colours, std::vector<uint32_t>* palette) {
  std::vector<uint8_t> order(colours.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint8_t>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint8_t a, uint8_t b) { return Luminance(colours[a]) > Luminance(colours[b]); });
  std::vector<uint8_t> newIndex(colours.size());
  palette->clear();
  for (size_t i = 0; i < order.size(); ++i) {
    newIndex[order[i]] = static_cast<uint8_t>(i);
    palette->push_back(colours[order[i]]);
  }
  return newIndex;
}

struct LiqAttrDeleter {
  void operator()(liq_attr* p) const { liq_attr_destroy(p); }
};
struct LiqImageDeleter {
  void operator()(liq_image* p) const { liq_image_destroy(p); }
};
struct LiqResultDeleter {
  void operator()(liq_result* p) const { liq_result_destroy(p); }
};

// libimagequant runs its loops on OpenMP threads, whose workers spin
// between loops: on a bounded sample that costs more than it gains (three
// times the work in CPU, and more wall time than one thread), and jobs of a
// batch are threads of their own. The quantizer is given one thread, on the
// thread that calls it (OpenMP keeps the setting per thread); the library
// is looked up at run time, as it comes with libimagequant and is not ours
// to link.
void OneQuantizerThread() {
  using SetThreads = void (*)(int);
  static const auto setThreads = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
  if (setThreads) setThreads(1);
}

// At most `colours` colours chosen by libimagequant for the sample. The
// sample is remapped once, as libimagequant refines its palette in doing
// so; the image itself is mapped by RemapRow.
bool PaletteOfSample(Survey& survey, int colours, std::vector<uint32_t>* palette, std::string* error) {
  std::unique_ptr<liq_attr, LiqAttrDeleter> attr(liq_attr_create());
  OneQuantizerThread();
  if (!attr || liq_set_max_colors(attr.get(), colours) != LIQ_OK) {
    *error = Message(MessageCode::kReductionSetup);
    return false;
  }
  std::unique_ptr<liq_image, LiqImageDeleter> input(
      liq_image_create_rgba(attr.get(), survey.sample.data(), survey.sampleWidth, survey.sampleHeight, 0));
  liq_result* raw = nullptr;
  if (!input || liq_image_quantize(input.get(), attr.get(), &raw) != LIQ_OK) {
    *error = Message(MessageCode::kReductionFailed, {std::to_string(colours)});
    return false;
  }
  std::unique_ptr<liq_result, LiqResultDeleter> result(raw);
  liq_set_dithering_level(result.get(), 1.0f);
  std::vector<uint8_t> indices(survey.sample.size());
  if (liq_write_remapped_image(result.get(), input.get(), indices.data(), indices.size()) != LIQ_OK) {
    *error = Message(MessageCode::kRemapFailed);
    return false;
  }
  const liq_palette* found = liq_get_palette(result.get());
  std::vector<uint32_t> chosen;
  for (unsigned i = 0; i < found->count && i < kMostColours; ++i) {
    const liq_color& c = found->entries[i];
    chosen.push_back(uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b);
  }
  LightestFirst(chosen, palette);
  return true;
}

// ------------------------------------------------------------ mapping rows

// Rows mapped to a palette that is not exact, with Floyd-Steinberg error
// diffusion, serpentine, row by row as the filter asks for them. The nearest
// entry of a colour is looked up once for each cell of 4 x 4 x 4 values.
class DitheredRows {
 public:
  explicit DitheredRows(const std::vector<uint32_t>& palette, int32_t width)
      : palette_(palette), width_(width), nearest_(size_t{1} << 18, kUnknown) {
    for (int c = 0; c < 3; ++c) errors_[c].assign(2 * (size_t(width) + 2), 0);
  }

  // Starts again at the top line.
  void Restart() {
    for (auto& error : errors_) std::fill(error.begin(), error.end(), 0);
    line_ = 0;
  }

  void Map(const uint8_t* rgb, uint8_t* indices) {
    const size_t stride = size_t(width_) + 2;
    const bool forward = line_ % 2 == 0;
    int32_t* current[3];
    int32_t* next[3];
    for (int c = 0; c < 3; ++c) {
      current[c] = errors_[c].data() + (line_ % 2) * stride + 1;
      next[c] = errors_[c].data() + ((line_ + 1) % 2) * stride + 1;
      std::fill(next[c] - 1, next[c] - 1 + stride, 0);
    }
    const int32_t step = forward ? 1 : -1;
    for (int32_t i = 0; i < width_; ++i) {
      const int32_t x = forward ? i : width_ - 1 - i;
      int value[3];
      // The carried error, rounded alike whatever its sign (an arithmetic
      // shift floors).
      for (int c = 0; c < 3; ++c) value[c] = std::clamp(rgb[3 * x + c] + ((current[c][x] + 8) >> 4), 0, 255);
      const uint8_t index = Nearest(value[0], value[1], value[2]);
      indices[x] = index;
      const uint32_t chosen = palette_[index];
      const int got[3] = {int(chosen >> 16), int(chosen >> 8 & 0xFF), int(chosen & 0xFF)};
      for (int c = 0; c < 3; ++c) {
        // The error is capped, so that a colour far from every entry does
        // not smear across the row.
        const int error = std::clamp(value[c] - got[c], -kLargestError, kLargestError) * 15 / 16;
        current[c][x + step] += error * 7;
        next[c][x - step] += error * 3;
        next[c][x] += error * 5;
        next[c][x + step] += error;
      }
    }
    ++line_;
  }

 private:
  static constexpr int16_t kUnknown = -1;
  static constexpr int kLargestError = 96;

  uint8_t Nearest(int r, int g, int b) {
    const size_t cell = size_t(r >> 2) << 12 | size_t(g >> 2) << 6 | size_t(b >> 2);
    int16_t& known = nearest_[cell];
    if (known != kUnknown) return static_cast<uint8_t>(known);
    // The cell's centre decides, whichever colour of it comes first.
    const int cr = (r & ~3) + 2, cg = (g & ~3) + 2, cb = (b & ~3) + 2;
    int best = 0;
    int bestDistance = INT32_MAX;
    for (size_t i = 0; i < palette_.size(); ++i) {
      const int dr = cr - int(palette_[i] >> 16), dg = cg - int(palette_[i] >> 8 & 0xFF),
                db = cb - int(palette_[i] & 0xFF);
      const int distance = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = static_cast<int>(i);
      }
    }
    known = static_cast<int16_t>(best);
    return static_cast<uint8_t>(best);
  }

  const std::vector<uint32_t>& palette_;
  int32_t width_;
  std::vector<int16_t> nearest_;
  std::array<std::vector<int32_t>, 3> errors_;  // two rows a channel, x16, a pixel of margin each side
  int32_t line_ = 0;
};

// ------------------------------------------------------------ the callbacks

// Everything one save hands to the filter and gets back.
struct SaveSession {
  SourceRows* rows = nullptr;
  std::unique_ptr<FlatRows> flat;
  BitmapHandle source{};    // the image as the host holds it: rows top line first
  BitmapHandle prepared{};  // the image at the save's depth
  // 1, 4 and 8 bits: the palette, and either the exact colours' new indices
  // or the rows' error diffusion.
  Survey survey;
  std::vector<uint32_t> palette;
  std::vector<uint8_t> exactIndex;
  std::unique_ptr<DitheredRows> dithered;
  std::vector<uint8_t> indices;
  int32_t indicesLine = -1;  // the line whose indices `indices` holds
  std::vector<uint8_t> rowBuffer;
  std::vector<uint8_t> paletteBlock;
  std::string error;  // what went wrong in a callback
};

// releaseBitmap gets no save parameter: the session of the save running on
// this thread answers it (conversions may run on several threads at once).
thread_local SaveSession* tCurrentSession = nullptr;

class CurrentSession {
 public:
  explicit CurrentSession(SaveSession* session) : previous_(tCurrentSession) { tCurrentSession = session; }
  CurrentSession(const CurrentSession&) = delete;
  CurrentSession& operator=(const CurrentSession&) = delete;
  ~CurrentSession() { tCurrentSession = previous_; }

 private:
  SaveSession* previous_;
};

int32_t RowBytesAt(int32_t depth, int32_t width) {
  if (depth == 24) return 3 * width;
  if (depth == 16) return 2 * width;
  return static_cast<int32_t>(pict::PixelRowBytes(depth, width));
}

// The palette of a save at 1, 4 or 8 bits: the image's own colours when
// they fit, else one chosen from a sample. The survey has been made.
int32_t ChoosePalette(SaveSession& session, int32_t bitsPerPixel) {
  const int colours = 1 << bitsPerPixel;
  Survey& survey = session.survey;
  if (!survey.tooManyColours && survey.colours.colours().size() <= static_cast<size_t>(colours)) {
    session.exactIndex = LightestFirst(survey.colours.colours(), &session.palette);
    return SUCCESS;
  }
  // A palette of fewer colours than the image has needs the sample, which
  // the survey took for the depth asked for; a filter that asked for
  // another depth has no sample to choose from.
  if (survey.sample.empty()) {
    session.error = Message(MessageCode::kFilterAskedDepth, {std::to_string(bitsPerPixel)});
    return ERROR_BITS_PER_PIXEL;
  }
  if (!PaletteOfSample(survey, colours, &session.palette, &session.error)) return ERROR_NO_MEMORY;
  survey.sample = {};
  session.dithered = std::make_unique<DitheredRows>(session.palette, session.rows->width());
  return SUCCESS;
}

int32_t PrepareSession(SaveSession& session, BitmapHandle* source, BitmapHandle** prepared, int32_t bitsPerPixel,
                       uintptr_t* rowWord, uintptr_t* paletteWord) {
  SourceRows& rows = *session.rows;
  if (!pict::IsWritableDepth(bitsPerPixel) || source != &session.source) {
    session.error = Message(MessageCode::kFilterAskedDepth, {std::to_string(bitsPerPixel)});
    return ERROR_BITS_PER_PIXEL;
  }
  if (bitsPerPixel <= 8) {
    if (const int32_t chosen = ChoosePalette(session, bitsPerPixel); chosen != SUCCESS) return chosen;
    session.paletteBlock.assign(kPaletteOffset + kPaletteEntryBytes * session.palette.size(), 0);
    for (size_t i = 0; i < session.palette.size(); ++i) {
      uint8_t* entry = session.paletteBlock.data() + kPaletteOffset + kPaletteEntryBytes * i;
      const uint32_t rgb = session.palette[i];
      entry[0] = static_cast<uint8_t>(rgb);
      entry[1] = static_cast<uint8_t>(rgb >> 8);
      entry[2] = static_cast<uint8_t>(rgb >> 16);
    }
    session.indices.assign(static_cast<size_t>(rows.width()), 0);
  }
  // The survey read the image: the rows start again for the save.
  if (rows.nextLine() != 0 && !rows.Restart(&session.error)) return ERROR_FILE_READ;
  session.flat = std::make_unique<FlatRows>(&rows);
  BitmapHandle& out = session.prepared;
  std::memset(&out, 0, sizeof out);
  out.width = rows.width();
  out.height = rows.height();
  out.bitsPerPixel = bitsPerPixel;
  out.bytesPerLine = RowBytesAt(bitsPerPixel, rows.width());
  out.colorCount = static_cast<int32_t>(session.palette.size());
  out.rowOrder = kTopLineFirst;
  out.colorOrder = bitsPerPixel > 8 ? 1 : 0;
  // The image's resolution, as its file or --dpi gives it (72 otherwise).
  out.xResolution = rows.xDpi() > 0 ? static_cast<int32_t>(std::lround(rows.xDpi())) : 72;
  out.yResolution = rows.yDpi() > 0 ? static_cast<int32_t>(std::lround(rows.yDpi())) : 72;
  // The writer packs 24-bit rows as three planes in this buffer.
  session.rowBuffer.assign(static_cast<size_t>(std::max(out.bytesPerLine, 3 * rows.width())), 0);
  *prepared = &out;
  *rowWord = reinterpret_cast<uintptr_t>(session.rowBuffer.data());
  *paletteWord = bitsPerPixel <= 8 ? reinterpret_cast<uintptr_t>(session.paletteBlock.data()) : 0;
  return SUCCESS;
}

// The filter's callbacks. Nothing may be thrown through the filter: an
// allocation that fails in preparing the image (its palette, its rows)
// ends the save with ERROR_NO_MEMORY.
int32_t PrepareBitmap(BitmapHandle* source, BitmapHandle** prepared, int32_t bitsPerPixel, int32_t*, uintptr_t* rowWord,
                      int32_t, uintptr_t saveParam1, uintptr_t, uintptr_t* paletteWord) {
  auto& session = *reinterpret_cast<SaveSession*>(saveParam1);
  try {
    return PrepareSession(session, source, prepared, bitsPerPixel, rowWord, paletteWord);
  } catch (...) {
    session.survey = {};
    session.dithered.reset();
    return ERROR_NO_MEMORY;
  }
}

// The line `line` on white: the rows are read in order, and read again from
// the top should the filter ever ask for one behind.
const uint8_t* LineOnWhite(SaveSession& session, int32_t line) {
  SourceRows& rows = *session.rows;
  if (line < rows.nextLine()) {
    if (!rows.Restart(&session.error)) return nullptr;
    if (session.dithered) session.dithered->Restart();
  }
  const uint8_t* rgb = nullptr;
  do {
    rgb = session.flat->Next(&session.error);
    if (!rgb) return nullptr;
    // Lines passed over still carry their error onwards.
    if (session.dithered && rows.nextLine() <= line) session.dithered->Map(rgb, session.indices.data());
  } while (rows.nextLine() <= line);
  return rgb;
}

int32_t RowAt(SaveSession& session, BitmapHandle* source, BitmapHandle* prepared, uint8_t* destination, int32_t row) {
  const int32_t height = session.rows->height();
  if (prepared != &session.prepared || row < 0 || row >= height) {
    session.error = Message(MessageCode::kFilterAskedRow, {std::to_string(row), std::to_string(height)});
    return ERROR_INVALID_REQUEST;
  }
  // The row number counts stored rows, in the source bitmap's own order.
  const int32_t line = source->rowOrder == kBottomLineFirst ? height - 1 - row : row;
  const uint8_t* rgb = LineOnWhite(session, line);
  if (!rgb) return ERROR_FILE_READ;
  const int32_t width = session.rows->width();
  const int32_t depth = prepared->bitsPerPixel;
  if (depth <= 8) {
    uint8_t* indices = session.indices.data();
    if (session.dithered) {
      session.dithered->Map(rgb, indices);
    } else if (!session.flat->repeated() || session.indicesLine != line - 1) {
      const size_t known = session.exactIndex.size();
      uint32_t previous = PackRgb(rgb) ^ 1;
      uint8_t index = 0;
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t colour = PackRgb(rgb + 3 * x);
        if (colour != previous) {
          const int found = session.survey.colours.Find(colour, known);
          if (found < 0) {
            session.error = Message(MessageCode::kImageChanged);
            return ERROR_FILE_READ;
          }
          index = session.exactIndex[static_cast<size_t>(found)];
          previous = colour;
        }
        indices[x] = index;
      }
    }
    session.indicesLine = line;
    if (depth == 8) {
      std::memcpy(destination, indices, static_cast<size_t>(width));
      return SUCCESS;
    }
    // Indices packed most significant bits first, a byte at a time; the
    // last byte's unused bits (and the row's padding) are zero.
    const int32_t perByte = 8 / depth;
    std::memset(destination, 0, static_cast<size_t>(prepared->bytesPerLine));
    for (int32_t x = 0, at = 0; x < width; ++at) {
      uint32_t packed = 0;
      int32_t k = 0;
      for (; k < perByte && x < width; ++k, ++x) packed = packed << depth | indices[x];
      destination[at] = static_cast<uint8_t>(packed << (depth * (perByte - k)));
    }
    return SUCCESS;
  }
  if (depth == 24) {
    SwapRedBlue(rgb, width, destination);
    return SUCCESS;
  }
  for (int32_t x = 0; x < width; ++x, rgb += 3) {
    const uint16_t pixel = static_cast<uint16_t>(To5Bits(rgb[0]) << 10 | To5Bits(rgb[1]) << 5 | To5Bits(rgb[2]));
    destination[2 * x] = static_cast<uint8_t>(pixel);
    destination[2 * x + 1] = static_cast<uint8_t>(pixel >> 8);
  }
  return SUCCESS;
}

int32_t GetSaveRow(BitmapHandle* source, BitmapHandle* prepared, uint8_t* destination, int32_t row, int32_t, int32_t,
                   uintptr_t saveParam1, uintptr_t, uintptr_t) {
  auto& session = *reinterpret_cast<SaveSession*>(saveParam1);
  try {
    return RowAt(session, source, prepared, destination, row);
  } catch (...) {
    return ERROR_NO_MEMORY;
  }
}

int32_t ReleaseBitmap(BitmapHandle*, BitmapHandle** prepared, int32_t*, uintptr_t* rowWord, uintptr_t* paletteWord) {
  SaveSession* session = tCurrentSession;
  if (!session) return ERROR_INVALID_REQUEST;
  session->survey = {};
  session->dithered.reset();
  session->flat.reset();
  session->indices = {};
  session->rowBuffer = {};
  session->paletteBlock = {};
  *prepared = nullptr;
  *rowWord = 0;
  *paletteWord = 0;
  return SUCCESS;
}

// The widest row that the record's 15-bit rowBytes holds at a depth (24-bit
// rows take 4 bytes a pixel there), within the 16-bit width of its bounds.
int32_t WidestRow(int depth) {
  const int32_t pixelBits = depth == 24 ? 32 : depth;
  return std::min<int32_t>(0x7FFF * 8 / pixelBits, 0xFFFF);
}

// The smallest of 1, 4, 8, 16 and 24 bits per pixel that keeps a surveyed
// image exact (24 when no smaller depth does).
int SmallestExactDepth(const Survey& survey) {
  const size_t colours = survey.colours.colours().size();
  if (!survey.tooManyColours && colours <= 2) return 1;
  if (!survey.tooManyColours && colours <= 16) return 4;
  if (!survey.tooManyColours) return 8;
  return survey.survives5Bits ? 16 : 24;
}

}  // namespace

int32_t SavePictFile(const FilterModule& filter, SourceRows& rows, const std::string& outPath, int depth,
                     int* depthUsed, std::string* error) {
  if (rows.width() <= 0 || rows.height() <= 0 || rows.channels() < 1 || rows.channels() > 4) {
    *error = Message(MessageCode::kNoPixelsToSave);
    return ERROR_INVALID_REQUEST;
  }
  if (depth != 0 && !pict::IsWritableDepth(depth)) {
    *error = Message(MessageCode::kDepthNotSaved, {std::to_string(depth)});
    return ERROR_BITS_PER_PIXEL;
  }
  SaveSession session;
  session.rows = &rows;
  // The depth chosen, and the palette of 1, 4 and 8 bits, need a look at
  // the whole image first.
  if (depth == 0 || depth <= 8) {
    const size_t limit = depth == 0 ? kMostColours : size_t{1} << depth;
    std::string surveyError;
    if (!SurveyImage(&rows, limit, depth == 0, depth != 0, &session.survey, &surveyError)) {
      *error = surveyError;
      return ERROR_FILE_READ;
    }
    if (depth == 0) depth = SmallestExactDepth(session.survey);
  }
  if (depthUsed) *depthUsed = depth;

  session.source.width = rows.width();
  session.source.height = rows.height();
  session.source.bitsPerPixel = 24;
  session.source.bytesPerLine = rows.width() * 3;
  session.source.rowOrder = kTopLineFirst;
  session.source.colorOrder = 1;

  SaveRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileName = outPath.c_str();
  request.bitmap = &session.source;
  request.bitsPerPixel = depth;
  request.saveParam1 = reinterpret_cast<uintptr_t>(&session);
  request.prepareBitmap = PrepareBitmap;
  request.releaseBitmap = ReleaseBitmap;
  request.getSaveRow = GetSaveRow;
  request.mode = PICT_MODE_RASTER;

  int32_t result;
  {
    CurrentSession current(&session);
    errno = 0;
    result = filter.save(&request);
  }
  // The kernel's file layer leaves the system's reason for a failed open or
  // write in errno.
  const int saveErrno = errno;
  if (result != SUCCESS) {
    if (!session.error.empty()) {
      *error = session.error;
    } else if (result == ERROR_FILE_ACCESS) {
      *error = saveErrno ? Message(MessageCode::kCannotCreate, {outPath, std::strerror(saveErrno)})
                         : Message(MessageCode::kCannotSave, {outPath});
    } else if (result == ERROR_FILE_WRITE) {
      *error = saveErrno ? Message(MessageCode::kCannotWriteBecause, {outPath, std::strerror(saveErrno)})
                         : Message(MessageCode::kWritingStoppedShort, {outPath});
    } else if (result == ERROR_NO_MEMORY) {
      *error = Message(MessageCode::kNoMemoryToPrepare,
                       {std::to_string(rows.width()), std::to_string(rows.height()), std::to_string(depth)});
    } else if (result == ERROR_INVALID_REQUEST) {
      *error = Message(MessageCode::kRowTooWide,
                       {std::to_string(rows.width()), std::to_string(depth), std::to_string(WidestRow(depth))});
    } else {
      *error = Message(MessageCode::kCannotSave, {outPath});
    }
  }
  return result;
}

}  // namespace pict_cli
