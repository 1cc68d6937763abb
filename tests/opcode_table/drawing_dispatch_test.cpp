// The drawing reader hands each opcode to the handler that the opcode
// table's slot names: checked here against a list written apart from the
// table, from the names that QuickDraw's documentation of the picture format
// gives the opcodes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pict_vector_read/vector_handlers.h"

namespace pict_test {
namespace {

using pict::OpcodeHandler;

struct DocumentedOpcodes {
  uint32_t first;
  uint32_t last;
  OpcodeHandler handler;
};

// The opcodes that the drawing reader draws or takes port state from. The
// shapes' verbs are frame, paint, erase, invert and fill (low bits 0 to 4);
// 5 to 7 are reserved. The rest has no handler: NOP, SpExtra, TxRatio,
// VersionOp, PnLocHFrac, ChExtra, the reserved opcodes (0x17 to 0x19, 0x24
// to 0x27, lineJustify, glyphState and 0x2F), the "same as last" polygons and
// regions that QuickDraw leaves unimplemented, the end, and every two-byte
// opcode but CompressedQuickTime.
constexpr DocumentedOpcodes kHandled[] = {
    {0x01, 0x01, pict::HandleClip},               // Clip
    {0x02, 0x02, pict::HandlePattern},            // BkPat
    {0x03, 0x03, pict::HandleTextFont},           // TxFont
    {0x04, 0x04, pict::HandleTextFace},           // TxFace
    {0x05, 0x05, pict::HandleTextMode},           // TxMode
    {0x07, 0x07, pict::HandlePenSize},            // PnSize
    {0x08, 0x08, pict::HandlePenMode},            // PnMode
    {0x09, 0x0A, pict::HandlePattern},            // PnPat, FillPat
    {0x0B, 0x0B, pict::HandleOvalSize},           // OvSize
    {0x0C, 0x0C, pict::HandleOrigin},             // Origin
    {0x0D, 0x0D, pict::HandleTextSize},           // TxSize
    {0x0E, 0x0E, pict::HandleClassicForeground},  // FgColor
    {0x0F, 0x0F, pict::HandleClassicBackground},  // BkColor
    {0x12, 0x14, pict::HandlePixelPattern},       // BkPixPat, PnPixPat, FillPixPat
    {0x1A, 0x1A, pict::HandleRgbForeground},      // RGBFgCol
    {0x1B, 0x1B, pict::HandleRgbBackground},      // RGBBkCol
    {0x1C, 0x1C, pict::HandleHiliteMode},         // HiliteMode
    {0x1D, 0x1E, pict::HandleHiliteColour},       // HiliteColor, DefHilite
    {0x1F, 0x1F, pict::HandleOpColour},           // OpColor
    {0x20, 0x20, pict::HandleLine},               // Line
    {0x21, 0x21, pict::HandleLineFrom},           // LineFrom
    {0x22, 0x22, pict::HandleLine},               // ShortLine
    {0x23, 0x23, pict::HandleLineFrom},           // ShortLineFrom
    {0x28, 0x28, pict::HandleLongText},           // LongText
    {0x29, 0x2B, pict::HandleOffsetText},         // DHText, DVText, DHDVText
    {0x2C, 0x2C, pict::HandleFontName},           // fontName
    {0x30, 0x34, pict::HandleRect},               // frameRect ... fillRect
    {0x38, 0x3C, pict::HandleRect},               // frameSameRect ... fillSameRect
    {0x40, 0x44, pict::HandleRoundRect},          // frameRRect ... fillRRect
    {0x48, 0x4C, pict::HandleRoundRect},          // frameSameRRect ... fillSameRRect
    {0x50, 0x54, pict::HandleOval},               // frameOval ... fillOval
    {0x58, 0x5C, pict::HandleOval},               // frameSameOval ... fillSameOval
    {0x60, 0x64, pict::HandleArc},                // frameArc ... fillArc
    {0x68, 0x6C, pict::HandleArc},                // frameSameArc ... fillSameArc
    {0x70, 0x74, pict::HandlePoly},               // framePoly ... fillPoly
    {0x80, 0x84, pict::HandleRegion},             // frameRgn ... fillRgn
    {0x90, 0x91, pict::HandleBitMap},             // BitsRect, BitsRgn
    {0x98, 0x9B, pict::HandleBitMap},             // PackBitsRect, PackBitsRgn, DirectBitsRect, DirectBitsRgn
    {0xA0, 0xA1, pict::HandleComment},            // ShortComment, LongComment
    {0x8200, 0x8200, pict::HandleQuickTime},      // CompressedQuickTime
};

OpcodeHandler DocumentedHandler(uint32_t opcode) {
  for (const DocumentedOpcodes& entry : kHandled) {
    if (opcode >= entry.first && opcode <= entry.last) return entry.handler;
  }
  return nullptr;
}

std::string Hex(uint32_t opcode) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", opcode);
  return text;
}

TEST(DrawingDispatch, EveryOpcodeGoesToItsDocumentedHandler) {
  for (uint32_t opcode = 0; opcode <= 0xFFFF; ++opcode) {
    EXPECT_EQ(pict::DrawingHandlerOf(static_cast<int32_t>(opcode)), DocumentedHandler(opcode)) << Hex(opcode);
  }
}

TEST(DrawingDispatch, OpcodesOutsideTwoBytesHaveNoHandler) {
  EXPECT_EQ(pict::DrawingHandlerOf(-1), nullptr);
  EXPECT_EQ(pict::DrawingHandlerOf(0x10000), nullptr);
  EXPECT_EQ(pict::DrawingHandlerOf(0x18200), nullptr);  // not CompressedQuickTime by its low bits
}

}  // namespace
}  // namespace pict_test
