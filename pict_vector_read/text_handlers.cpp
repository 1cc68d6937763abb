// The four text opcodes as text objects: LongText at a point, DHText, DVText
// and DHDVText at an offset from the previous text. The point is the left end
// of the baseline; the height comes from the text size, the colour from the
// foreground colour, and the face from the font (TxFont, FontName) and the
// style (TxFace) in force.
#include <cmath>
#include <cstring>

#include "format/opcodes.h"
#include "format/picture_comments.h"
#include "kernel_io/kernel_io.h"
#include "pict_vector_read/opcode_stream.h"
#include "pict_vector_read/vector_handlers.h"

namespace pict {
namespace {

constexpr int32_t kTextFlags = 4;
constexpr int32_t kFontRecordSize = 64;
constexpr uint8_t kFontCharSet = 1;

constexpr int32_t kBoldWeight = 700;
constexpr int32_t kRegularWeight = 400;

constexpr const char kSans[] = "Liberation Sans";
constexpr const char kSerif[] = "Liberation Serif";
constexpr const char kMono[] = "Liberation Mono";

// The classic font numbers, as the faces installed here that stand in for them.
struct FontNumberEntry {
  uint16_t number;
  const char* face;
};

constexpr FontNumberEntry kFontNumbers[] = {
    {0, kSans},      // Chicago, the system font
    {1, kSans},      // the application font (Geneva)
    {2, kSerif},     // New York
    {3, kSans},      // Geneva
    {4, kMono},      // Monaco
    {5, kSerif},     // Venice
    {6, kSerif},     // London
    {7, kSerif},     // Athens
    {8, kSans},      // San Francisco
    {9, kSans},      // Toronto
    {11, kSans},     // Cairo
    {12, kSans},     // Los Angeles
    {20, kSerif},    // Times
    {21, kSans},     // Helvetica
    {22, kMono},     // Courier
    {23, "Symbol"},  // Symbol
    {24, kSans},     // Taliesin
};

// Font names of the Macintosh, as the installed faces that look like them;
// other names go to the library as they are.
struct FontNameEntry {
  const char* name;
  const char* face;
};

constexpr FontNameEntry kFontFaces[] = {
    {"Chicago", kSans},          {"Geneva", kSans},        {"Helvetica", kSans},   {"Arial", kSans},
    {"Charcoal", kSans},         {"Lucida Grande", kSans}, {"New York", kSerif},   {"Times", kSerif},
    {"Times New Roman", kSerif}, {"Palatino", kSerif},     {"Bookman", kSerif},    {"New Century Schlbk", kSerif},
    {"Monaco", kMono},           {"Courier", kMono},       {"Courier New", kMono},
};

// The face that the text's font stands for.
const char* FaceOf(const VectorReader& reader) {
  for (int32_t i = 0; i < reader.fontNameCount; ++i) {
    const ReaderFontName& named = reader.fontNames[i];
    if (named.number != reader.fontNumber) continue;
    for (const FontNameEntry& entry : kFontFaces) {
      if (std::strcmp(entry.name, named.name) == 0) return entry.face;
    }
    if (named.name[0] != 0) return named.name;
  }
  for (const FontNumberEntry& entry : kFontNumbers) {
    if (entry.number == reader.fontNumber) return entry.face;
  }
  return kSans;
}

// The characters of a record, as a NUL-terminated copy of the filter's own;
// the caller has checked that the data holds them.
Status CopyText(BigEndianReader& data, uint8_t count, KernelBlock& copy) {
  RETURN_IF_FAILED(copy.Allocate(count + 1));
  if (!data.ReadBytes(copy.bytes(), count)) return ERROR_FILE_READ;
  copy.bytes()[count] = 0;
  return kSuccess;
}

void FillFontRecord(const VectorReader& reader, VectorFontRecord& font) {
  font.size = kFontRecordSize;
  font.font.lfCharSet = kFontCharSet;
  font.font.lfWeight = (reader.textFace & kFaceBold) ? kBoldWeight : kRegularWeight;
  font.font.lfItalic = (reader.textFace & kFaceItalic) ? 1 : 0;
  font.font.lfUnderline = (reader.textFace & kFaceUnderline) ? 1 : 0;
  const char* face = FaceOf(reader);
  std::strncpy(font.font.lfFaceName, face, sizeof font.font.lfFaceName - 1);
}

// Fills the object, adds it and moves the text position there whatever the
// result.
Status AddText(VectorReader* reader, const VectorPoint& position, char* characters) {
  // PostScript code for printers, not text to be seen.
  if (reader->textIsPostScript) {
    reader->textPosition.x = position.x;
    reader->textPosition.y = position.y;
    return kSuccess;
  }
  VectorTextObject text;
  std::memset(&text, 0, sizeof text);
  FillFontRecord(*reader, text.font);
  (void)reader->binding.initObject(&text);
  text.header.size = sizeof text;
  text.header.type = VECTOR_TEXT;
  text.position = position;
  text.text = characters;
  text.flags = kTextFlags;
  text.height = reader->textSize;
  // Text draws in the foreground colour, whatever the pen's pattern.
  text.pen = reader->outlinePen;
  text.pen.style = VECTOR_PEN_SOLID;
  text.pen.pixels = nullptr;
  text.pen.pixelWidth = text.pen.pixelHeight = 0;
  text.pen.colour = reader->foreground;
  text.pen.patternFore = reader->foreground;
  text.pen.mode = reader->textMode;
  if (reader->textFace & kFaceOutline) text.flags |= VECTOR_TEXT_OUTLINE;
  if (reader->textFace & kFaceShadow) text.flags |= VECTOR_TEXT_SHADOW;
  if (reader->textTurned && reader->textAngle != 0) {
    // Turned clockwise (on the page) about the centre, which lies at the
    // comment's offset from the first text's position; later texts of the
    // comment turn about the same centre, so that a DHText that goes on
    // from a LongText lands where the turned line goes on, along the turned
    // baseline, and a DVText on the turned next line.
    if (!reader->textCentreFixed) {
      reader->textCentre.x = position.x + reader->textCentreX;
      reader->textCentre.y = position.y - reader->textCentreY;
      reader->textCentreFixed = true;
    }
    const double turn = -reader->textAngle * 3.14159265358979323846 / 180.0;
    const double cx = reader->textCentre.x, cy = reader->textCentre.y;
    const double dx = position.x - cx, dy = position.y - cy;
    text.position.x = cx + dx * std::cos(turn) - dy * std::sin(turn);
    text.position.y = cy + dx * std::sin(turn) + dy * std::cos(turn);
    text.font.font.lfEscapement = static_cast<int32_t>(std::lround(-reader->textAngle * 10));
  }
  const Status result = AddToDrawing(reader, VECTOR_TEXT, &text);
  // The text position is where QuickDraw's pen stood, unturned: the picture
  // records its texts' places in unturned coordinates (only devices that
  // read the comments turn them). So the offsets of the next DHText, DVText
  // or DHDVText count from it, inside the comment and after TextEnd alike;
  // one after TextEnd is drawn unturned, at the unturned place, as QuickDraw
  // draws it.
  reader->textPosition.x = position.x;
  reader->textPosition.y = position.y;
  return result;
}

}  // namespace

Status HandleLongText(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  int16_t v = 0, h = 0;
  uint8_t count = 0;
  if (!data.ReadS16(v) || !data.ReadS16(h) || !data.ReadU8(count) || count > data.remaining()) return kRecordCutShort;
  KernelBlock characters;
  RETURN_IF_FAILED(CopyText(data, count, characters));
  return AddText(reader, DrawingPoint(v, h), reinterpret_cast<char*>(characters.bytes()));
}

Status HandleOffsetText(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  const int32_t opcode = reader->stream.opcode;
  uint8_t dh = 0, dv = 0, count = 0;
  if (opcode != kOpDVText && !data.ReadU8(dh)) return kRecordCutShort;
  if (opcode != kOpDHText && !data.ReadU8(dv)) return kRecordCutShort;
  if (!data.ReadU8(count) || count > data.remaining()) return kRecordCutShort;
  // No offset: nothing is drawn and the text position stays.
  if (dh == 0 && dv == 0) return kSuccess;
  KernelBlock characters;
  RETURN_IF_FAILED(CopyText(data, count, characters));

  VectorPoint position{};
  position.x = reader->textPosition.x + dh;
  position.y = reader->textPosition.y - dv;
  position.z = 0.0;
  return AddText(reader, position, reinterpret_cast<char*>(characters.bytes()));
}

}  // namespace pict
