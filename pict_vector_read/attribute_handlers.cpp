// Pen size, text size and colours: the attributes that later shapes and text
// copy into their objects. A record of another length changes nothing.
#include <cstddef>

#include "pict_vector_read/opcode_stream.h"
#include "pict_vector_read/vector_handlers.h"

namespace pict {
namespace {

constexpr size_t kPenSizeBytes = 4;
constexpr size_t kTextSizeBytes = 2;
constexpr size_t kRgbColourBytes = 6;
constexpr size_t kClassicColourBytes = 4;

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

// A picture's RGB colour keeps the low-order byte of each 16-bit component.
bool ReadRgbColour(VectorReader* reader, uint8_t& red, uint8_t& green, uint8_t& blue) {
  if (static_cast<size_t>(reader->stream.length) != kRgbColourBytes) return false;
  BigEndianReader data = OpcodeDataReader(reader->stream);
  uint16_t r = 0, g = 0, b = 0;
  if (!data.ReadU16(r) || !data.ReadU16(g) || !data.ReadU16(b)) return false;
  red = static_cast<uint8_t>(r);
  green = static_cast<uint8_t>(g);
  blue = static_cast<uint8_t>(b);
  return true;
}

// The fill brush holds the component-wise complement of the background.
COLORREF ComplementOf(COLORREF colour) { return ~colour & 0xFFFFFFu; }

bool ReadClassicColour(VectorReader* reader, COLORREF& colour) {
  if (static_cast<size_t>(reader->stream.length) != kClassicColourBytes) return false;
  BigEndianReader data = OpcodeDataReader(reader->stream);
  uint32_t number = 0;
  if (!data.ReadU32(number)) return false;
  return ClassicColour(number, colour);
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

Status HandlePenSize(VectorReader* reader) {
  if (static_cast<size_t>(reader->stream.length) != kPenSizeBytes) return kSuccess;
  BigEndianReader data = OpcodeDataReader(reader->stream);
  uint16_t vertical = 0;
  if (!data.ReadU16(vertical)) return kSuccess;
  reader->outlinePen.width = vertical == kPenSizeOne ? 1 : vertical;
  return kSuccess;
}

Status HandleTextSize(VectorReader* reader) {
  if (static_cast<size_t>(reader->stream.length) != kTextSizeBytes) return kSuccess;
  BigEndianReader data = OpcodeDataReader(reader->stream);
  uint16_t size = 0;
  if (!data.ReadU16(size)) return kSuccess;
  reader->textSize = size;
  return kSuccess;
}

Status HandleRgbForeground(VectorReader* reader) {
  uint8_t red = 0, green = 0, blue = 0;
  if (ReadRgbColour(reader, red, green, blue)) reader->outlinePen.colour = RGB(red, green, blue);
  return kSuccess;
}

Status HandleRgbBackground(VectorReader* reader) {
  uint8_t red = 0, green = 0, blue = 0;
  if (ReadRgbColour(reader, red, green, blue)) reader->fillBrush.colour = ComplementOf(RGB(red, green, blue));
  return kSuccess;
}

Status HandleClassicForeground(VectorReader* reader) {
  COLORREF colour = 0;
  if (ReadClassicColour(reader, colour)) reader->outlinePen.colour = colour;
  return kSuccess;
}

Status HandleClassicBackground(VectorReader* reader) {
  COLORREF colour = 0;
  if (ReadClassicColour(reader, colour)) reader->fillBrush.colour = ComplementOf(colour);
  return kSuccess;
}

}  // namespace pict
