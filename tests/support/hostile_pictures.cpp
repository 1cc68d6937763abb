#include "support/hostile_pictures.h"

#include <cstdint>

#include "abi/pict_filter.h"
#include "support/quicktime_pictures.h"

namespace pict_test {
namespace {

using PixMap = PictureBuilder::PixMap;

std::vector<Bytes> PatternRows(int rows, int bytesPerRow, int seed) {
  std::vector<Bytes> out;
  for (int r = 0; r < rows; ++r) {
    Bytes row(static_cast<size_t>(bytesPerRow));
    for (int i = 0; i < bytesPerRow; ++i) row[static_cast<size_t>(i)] = static_cast<uint8_t>((i / 3 + r * seed) & 0xFF);
    out.push_back(row);
  }
  return out;
}

std::vector<uint32_t> Palette(int entries) {
  std::vector<uint32_t> palette;
  for (int i = 0; i < entries; ++i) palette.push_back(static_cast<uint32_t>(i * 0x010203 + 0x102030) & 0xFFFFFF);
  return palette;
}

PixMap IndexedMap(int top, int bottom, int width, int pixelSize, int paletteEntries) {
  PixMap pm;
  pm.rowBytes = (width * pixelSize + 7) / 8;
  pm.top = top;
  pm.bottom = bottom;
  pm.right = width;
  pm.pixelSize = pixelSize;
  pm.palette = Palette(paletteEntries);
  return pm;
}

PixMap DirectMap(int height, int width, int cmpCount, int cmpSize) {
  PixMap pm;
  const bool sixteen = cmpSize == 5;
  pm.rowBytes = sixteen ? 2 * width : 4 * width;
  pm.bottom = height;
  pm.right = width;
  pm.packType = sixteen ? 3 : 4;
  pm.pixelType = 16;
  pm.pixelSize = sixteen ? 16 : 32;
  pm.cmpCount = cmpCount;
  pm.cmpSize = cmpSize;
  return pm;
}

Bytes Indexed8(uint32_t opcode, bool region) {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 6, 8).ClipRect(0, 0, 6, 8).PixMapRecord(opcode, IndexedMap(0, 6, 8, 8, 4));
  if (region) b.Region(0, 0, 6, 8);
  return b.PackedRows(PatternRows(6, 8, 1), false).EndPic().bytes();
}

Bytes Direct(uint32_t opcode, int cmpCount, int cmpSize) {
  const int width = 10, height = 5;
  PictureBuilder b;
  b.Preamble()
      .HeaderV2(0, 0, height, width)
      .ClipRect(0, 0, height, width)
      .DirectRecord(opcode, DirectMap(height, width, cmpCount, cmpSize));
  if (opcode == 0x9B) b.Region(0, 0, height, width);
  if (cmpSize == 5) return b.PackedRows(PatternRows(height, 2 * width, 5), false, 2).EndPic().bytes();
  return b.PackedRows(PatternRows(height, cmpCount * width, 7), false).EndPic().bytes();
}

}  // namespace

Bytes MaskedBitMapDrawing() {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 20, 30).ClipRect(0, 0, 20, 30);
  PixMap pm = IndexedMap(0, 6, 8, 8, 4);
  pm.dstTop = 4;
  pm.dstLeft = 4;
  pm.dstBottom = 10;
  pm.dstRight = 12;
  b.PixMapRecord(0x99, pm).Region(4, 4, 10, 12, {{4, 4, 12}, {7, 8, 12}, {10, 4, 8}});
  return b.PackedRows(PatternRows(6, 8, 1), false).EndPic().bytes();
}

Bytes OtherWritersBitMapDrawing() {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 10, 240).ClipRect(0, 0, 10, 240);
  b.PixMapRecord(0x98, IndexedMap(0, 4, 220, 8, 16)).PackedRows(PatternRows(4, 220, 3), true);
  return b.Align().Op(0x20).U16(0).U16(0).U16(9).U16(239).EndPic().bytes();
}

Bytes BitMapWiderThanAnImage() {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 1, 40000);
  PixMap pm;
  pm.rowBytes = 5000;
  pm.bottom = 1;
  pm.right = 40000;
  pm.pixelSize = 1;
  pm.cmpSize = 1;
  pm.palette = {0xFFFFFF, 0x000000};
  return b.PixMapRecord(0x98, pm).PackedRows({Bytes(5000, 0x0F)}, true).EndPic().bytes();
}

namespace {

// A bit map filling the frame with a line drawn over it: a drawing, found
// only by reading the picture through.
Bytes CaptionOverBitMap() {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 6, 8).ClipRect(0, 0, 6, 8).PixMapRecord(0x98, IndexedMap(0, 6, 8, 8, 4));
  b.PackedRows(PatternRows(6, 8, 1), false);
  b.Op(0x20).U16(1).U16(1).U16(5).U16(7);  // Line
  return b.EndPic().bytes();
}

Bytes Bands() {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 12, 8).ClipRect(0, 0, 12, 8);
  for (int band = 0; band < 3; ++band)
    b.PixMapRecord(0x98, IndexedMap(4 * band, 4 * band + 4, 8, 8, 4)).PackedRows(PatternRows(4, 8, band + 2), false);
  return b.EndPic().bytes();
}

Bytes TwoPages() {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 6, 8).ClipRect(0, 0, 6, 8);
  for (int page = 0; page < 2; ++page)
    b.PixMapRecord(0x98, IndexedMap(0, 6, 8, 8, 4)).PackedRows(PatternRows(6, 8, page + 3), false);
  return b.EndPic().bytes();
}

Bytes Plain4Bit(uint32_t opcode) {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 4, 8).ClipRect(0, 0, 4, 8).PixMapRecord(opcode, IndexedMap(0, 4, 8, 4, 16));
  if (opcode == 0x91) b.Region(0, 0, 4, 8);
  return b.PlainRows(PatternRows(4, 4, 9)).EndPic().bytes();
}

Bytes BitMapV1(uint32_t opcode) {
  PictureBuilder b;
  b.Preamble().HeaderV1(0, 0, 8, 16).BitMapRecord(opcode, 2, 0, 0, 8, 16);
  if (opcode == 0x98)
    b.PackedRows(PatternRows(8, 2, 3), false);
  else
    b.PlainRows(PatternRows(8, 2, 3));
  return b.EndPic().bytes();
}

Bytes Wide8() {
  const int width = 300;
  PictureBuilder b;
  b.Preamble().HeaderV2Extended(0, 0, 3, width, 150u << 16, 72u << 16, 0, 0, 3, width);
  return b.PixMapRecord(0x98, IndexedMap(0, 3, width, 8, 256))
      .PackedRows(PatternRows(3, width, 11), true)
      .EndPic()
      .bytes();
}

Bytes QuickTimeFirst() {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 10, 10).Op(0x8200).U32(4).U32(0).EndPic();
  return b.bytes();
}

// A pixel pattern and a QuickTime image before the bit map that readers
// without QuickTime draw.
Bytes PatternAndQuickTimeThenBitMap() {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 6, 8);
  b.Op(0x13).PixPatFull(Bytes(8, 0), IndexedMap(0, 8, 8, 8, 3), PatternRows(8, 8, 2));
  b.Op(0x8200).U32(4).U32(0);
  return b.PixMapRecord(0x98, IndexedMap(0, 6, 8, 8, 4)).PackedRows(PatternRows(6, 8, 1), false).EndPic().bytes();
}

// A QuickTime image of uncompressed 24-bit pixels, 5 x 3, which the kernel
// decodes itself.
QuickTimeFields RawImage() {
  QuickTimeFields fields;
  fields.codec = 0x72617720;  // 'raw '
  fields.width = 5;
  fields.height = 3;
  fields.data = PatternRows(1, 45, 4)[0];
  return fields;
}

Bytes QuickTimeRaw() { return QuickTimePicture(RawImage()); }

// QuickTimeRaw's image in a frame twice its size, with a line over it: a
// drawing.
Bytes QuickTimeInADrawing() {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 6, 10);
  AppendCompressedQuickTime(b, RawImage());
  b.Op(0x20).Point(0, 0).Point(5, 9);
  return b.EndPic().bytes();
}

void Polygon(PictureBuilder& b, uint32_t opcode, std::initializer_list<std::pair<int, int>> points) {
  b.Op(opcode).U16(static_cast<uint32_t>(10 + 4 * points.size())).Rect(0, 0, 100, 100);
  for (const auto& [v, h] : points) b.Point(v, h);
}

}  // namespace

Bytes DrawingPicture(int version) {
  PictureBuilder b;
  b.Preamble().Header(version, 0, 0, 200, 300);
  b.ClipRect(0, 0, 200, 300);
  b.Op(0x07).U16(2).U16(2);                                                 // PnSize
  b.Op(0x1A).U16(0x1234).U16(0x5678).U16(0x9ABC);                           // RGBFgCol
  b.Op(0x1B).U16(0xFFFF).U16(0x8000).U16(0);                                // RGBBkCol
  b.Op(0x0E).U32(205);                                                      // FgColor: red
  b.Op(0x0F).U32(30);                                                       // BkColor: white
  b.Op(0x0D).U16(12);                                                       // TxSize
  b.Op(0x20).Point(10, 10).Point(50, 80);                                   // Line
  b.Op(0x21).Point(60, 90);                                                 // LineFrom
  b.Op(0x22).Point(5, 5).U8(3).U8(0xFF);                                    // ShortLine
  b.Op(0x23).U8(4).U8(4);                                                   // ShortLineFrom
  b.Op(0x30).Rect(10, 10, 40, 60);                                          // frameRect
  b.Op(0x31).Rect(20, 20, 50, 70);                                          // paintRect
  b.Op(0x34).Rect(30, 30, 60, 80);                                          // fillRect
  b.Op(0x32).Rect(1, 1, 2, 2);                                              // eraseRect
  b.Op(0x38);                                                               // frameSameRect
  b.Op(0x0B).U16(8).U16(8);                                                 // OvSize
  b.Op(0x40).Rect(70, 10, 90, 60);                                          // frameRRect
  b.Op(0x48);                                                               // frameSameRRect
  b.Op(0x50).Rect(0, 0, 50, 100);                                           // frameOval
  b.Op(0x59);                                                               // paintSameOval
  b.Op(0x60).Rect(0, 0, 50, 100).U16(0).U16(90);                            // frameArc
  b.Op(0x69).U16(45).U16(180);                                              // paintSameArc
  Polygon(b, 0x70, {{10, 10}, {10, 90}, {90, 50}});                         // framePoly
  Polygon(b, 0x71, {{20, 20}, {80, 20}});                                   // a two-point polygon is a line
  Polygon(b, 0x74, {{5, 5}, {5, 50}, {50, 50}, {50, 5}});                   // fillPoly
  b.Op(0x28).Point(100, 10).U8(2).Raw({'H', 'i'});                          // LongText
  b.Op(0x29).U8(30).U8(3).Raw({'a', 'b', 'c'});                             // DHText
  b.Op(0x2A).U8(12).U8(1).Raw({'d'});                                       // DVText
  b.Op(0x2B).U8(5).U8(6).U8(2).Raw({'e', 'f'});                             // DHDVText
  b.Op(0xA0).U16(100);                                                      // ShortComment
  b.Op(0xA1).U16(100).U16(4).U32(0);                                        // LongComment
  b.Op(0x0C).Point(0, 0);                                                   // Origin
  b.Op(0x09).Raw({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});         // PnPat
  b.Op(0x02).Raw({0x88, 0, 0x22, 0, 0x88, 0, 0x22, 0});                     // BkPat
  b.Op(0x03).U16(22).Op(0x04).U8(3);                                        // TxFont, TxFace
  b.Op(0x2C).U16(8).U16(300).U8(5).Raw({'T', 'i', 'm', 'e', 's'}).Align();  // FontName
  b.Op(0x28).Point(150, 10).U8(1).Raw({'T'});                               // LongText in it
  b.Op(0x33).Rect(10, 10, 40, 60);                                          // invertRect
  // paintRgn and frameRgn of an L with scan lines.
  for (uint32_t opcode : {0x81u, 0x80u}) {
    b.Op(opcode).U16(10 + 2 * 13).Rect(0, 0, 40, 60);
    b.U16(0).U16(0).U16(60).U16(0x7FFF).U16(20).U16(20).U16(60).U16(0x7FFF).U16(40).U16(0).U16(20).U16(0x7FFF);
    b.U16(0x7FFF);
  }
  if (version == 2) {
    b.Op(0x14).U16(2).Raw({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}).U16(0xFFFF).U16(0x8000).U16(0);
    b.Op(0x3C);  // fillSameRect in the dither pattern's colour
  }
  return b.EndPic().bytes();
}

std::vector<NamedPicture> RecordKindPictures() {
  return {
      {"v1_bitmap", BitMapV1(0x90), true},
      {"v1_packed_bitmap", BitMapV1(0x98), true},
      {"v2_packbits_8bit_palette", Indexed8(0x98, false), true},
      {"v2_packbits_rgn", Indexed8(0x99, true), true},
      {"v2_bitsrect_4bit_plain", Plain4Bit(0x90), true},
      {"v2_bitsrgn_4bit_plain", Plain4Bit(0x91), true},
      {"v2_direct16", Direct(0x9A, 3, 5), true},
      {"v2_direct24", Direct(0x9A, 3, 8), true},
      {"v2_direct32", Direct(0x9A, 4, 8), true},
      {"v2_directrgn24", Direct(0x9B, 3, 8), true},
      {"v2_three_bands", Bands(), true},
      {"v2_two_pages", TwoPages(), true},
      {"v2_wide_extended_header", Wide8(), true},
      {"v2_quicktime", QuickTimeFirst(), false},
      {"v2_quicktime_raw", QuickTimeRaw(), true},
      {"v2_pattern_quicktime_bitmap", PatternAndQuickTimeThenBitMap(), true},
      {"v2_quicktime_in_drawing", QuickTimeInADrawing(), false, true},
      {"v2_masked_bit_map_drawing", MaskedBitMapDrawing(), false, true},
      {"v2_caption_over_bit_map", CaptionOverBitMap(), false, true},
      {"v1_drawing", DrawingPicture(1), false},
      {"v2_drawing", DrawingPicture(2), false},
  };
}

namespace {

// A version-2 picture of 10 x 10 up to its first opcode, which stands at
// byte 552 (the preamble, picSize, picFrame, the version and HeaderOp).
PictureBuilder HeaderOfTenByTen() {
  PictureBuilder b;
  b.Preamble().HeaderV2(0, 0, 10, 10);
  return b;
}

// An 8-bit PackBitsRect of 10 x `height` pixels with a grey palette of
// `colours` entries.
PictureBuilder::PixMap EightBitRecord(int height, int colours) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = 10;
  pm.bottom = height;
  pm.right = 10;
  for (int i = 0; i < colours; ++i) pm.palette.push_back(static_cast<uint32_t>(i * 0x010101));
  return pm;
}

}  // namespace

std::vector<FailingPicture> FailingPictures() {
  std::vector<FailingPicture> pictures;
  const auto add = [&](std::string name, const Bytes& bytes, FailingCall call, int32_t code, std::string message,
                       std::string pictWords = "") {
    pictures.push_back({std::move(name), bytes, call, code, std::move(message), std::move(pictWords)});
  };

  add("NoVersionMark", Bytes(600, 'A'), FailingCall::kInfo, ERROR_FILE_READ,
      "no version mark at byte 522 (0x11 0x01 for version 1, or 0x0011 0x02FF and HeaderOp for version 2)",
      "the file does not begin with a picture header (no version mark at byte 522, nor at byte 10 of a picture "
      "without its 512-byte preamble)");
  add("HeaderAndNothingElse", HeaderOfTenByTen().bytes(), FailingCall::kInfo, ERROR_FILE_READ,
      "the picture ends at byte 552 without its end opcode (OpEndPic, 0x00FF)");
  {
    // A Line with 2 of its 8 bytes: the scan passes the rest by seeking.
    PictureBuilder b = HeaderOfTenByTen();
    b.Op(0x20).U16(1);
    add("CutInsideALine", b.bytes(), FailingCall::kInfo, ERROR_FILE_READ,
        "the picture ends inside opcode 0x0020 (Line) at byte 552");
  }
  {
    // PnSize, then a LongComment of 3 bytes and its pad, then half of a
    // paintRect's rectangle: the place counts the records before it.
    PictureBuilder b = HeaderOfTenByTen();
    b.Op(0x07).Point(2, 2).Op(0xA1).U16(100).U16(3).Raw({1, 2, 3}).Op(0x31).Point(0, 0);
    for (const FailingCall call : {FailingCall::kInfo, FailingCall::kVectorLoad}) {
      add(call == FailingCall::kInfo ? "CutInsideARectAfterOthers" : "DrawingCutInsideARectAfterOthers", b.bytes(),
          call, ERROR_FILE_READ, "the picture ends inside opcode 0x0031 (paintRect) at byte 568");
    }
  }
  {
    PictureBuilder b = HeaderOfTenByTen();
    b.Op(0x0C00).Zeros(24).EndPic();
    add("SecondHeaderOp", b.bytes(), FailingCall::kInfo, ERROR_INVALID_REQUEST,
        "a second picture header (HeaderOp) at byte 552");
  }
  {
    PictureBuilder::PixMap pm = EightBitRecord(2, 2);
    pm.pixelSize = 7;
    pm.cmpSize = 7;
    PictureBuilder b = HeaderOfTenByTen();
    b.PixMapRecord(0x98, pm).PlainRows({Bytes(10, 0), Bytes(10, 1)}).EndPic();
    add("SevenBitsPerPixel", b.bytes(), FailingCall::kVectorLoad, ERROR_INVALID_REQUEST,
        "a bit map of 7 bits per pixel (opcode 0x0098 (PackBitsRect) at byte 552)");
  }
  {
    // Two rows of the hundred that the bounds promise, ten of which the
    // frame shows.
    PictureBuilder b = HeaderOfTenByTen();
    b.PixMapRecord(0x98, EightBitRecord(100, 2)).PackedRows({Bytes(10, 0), Bytes(10, 1)}, false).EndPic();
    add("RowsBeyondTheFile", b.bytes(), FailingCall::kRasterLoad, ERROR_FILE_READ,
        "10 rows of the bit map cannot fit in the rest of the file (opcode 0x0098 (PackBitsRect) at byte 552)");
  }
  {
    PictureBuilder b = HeaderOfTenByTen();
    b.PixMapRecord(0x98, EightBitRecord(10, 256));
    Bytes cut = b.bytes();
    cut.resize(cut.size() - 1000);  // inside the 2048 bytes of the colour table
    add("CutInTheColourTable", cut, FailingCall::kRasterLoad, ERROR_FILE_READ,
        "the picture ends inside opcode 0x0098 (PackBitsRect) at byte 552");
  }
  {
    QuickTimeFields fields;
    fields.codec = 0x706E6720;  // 'png '
    fields.width = fields.height = 10;
    fields.data = Bytes(40, 0);
    fields.dataSizeField = 1000;  // more than the opcode holds behind the description
    add("QuickTimeDescriptionBeyondItsData", QuickTimePicture(fields), FailingCall::kInfo, ERROR_INVALID_REQUEST,
        "a QuickTime image whose description does not fit its data (opcode 0x8200 (CompressedQuickTime) at byte "
        "552)");
  }
  return pictures;
}

}  // namespace pict_test
