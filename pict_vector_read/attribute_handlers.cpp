// The port's attributes that later shapes and text draw with: pen size and
// patterns, the foreground and background colours, the corner oval of
// rounded rectangles, the text size, font and face. A record of another
// length changes nothing.
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

#include "format/opcodes.h"
#include "pict_vector_read/opcode_stream.h"
#include "pict_vector_read/vector_handlers.h"

namespace pict {
namespace {

constexpr size_t kPatternBytes = 8;

// The fields each handler reads fill the data the opcode table gives.
static_assert(TableDataSize(0x07) == 4);                              // PnSize: v, h
static_assert(TableDataSize(0x0D) == 2);                              // TxSize
static_assert(TableDataSize(0x1A) == 6 && TableDataSize(0x1B) == 6);  // RGBFgCol, RGBBkCol
static_assert(TableDataSize(0x1D) == 6 && TableDataSize(0x1F) == 6);  // HiliteColor, OpColor
static_assert(TableDataSize(0x0E) == 4 && TableDataSize(0x0F) == 4);  // FgColor, BkColor
static_assert(TableDataSize(0x02) == kPatternBytes && TableDataSize(0x09) == kPatternBytes &&
              TableDataSize(0x0A) == kPatternBytes);                  // BkPat, PnPat, FillPat
static_assert(TableDataSize(0x0B) == 4);                              // OvSize: height, width
static_assert(TableDataSize(0x03) == 2);                              // TxFont
static_assert(TableDataSize(0x04) == 1);                              // TxFace
static_assert(TableDataSize(0x05) == 2 && TableDataSize(0x08) == 2);  // TxMode, PnMode

// A pen size of 0xFFFF stands for a one-unit pen.
constexpr uint16_t kPenSizeOne = 0xFFFF;

struct ClassicColourEntry {
  uint32_t number;
  COLORREF colour;
};

// The eight colours of QuickDraw's classic colour model, at full intensity.
constexpr ClassicColourEntry kClassicColours[] = {
    {33, RGB(0, 0, 0)},        // blackColor
    {30, RGB(255, 255, 255)},  // whiteColor
    {205, RGB(255, 0, 0)},     // redColor
    {341, RGB(0, 255, 0)},     // greenColor
    {409, RGB(0, 0, 255)},     // blueColor
    {273, RGB(0, 255, 255)},   // cyanColor
    {137, RGB(255, 0, 255)},   // magentaColor
    {69, RGB(255, 255, 0)},    // yellowColor
};

// A picture's RGB colour keeps the high-order byte of each 16-bit component:
// 0xFFFF is full intensity, 0x8000 the middle.
Status ReadRgbColour(VectorReader* reader, COLORREF& colour) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  uint16_t r = 0, g = 0, b = 0;
  if (!data.ReadU16(r) || !data.ReadU16(g) || !data.ReadU16(b)) return kRecordCutShort;
  colour = RGB(r >> 8, g >> 8, b >> 8);
  return kSuccess;
}

// A classic colour by its number; a number that names none of the eight
// leaves the colour as it was.
Status ReadClassicColour(VectorReader* reader, COLORREF& colour) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  uint32_t number = 0;
  if (!data.ReadU32(number)) return kRecordCutShort;
  (void)ClassicColour(number, colour);
  return kSuccess;
}

uint8_t Mix(uint32_t fore, uint32_t back, int32_t setBits) {
  return static_cast<uint8_t>((fore * setBits + back * (64 - setBits) + 32) / 64);
}

}  // namespace

bool ClassicColour(uint32_t number, COLORREF& colour) {
  for (const ClassicColourEntry& entry : kClassicColours) {
    if (entry.number == number) {
      colour = entry.colour;
      return true;
    }
  }
  return false;
}

COLORREF PatternColour(const VectorReader& reader, const ReaderPattern& pattern) {
  if (pattern.hasColour) return pattern.colour;
  int32_t setBits = 0;
  for (uint8_t row : pattern.bits) setBits += std::popcount(row);
  const COLORREF fore = reader.foreground, back = reader.background;
  return RGB(Mix(GetRValue(fore), GetRValue(back), setBits), Mix(GetGValue(fore), GetGValue(back), setBits),
             Mix(GetBValue(fore), GetBValue(back), setBits));
}

int32_t StrokeWidth(const VectorReader& reader) { return (reader.penWidth + reader.penHeight + 1) / 2; }

namespace {

bool UniformBits(const ReaderPattern& pattern) {
  for (uint8_t row : pattern.bits)
    if (row != pattern.bits[0] || (row != 0 && row != 0xFF)) return false;
  return true;
}

// The fields of a pattern and mode, shared by pens and brushes.
struct PatternFields {
  bool patterned;
  COLORREF colour;
  COLORREF fore, back;
  int32_t mode;
};

PatternFields FieldsOf(const VectorReader& reader, const ReaderPattern& pattern, int32_t mode) {
  // A pattern of one kind of bit is drawn solid in copy, as cairo's own fill.
  // patCopy and srcCopy are one copy to the library.
  const int32_t copyOr = mode == VECTOR_MODE_PATTERN ? VECTOR_MODE_COPY : mode;
  const bool patterned = !pattern.hasColour && (!UniformBits(pattern) || copyOr != VECTOR_MODE_COPY);
  return {patterned, PatternColour(reader, pattern), reader.foreground, reader.background, copyOr};
}

}  // namespace

void SetBrushPattern(const VectorReader& reader, const ReaderPattern& pattern, int32_t mode, VectorBrush& brush) {
  const PatternFields f = FieldsOf(reader, pattern, mode);
  brush.colour = f.colour;
  if (f.patterned) {
    brush.style = VECTOR_BRUSH_PATTERN;
    std::memcpy(brush.pattern, pattern.bits, sizeof brush.pattern);
  }
  if (pattern.hasColour && pattern.pixelWidth > 0) {
    // The pixels themselves; the library copies them with the object.
    brush.style = VECTOR_BRUSH_PIXEL_PATTERN;
    std::memcpy(brush.pattern, pattern.bits, sizeof brush.pattern);  // its one-bit pattern, for writing it again
    brush.pixelWidth = pattern.pixelWidth;
    brush.pixelHeight = pattern.pixelHeight;
    brush.pixels = const_cast<COLORREF*>(pattern.Pixels());
  }
  brush.patternFore = pattern.hasColour ? f.colour : f.fore;
  brush.patternBack = f.back;
  brush.mode = f.mode;
  brush.opColour = reader.opColour;
  brush.hiliteColour = reader.hiliteColour;
}

void SetPenPattern(const VectorReader& reader, const ReaderPattern& pattern, int32_t mode, VectorPen& pen) {
  const PatternFields f = FieldsOf(reader, pattern, mode);
  pen.colour = f.colour;
  pen.style &= ~(VECTOR_PEN_PATTERN | VECTOR_PEN_PIXEL_PATTERN);
  pen.pixelWidth = 0;
  pen.pixelHeight = 0;
  pen.pixels = nullptr;
  if (f.patterned) {
    pen.style |= VECTOR_PEN_PATTERN;
    std::memcpy(pen.pattern, pattern.bits, sizeof pen.pattern);
  }
  if (pattern.hasColour && pattern.pixelWidth > 0) {
    // Lines and frames in the pattern's pixels, as fills; the library copies
    // them with the object.
    pen.style |= VECTOR_PEN_PIXEL_PATTERN;
    std::memcpy(pen.pattern, pattern.bits, sizeof pen.pattern);
    pen.pixelWidth = static_cast<uint16_t>(pattern.pixelWidth);
    pen.pixelHeight = static_cast<uint16_t>(pattern.pixelHeight);
    pen.pixels = const_cast<COLORREF*>(pattern.Pixels());
  }
  pen.patternFore = pattern.hasColour ? f.colour : f.fore;
  pen.patternBack = f.back;
  pen.mode = f.mode;
  pen.opColour = reader.opColour;
  pen.hiliteColour = reader.hiliteColour;
}

void RefreshPens(VectorReader* reader) {
  reader->outlinePen.width = StrokeWidth(*reader);
  // SetLineWidth scales the pen by its fraction.
  reader->outlinePen.fineWidth = reader->lineWidthScale != 1 ? StrokeWidth(*reader) * reader->lineWidthScale : 0;
  SetPenPattern(*reader, reader->penPattern, reader->penMode, reader->outlinePen);
  reader->fillBrush.colour = PatternColour(*reader, reader->fillPattern);
}

Status HandlePenSize(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  uint16_t vertical = 0, horizontal = 0;
  if (!data.ReadU16(vertical) || !data.ReadU16(horizontal)) return kRecordCutShort;
  reader->penHeight = vertical == kPenSizeOne ? 1 : vertical;
  reader->penWidth = horizontal == kPenSizeOne ? 1 : horizontal;
  RefreshPens(reader);
  return kSuccess;
}

Status HandleTextSize(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  uint16_t size = 0;
  if (!data.ReadU16(size)) return kRecordCutShort;
  reader->textSize = size;
  return kSuccess;
}

namespace {

// An RGB colour of the port set from the record, the pens made again in it.
Status SetRgbColour(VectorReader* reader, COLORREF& colour) {
  RETURN_IF_FAILED(ReadRgbColour(reader, colour));
  RefreshPens(reader);
  return kSuccess;
}

}  // namespace

Status HandleRgbForeground(VectorReader* reader) { return SetRgbColour(reader, reader->foreground); }

Status HandleRgbBackground(VectorReader* reader) { return SetRgbColour(reader, reader->background); }

Status HandleClassicForeground(VectorReader* reader) {
  RETURN_IF_FAILED(ReadClassicColour(reader, reader->foreground));
  RefreshPens(reader);
  return kSuccess;
}

Status HandleClassicBackground(VectorReader* reader) {
  RETURN_IF_FAILED(ReadClassicColour(reader, reader->background));
  RefreshPens(reader);
  return kSuccess;
}

Status HandlePattern(VectorReader* reader) {
  const int32_t opcode = reader->stream.opcode;
  ReaderPattern& pattern = opcode == kOpBkPat   ? reader->backPattern
                           : opcode == kOpPnPat ? reader->penPattern
                                                : reader->fillPattern;
  uint8_t bits[kPatternBytes];
  BigEndianReader data = OpcodeDataReader(reader->stream);
  if (!data.ReadBytes(bits, sizeof bits)) return kRecordCutShort;
  pattern = ReaderPattern{};
  std::memcpy(pattern.bits, bits, kPatternBytes);
  RefreshPens(reader);
  return kSuccess;
}

// A pixel pattern draws in its own pixels, whatever its size, and a dither
// pattern in its RGB, whatever the port's colours; frames and lines in the
// pen's pixel pattern are drawn in its pixels too. A pattern whose pixels the
// stream did not keep (past the limits of format/limits.h) draws in their
// mean colour.
Status HandlePixelPattern(VectorReader* reader) {
  OpcodeStream& stream = reader->stream;
  const PixelPattern& source = stream.pixelPattern;
  const int32_t opcode = stream.opcode;
  ReaderPattern& pattern = opcode == kOpBkPixPat   ? reader->backPattern
                           : opcode == kOpPnPixPat ? reader->penPattern
                                                   : reader->fillPattern;
  pattern = ReaderPattern{};
  std::memcpy(pattern.bits, source.bits, sizeof pattern.bits);
  pattern.hasColour = true;
  pattern.colour = RGB(source.red, source.green, source.blue);
  if (source.hasPixels && stream.pixelPatternPixels.valid()) {
    // 0x00RRGGBB turned into COLORREF in place; the block becomes the
    // pattern's.
    auto* pixels = static_cast<uint32_t*>(stream.pixelPatternPixels.get());
    const size_t count = static_cast<size_t>(source.width) * static_cast<size_t>(source.height);
    for (size_t i = 0; i < count; ++i) {
      const uint32_t p = pixels[i];
      pixels[i] = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    pattern.pixelWidth = source.width;
    pattern.pixelHeight = source.height;
    pattern.pixels = std::move(stream.pixelPatternPixels);
  }
  RefreshPens(reader);
  return kSuccess;
}

Status HandleOvalSize(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  int16_t height = 0, width = 0;
  if (!data.ReadS16(height) || !data.ReadS16(width)) return kRecordCutShort;
  reader->ovalHeight = height;
  reader->ovalWidth = width;
  return kSuccess;
}

Status HandleTextFont(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  uint16_t number = 0;
  if (!data.ReadU16(number)) return kRecordCutShort;
  reader->fontNumber = number;
  return kSuccess;
}

Status HandleTextFace(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  if (!data.ReadU8(reader->textFace)) return kRecordCutShort;
  return kSuccess;
}

// FontName: the font number, then the name as a Pascal string. The number
// becomes the current font, as the TxFont that follows it would make it.
Status HandleFontName(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  uint16_t number = 0;
  uint8_t length = 0;
  if (!data.ReadU16(number) || !data.ReadU8(length) || length > data.remaining()) return kSuccess;
  ReaderFontName* entry = nullptr;
  for (int32_t i = 0; i < reader->fontNameCount; ++i) {
    if (reader->fontNames[i].number == number) entry = &reader->fontNames[i];
  }
  if (!entry) {
    // A picture names a few fonts; past the table's room the first is reused.
    entry = &reader->fontNames[reader->fontNameCount < kReaderFontNames ? reader->fontNameCount++ : 0];
  }
  *entry = ReaderFontName{};
  entry->number = number;
  const size_t kept = length < sizeof entry->name - 1 ? length : sizeof entry->name - 1;
  if (!data.ReadBytes(reinterpret_cast<uint8_t*>(entry->name), kept)) return kSuccess;
  reader->fontNumber = number;
  return kSuccess;
}

}  // namespace pict

namespace pict {

namespace {

// A transfer mode of the picture, as the library numbers it: QuickDraw's
// numbers, the hilite bit (64) of a mode drawn as highlighting.
Status ReadMode(VectorReader* reader, int32_t& mode) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  uint16_t value = 0;
  if (!data.ReadU16(value)) return kRecordCutShort;
  if (value == VECTOR_MODE_HILITE || (value & 0x40) != 0) {
    mode = VECTOR_MODE_HILITE;
    return kSuccess;
  }
  mode = value & 0x3F;
  // Numbers that name no mode draw as copy.
  if (mode > VECTOR_MODE_AD_MIN || (mode > 15 && mode < VECTOR_MODE_BLEND)) mode = VECTOR_MODE_PATTERN;
  return kSuccess;
}

}  // namespace

Status HandlePenMode(VectorReader* reader) {
  RETURN_IF_FAILED(ReadMode(reader, reader->penMode));
  RefreshPens(reader);
  return kSuccess;
}

Status HandleTextMode(VectorReader* reader) { return ReadMode(reader, reader->textMode); }

Status HandleHiliteMode(VectorReader* reader) {
  reader->hiliteNext = true;
  return kSuccess;
}

Status HandleHiliteColour(VectorReader* reader) {
  if (reader->stream.opcode != kOpDefHilite) return SetRgbColour(reader, reader->hiliteColour);
  reader->hiliteColour = kDefaultHiliteColour;
  RefreshPens(reader);
  return kSuccess;
}

Status HandleOpColour(VectorReader* reader) { return SetRgbColour(reader, reader->opColour); }

}  // namespace pict
