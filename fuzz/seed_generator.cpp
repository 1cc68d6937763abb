// Writes the built seeds of every fuzz target into <folder>/<target>/: the
// pictures of every record kind (tests/support/hostile_pictures) behind the
// control bytes of each target, packed rows, raster saves of every depth and
// drawing programs of every object type.
//
//   fuzz_seed_generator fuzz/seeds
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/hostile_pictures.h"
#include "support/resource_fork_builder.h"

using pict_test::Bytes;

namespace {

std::filesystem::path gRoot;

void Write(const std::string& target, const std::string& name, const Bytes& control, const Bytes& payload) {
  const std::filesystem::path folder = gRoot / target;
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / ("built_" + name), std::ios::binary);
  out.write(reinterpret_cast<const char*>(control.data()), static_cast<std::streamsize>(control.size()));
  out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
}

void PictureSeeds() {
  for (const auto& picture : pict_test::RecordKindPictures()) {
    // fuzz_info: raster mode, and vector mode for the drawings.
    Write("info", picture.name, Bytes(9, 0), picture.bytes);
    if (!picture.raster) Write("info", picture.name + "_vector", {0, 0, 1, 0, 0, 0, 0, 0, 0}, picture.bytes);
    // fuzz_load: a plain load with a host bitmap of 8 bits, a partial load
    // through a tiny read buffer, and the raster load alone; drawings are
    // rendered at 15 by 15 and loaded as vectors.
    Bytes plain(14, 0);
    plain[6] = 0x55;
    plain[7] = 2;
    Write("load", picture.name, plain, picture.bytes);
    if (picture.raster) {
      Bytes partial = plain;
      partial[2] = 2;
      partial[3] = 7;
      partial[4] = 2;
      partial[5] = 3;
      Write("load", picture.name + "_partial", partial, picture.bytes);
      Bytes alone = plain;
      alone[2] = 8;
      Write("load", picture.name + "_raster_only", alone, picture.bytes);
    } else {
      Bytes vector = plain;
      vector[2] = 1;
      Write("load", picture.name + "_vector", vector, picture.bytes);
    }
    Write("opcode_stream", picture.name, Bytes(2, 0), picture.bytes);
  }
}

void PackBitsSeeds() {
  const std::vector<std::pair<int, int>> shapes = {{8, 1}, {40, 1}, {300, 1}, {20, 2}, {300, 2}};
  for (const auto& [rowBytes, itemSize] : shapes) {
    Bytes row(static_cast<size_t>(rowBytes));
    for (int i = 0; i < rowBytes; ++i) row[static_cast<size_t>(i)] = static_cast<uint8_t>(i < rowBytes / 2 ? 7 : i);
    const Bytes control = {static_cast<uint8_t>(rowBytes >> 8), static_cast<uint8_t>(rowBytes),
                           static_cast<uint8_t>(itemSize == 2 ? 1 : 0)};
    Write("packbits", std::to_string(rowBytes) + "_" + std::to_string(itemSize * 8), control,
          pict_test::PackBitsReference(row, itemSize));
  }
}

void SaveRasterSeeds() {
  Bytes pixels(96);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i < 40 ? 0xAA : i * 5);
  const int depthIndex[] = {0, 1, 2, 3, 4};
  const char* names[] = {"1bit", "4bit", "8bit", "16bit", "24bit"};
  for (int k = 0; k < 5; ++k) {
    Write("save_raster", names[k], {0, 0, static_cast<uint8_t>(depthIndex[k]), 0, 37, 6, 0, 0, 0, 0}, pixels);
    // Wide rows take two-byte counts; rows stored bottom line first.
    Write("save_raster", std::string(names[k]) + "_wide_bottom_first",
          {0, 0, static_cast<uint8_t>(depthIndex[k]), 0x01, 0x2C, 3, 1, 0, 0, 0}, pixels);
  }
  Write("save_raster", "8bit_small_palette", {0, 0, 2, 0, 9, 4, 8, 0, 3, 0}, pixels);
  Write("save_raster", "32bit_refused", {0, 0, 5, 0, 9, 4, 0, 0, 0, 0}, pixels);
}

// The drawing program of fuzz_save_vector.
class ProgramWriter {
 public:
  ProgramWriter& Type(uint8_t index) { return Byte(index); }
  ProgramWriter& Byte(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  ProgramWriter& Number(int v) { return Byte(0).Byte(static_cast<uint8_t>(v >> 8)).Byte(static_cast<uint8_t>(v)); }
  ProgramWriter& Point(int x, int y) { return Number(x).Number(y); }
  ProgramWriter& Pen(uint8_t style = 0, int width = 1) {
    return Byte(style)
        .Byte(static_cast<uint8_t>(width >> 8))
        .Byte(static_cast<uint8_t>(width))
        .Byte(0x99)
        .Byte(0x66)
        .Byte(0x33);
  }
  ProgramWriter& Brush(uint8_t style = 0) { return Byte(style).Byte(0xFF).Byte(0).Byte(0); }
  Bytes bytes;
};

void SaveVectorSeeds() {
  const Bytes control(4, 0);
  ProgramWriter all;
  all.Type(0).Point(5, 5).Pen();                                                        // point
  all.Type(1).Point(0, 0).Point(100, 50).Pen(0, 0);                                     // line
  all.Type(2).Point(10, 10).Point(110, 60).Pen().Brush();                               // rectangle
  all.Type(2).Point(10, 10).Point(110, 60).Pen(0xC0).Brush(0x80);                       // null pen, hollow brush
  all.Type(3).Byte(4).Point(0, 0).Point(10, 0).Point(10, 10).Point(0, 10).Pen();        // polyline
  all.Type(4).Byte(4).Point(0, 0).Point(10, 0).Point(30, 0).Point(100, 0).Pen();        // Bezier
  all.Type(5).Byte(3).Point(10, 10).Point(10, 90).Point(90, 50).Pen().Brush();          // polygon
  all.Type(6).Point(50, 50).Pen().Brush().Number(40).Number(20);                        // ellipse
  all.Type(7).Point(50, 50).Pen().Brush().Number(30).Number(30);                        // circle
  all.Type(8).Point(50, 50).Pen().Number(25).Number(0).Number(90);                      // arc
  all.Type(9).Point(50, 50).Pen().Brush().Number(30).Number(20).Number(0).Number(120);  // closed arc
  all.Type(10).Point(50, 50).Pen().Brush().Number(30).Number(20).Number(30).Number(60);
  all.Type(11).Byte(5).Point(0, 0).Point(10, 0).Point(20, 10).Point(30, 0).Point(40, 0);  // path
  for (uint8_t s : {6, 2, 4, 4, 4}) all.Byte(s);
  all.Pen().Brush();
  all.Type(12).Point(10, 20).Byte(2).Byte('H').Byte('i').Byte(0x20).Number(12).Pen().Brush();         // text
  all.Type(13).Byte(4).Point(0, 0).Point(20, 30).Point(40, 0).Point(60, 30).Pen().Brush().Number(0);  // spline
  all.Type(14).Byte(3).Point(0, 0).Point(20, 30).Point(40, 0).Pen().Brush().Number(0);
  all.Byte(0xFE).Type(1).Point(0, 0).Point(-40, -50).Pen(0, 3);  // a second layer
  Write("save_vector", "every_type", control, all.bytes);

  ProgramWriter empty;
  Write("save_vector", "empty", control, empty.bytes);
  ProgramWriter text;
  text.Type(12).Point(0, 0).Byte(0xF0).Byte('A').Byte(0).Number(9).Pen().Brush();  // a 300-byte text
  Write("save_vector", "long_text", control, text.bytes);
  ProgramWriter polygon;
  polygon.Type(5)
      .Byte(0xFB)
      .Byte(0)
      .Point(0, 0)
      .Point(1, 5)
      .Point(2, 0)
      .Point(3, 5)
      .Point(4, 0)
      .Point(5, 5)
      .Point(6, 0)
      .Point(7, 5)
      .Pen()
      .Brush();  // 8000 points
  Write("save_vector", "large_polygon", control, polygon.bytes);
}

// Forks of two pictures (one named) beside other types, in every layout.
void ContainerSeeds() {
  const auto pictures = pict_test::RecordKindPictures();
  const std::string name = "Clip Art";
  pict_test::ResourceForkBuilder builder;
  builder.Add("ICON", 128, Bytes(128, 0xAA)).AddNamed("STR ", 200, {2, 'h', 'i'}, "note");
  for (size_t i = 0; i < pictures.size() && i < 3; ++i) {
    // The resources hold pictures without their preamble.
    const Bytes& bytes = pictures[i].bytes;
    const Bytes headerless(bytes.begin() + std::min<size_t>(512, bytes.size()), bytes.end());
    if (i == 1)
      builder.AddNamed("PICT", static_cast<int16_t>(128 + i), headerless, name);
    else
      builder.Add("PICT", static_cast<int16_t>(128 + i), headerless);
  }
  const Bytes fork = builder.Build().bytes;
  Write("containers", "fork", {}, fork);
  Write("containers", "empty_fork", {}, pict_test::ResourceForkBuilder().Build().bytes);
  Write("containers", "appledouble", {}, pict_test::AppleDoubleFile(fork));
  Write("containers", "applesingle", {}, pict_test::AppleSingleFile(pictures[0].bytes, fork));
  for (int version = 1; version <= 3; ++version)
    Write("containers", "macbinary" + std::to_string(version), {},
          pict_test::MacBinaryFile(version, "Pictures", "rsrc", "RSED", pictures[0].bytes, fork));
  Write("containers", "plain_picture", {}, pictures[0].bytes);
}

// QuickTime image files (a raw image: an 86-byte description and its
// pixels) and MacPaint files (runs and literals, with a header of
// patterns and with one of zeros).
void ForeignSeeds() {
  Bytes description = {0, 0, 0, 86, 'r', 'a', 'w', ' '};
  description.resize(86, 0);
  description[33] = 4, description[35] = 2, description[83] = 24, description[84] = 0xFF, description[85] = 0xFF;
  Bytes qtif = {0, 0, 0, 94, 'i', 'd', 's', 'c'};
  qtif.insert(qtif.end(), description.begin(), description.end());
  qtif.insert(qtif.end(), {0, 0, 0, 32, 'i', 'd', 'a', 't'});
  for (int i = 0; i < 24; ++i) qtif.push_back(static_cast<uint8_t>(i * 10));
  Write("foreign", "qtif_raw", {}, qtif);
  for (bool patterns : {true, false}) {
    Bytes paint(512, 0);
    if (patterns) {
      paint[3] = 2;
      for (int i = 4; i < 308; ++i) paint[i] = static_cast<uint8_t>(i);
    }
    for (int row = 0; row < 720; ++row) {
      if (row % 2) {
        paint.insert(paint.end(), {0xB9, 0xAA});  // a run of 72
      } else {
        paint.push_back(71);  // a literal of 72
        for (int i = 0; i < 72; ++i) paint.push_back(static_cast<uint8_t>(row + i));
      }
    }
    Write("foreign", patterns ? "macpaint" : "macpaint_zero_header", {}, paint);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SEED_FOLDER\n", argv[0]);
    return 2;
  }
  gRoot = argv[1];
  PictureSeeds();
  PackBitsSeeds();
  SaveRasterSeeds();
  SaveVectorSeeds();
  ContainerSeeds();
  ForeignSeeds();
  return 0;
}
