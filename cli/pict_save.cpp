// The host's side of a raster save. The image is laid on white (a picture
// has no alpha at these depths) and handed to the filter at the depth asked
// for: 24 bits as blue-green-red rows, 16 bits as 5-5-5 pixels low byte
// first, 1, 4 and 8 bits as palette indices, most significant bits first,
// through a palette that is exact when the image has few enough colours and
// otherwise made with libimagequant, dithered.
#include "cli/pict_save.h"

#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "abi/pict_filter.h"
#include "cli/messages.h"
#include "cli/pixel_rows.h"
#include "format/picture_format.h"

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

// Line `y` of the image as red, green, blue bytes, alpha laid on white.
void FlatLine(const SourceImage& image, int32_t y, uint8_t* rgb) {
  const int channels = image.channels;
  const int32_t width = image.width;
  const uint8_t* in = image.pixels.data() + static_cast<size_t>(y) * width * channels;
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

// Walks the image's lines on white; `visit(line, y)` returns false to stop.
template <typename Visit>
void ForEachFlatLine(const SourceImage& image, Visit&& visit) {
  std::vector<uint8_t> line(static_cast<size_t>(image.width) * 3);
  for (int32_t y = 0; y < image.height; ++y) {
    FlatLine(image, y, line.data());
    if (!visit(line.data(), y)) return;
  }
}

// Number of distinct colours, counted up to limit + 1.
size_t CountColours(const SourceImage& image, size_t limit) {
  ColourIndex index;
  bool over = false;
  ForEachFlatLine(image, [&](const uint8_t* rgb, int32_t) {
    for (int32_t x = 0; x < image.width && !over; ++x) over = index.Find(PackRgb(rgb + 3 * x), limit) < 0;
    return !over;
  });
  return over ? limit + 1 : index.colours().size();
}

bool EveryComponentSurvives5Bits(const SourceImage& image) {
  bool exact = true;
  ForEachFlatLine(image, [&](const uint8_t* rgb, int32_t) {
    for (size_t i = 0; i < static_cast<size_t>(image.width) * 3 && exact; ++i) exact = Survives5Bits(rgb[i]);
    return exact;
  });
  return exact;
}

// ------------------------------------------------------------ palettes

// One index a pixel, top line first, and the palette (0xRRGGBB) they name.
struct IndexedImage {
  std::vector<uint8_t> indices;
  std::vector<uint32_t> palette;
};

int Luminance(uint32_t rgb) { return 299 * (rgb >> 16) + 587 * (rgb >> 8 & 0xFF) + 114 * (rgb & 0xFF); }

// The image's own colours, lightest first (so that a black-and-white image
// gets white at index 0 and black at 1, as 1-bit pictures have it). False
// when it has more than `limit`.
bool IndexExactly(const SourceImage& image, size_t limit, IndexedImage* out) {
  ColourIndex index;
  out->indices.resize(static_cast<size_t>(image.width) * image.height);
  bool fits = true;
  ForEachFlatLine(image, [&](const uint8_t* rgb, int32_t y) {
    uint8_t* row = out->indices.data() + static_cast<size_t>(y) * image.width;
    for (int32_t x = 0; x < image.width && fits; ++x) {
      const int found = index.Find(PackRgb(rgb + 3 * x), limit);
      fits = found >= 0;
      row[x] = static_cast<uint8_t>(found);
    }
    return fits;
  });
  if (!fits) return false;
  const std::vector<uint32_t>& found = index.colours();
  std::vector<uint8_t> order(found.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint8_t>(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint8_t a, uint8_t b) { return Luminance(found[a]) > Luminance(found[b]); });
  std::array<uint8_t, kMostColours> newIndex{};
  out->palette.clear();
  for (size_t i = 0; i < order.size(); ++i) {
    newIndex[order[i]] = static_cast<uint8_t>(i);
    out->palette.push_back(found[order[i]]);
  }
  for (uint8_t& i : out->indices) i = newIndex[i];
  return true;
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

// What libimagequant's row callback reads: the image and a line of its own,
// allocated before the quantizer runs (nothing may be thrown through it).
struct LiqSource {
  const SourceImage* image;
  std::vector<uint8_t> rgb;
};

void LiqRow(liq_color rowOut[], int row, int width, void* userInfo) {
  auto& source = *static_cast<LiqSource*>(userInfo);
  FlatLine(*source.image, row, source.rgb.data());
  const uint8_t* rgb = source.rgb.data();
  for (int x = 0; x < width; ++x) rowOut[x] = {rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2], 255};
}

// At most `colours` colours chosen by libimagequant, the image remapped to
// them with dithering.
bool Quantize(const SourceImage& image, int colours, IndexedImage* out, std::string* error) {
  std::unique_ptr<liq_attr, LiqAttrDeleter> attr(liq_attr_create());
  if (!attr || liq_set_max_colors(attr.get(), colours) != LIQ_OK) {
    *error = Message(MessageCode::kReductionSetup);
    return false;
  }
  LiqSource source{&image, std::vector<uint8_t>(static_cast<size_t>(image.width) * 3)};
  std::unique_ptr<liq_image, LiqImageDeleter> input(
      liq_image_create_custom(attr.get(), LiqRow, &source, image.width, image.height, 0));
  liq_result* raw = nullptr;
  if (!input || liq_image_quantize(input.get(), attr.get(), &raw) != LIQ_OK) {
    *error = Message(MessageCode::kReductionFailed, {std::to_string(colours)});
    return false;
  }
  std::unique_ptr<liq_result, LiqResultDeleter> result(raw);
  liq_set_dithering_level(result.get(), 1.0f);
  out->indices.resize(static_cast<size_t>(image.width) * image.height);
  if (liq_write_remapped_image(result.get(), input.get(), out->indices.data(), out->indices.size()) != LIQ_OK) {
    *error = Message(MessageCode::kRemapFailed);
    return false;
  }
  const liq_palette* palette = liq_get_palette(result.get());
  out->palette.clear();
  for (unsigned i = 0; i < palette->count && i < kMostColours; ++i) {
    const liq_color& c = palette->entries[i];
    out->palette.push_back(uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b);
  }
  return true;
}

// ------------------------------------------------------------ the callbacks

// Everything one save hands to the filter and gets back.
struct SaveSession {
  const SourceImage* image = nullptr;
  BitmapHandle source{};    // the image as the host holds it: rows top line first
  BitmapHandle prepared{};  // the image at the save's depth
  IndexedImage indexed;     // 1, 4 and 8 bits
  std::vector<uint8_t> rowBuffer;
  std::vector<uint8_t> paletteBlock;
  std::vector<uint8_t> flatLine;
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

int32_t PrepareSession(SaveSession& session, BitmapHandle* source, BitmapHandle** prepared, int32_t bitsPerPixel,
                       uintptr_t* rowWord, uintptr_t* paletteWord) {
  const SourceImage& image = *session.image;
  if (!pict::IsWritableDepth(bitsPerPixel) || source != &session.source) {
    session.error = Message(MessageCode::kFilterAskedDepth, {std::to_string(bitsPerPixel)});
    return ERROR_BITS_PER_PIXEL;
  }
  if (bitsPerPixel <= 8) {
    const size_t colours = size_t{1} << bitsPerPixel;
    if (!IndexExactly(image, colours, &session.indexed) &&
        !Quantize(image, static_cast<int>(colours), &session.indexed, &session.error))
      return ERROR_NO_MEMORY;
    session.paletteBlock.assign(kPaletteOffset + kPaletteEntryBytes * session.indexed.palette.size(), 0);
    for (size_t i = 0; i < session.indexed.palette.size(); ++i) {
      uint8_t* entry = session.paletteBlock.data() + kPaletteOffset + kPaletteEntryBytes * i;
      const uint32_t rgb = session.indexed.palette[i];
      entry[0] = static_cast<uint8_t>(rgb);
      entry[1] = static_cast<uint8_t>(rgb >> 8);
      entry[2] = static_cast<uint8_t>(rgb >> 16);
    }
  }
  BitmapHandle& out = session.prepared;
  std::memset(&out, 0, sizeof out);
  out.width = image.width;
  out.height = image.height;
  out.bitsPerPixel = bitsPerPixel;
  out.bytesPerLine = RowBytesAt(bitsPerPixel, image.width);
  out.colorCount = static_cast<int32_t>(session.indexed.palette.size());
  out.rowOrder = kTopLineFirst;
  out.colorOrder = bitsPerPixel > 8 ? 1 : 0;
  // The image's resolution, as its file or --dpi gives it (72 otherwise).
  out.xResolution = image.xDpi > 0 ? static_cast<int32_t>(std::lround(image.xDpi)) : 72;
  out.yResolution = image.yDpi > 0 ? static_cast<int32_t>(std::lround(image.yDpi)) : 72;
  // The writer packs 24-bit rows as three planes in this buffer.
  session.rowBuffer.assign(static_cast<size_t>(std::max(out.bytesPerLine, 3 * image.width)), 0);
  session.flatLine.assign(static_cast<size_t>(image.width) * 3, 0);
  *prepared = &out;
  *rowWord = reinterpret_cast<uintptr_t>(session.rowBuffer.data());
  *paletteWord = bitsPerPixel <= 8 ? reinterpret_cast<uintptr_t>(session.paletteBlock.data()) : 0;
  return SUCCESS;
}

// The filter's callbacks. Nothing may be thrown through the filter: an
// allocation that fails in preparing the image (its indices, its palette)
// ends the save with ERROR_NO_MEMORY.
int32_t PrepareBitmap(BitmapHandle* source, BitmapHandle** prepared, int32_t bitsPerPixel, int32_t*, uintptr_t* rowWord,
                      int32_t, uintptr_t saveParam1, uintptr_t, uintptr_t* paletteWord) {
  auto& session = *reinterpret_cast<SaveSession*>(saveParam1);
  try {
    return PrepareSession(session, source, prepared, bitsPerPixel, rowWord, paletteWord);
  } catch (...) {
    session.indexed = {};
    return ERROR_NO_MEMORY;
  }
}

int32_t GetSaveRow(BitmapHandle* source, BitmapHandle* prepared, uint8_t* destination, int32_t row, int32_t, int32_t,
                   uintptr_t saveParam1, uintptr_t, uintptr_t) {
  auto& session = *reinterpret_cast<SaveSession*>(saveParam1);
  const SourceImage& image = *session.image;
  if (prepared != &session.prepared || row < 0 || row >= image.height) {
    session.error = Message(MessageCode::kFilterAskedRow, {std::to_string(row), std::to_string(image.height)});
    return ERROR_INVALID_REQUEST;
  }
  // The row number counts stored rows, in the source bitmap's own order.
  const int32_t line = source->rowOrder == kBottomLineFirst ? image.height - 1 - row : row;
  const int32_t width = image.width;
  const int32_t depth = prepared->bitsPerPixel;
  if (depth <= 8) {
    const uint8_t* indices = session.indexed.indices.data() + static_cast<size_t>(line) * width;
    if (depth == 8) {
      std::memcpy(destination, indices, static_cast<size_t>(width));
      return SUCCESS;
    }
    const int perByte = 8 / depth;
    std::memset(destination, 0, static_cast<size_t>(prepared->bytesPerLine));
    for (int32_t x = 0; x < width; ++x)
      destination[x / perByte] |= static_cast<uint8_t>(indices[x] << (8 - depth * (x % perByte + 1)));
    return SUCCESS;
  }
  // An RGB image needs no flattening: its rows go straight into the
  // destination.
  const uint8_t* rgb = image.pixels.data() + static_cast<size_t>(line) * width * 3;
  if (image.channels != 3) {
    FlatLine(image, line, session.flatLine.data());
    rgb = session.flatLine.data();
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

int32_t ReleaseBitmap(BitmapHandle*, BitmapHandle** prepared, int32_t*, uintptr_t* rowWord, uintptr_t* paletteWord) {
  SaveSession* session = tCurrentSession;
  if (!session) return ERROR_INVALID_REQUEST;
  session->indexed = {};
  session->rowBuffer = {};
  session->paletteBlock = {};
  session->flatLine = {};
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

}  // namespace

int SmallestExactDepth(const SourceImage& image) {
  const size_t colours = CountColours(image, kMostColours);
  if (colours <= 2) return 1;
  if (colours <= 16) return 4;
  if (colours <= kMostColours) return 8;
  return EveryComponentSurvives5Bits(image) ? 16 : 24;
}

int32_t SavePictFile(const FilterModule& filter, const SourceImage& image, const std::string& outPath, int depth,
                     int* depthUsed, std::string* error) {
  const size_t expected = static_cast<size_t>(image.width) * image.height * image.channels;
  if (image.width <= 0 || image.height <= 0 || image.channels < 1 || image.channels > 4 ||
      image.pixels.size() != expected) {
    *error = Message(MessageCode::kNoPixelsToSave);
    return ERROR_INVALID_REQUEST;
  }
  if (depth == 0) depth = SmallestExactDepth(image);
  if (!pict::IsWritableDepth(depth)) {
    *error = Message(MessageCode::kDepthNotSaved, {std::to_string(depth)});
    return ERROR_BITS_PER_PIXEL;
  }
  if (depthUsed) *depthUsed = depth;

  SaveSession session;
  session.image = &image;
  session.source.width = image.width;
  session.source.height = image.height;
  session.source.bitsPerPixel = 24;
  session.source.bytesPerLine = image.width * 3;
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
                       {std::to_string(image.width), std::to_string(image.height), std::to_string(depth)});
    } else if (result == ERROR_INVALID_REQUEST) {
      *error = Message(MessageCode::kRowTooWide,
                       {std::to_string(image.width), std::to_string(depth), std::to_string(WidestRow(depth))});
    } else {
      *error = Message(MessageCode::kCannotSave, {outPath});
    }
  }
  return result;
}

}  // namespace pict_cli
