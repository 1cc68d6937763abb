// A set of small pictures that together hold every kind of record that the
// filter reads: bit maps of version 1 and 2, packed and plain pixel maps with
// and without a colour table or region, direct pixels of 16, 24 and 32 bits,
// bands, two pages, and drawings of every shape and text opcode. The fault
// sweeps run over them and the fuzz targets start from them.
#ifndef PICT_TESTS_SUPPORT_HOSTILE_PICTURES_H
#define PICT_TESTS_SUPPORT_HOSTILE_PICTURES_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/picture_builder.h"

namespace pict_test {

struct NamedPicture {
  std::string name;
  Bytes bytes;
  bool raster;  // holds a bit map that the raster side loads
  // A drawing of bit maps: described at its frame's size, not a drawing's
  // 400 x 400.
  bool drawsBitMaps = false;
};

std::vector<NamedPicture> RecordKindPictures();

// Test parameters print as their name.
inline void PrintTo(const NamedPicture& picture, std::ostream* out) { *out << picture.name; }

// A drawing of every shape and text opcode, with the attribute opcodes
// before them; version 1 (one-byte opcodes) or 2.
Bytes DrawingPicture(int version);

// An 8-bit bit map inside its frame, drawn through an L-shaped mask region:
// a drawing whose region becomes the image's clip.
Bytes MaskedBitMapDrawing();

// An 8-bit bit map of 220 bytes a row packed with two-byte counts (as other
// writers store them), inside a larger frame with a line after it: a
// drawing whose rows need the choice of their layout.
Bytes OtherWritersBitMapDrawing();

// A one-row 1-bit bit map 40000 pixels wide, packed: a raster picture that
// no image object of a drawing can hold (32767 pixels at most).
Bytes BitMapWiderThanAnImage();

// Pictures that fail, each with the call that fails on it, the code and the
// words that the filter gives (fltLastMessage): its records cut short,
// refused and broken where real files break. The filter's tests call the
// plug-in on them; pict's tests run the command that makes the same call.
enum class FailingCall { kInfo, kRasterLoad, kVectorLoad };

struct FailingPicture {
  std::string name;
  Bytes bytes;
  FailingCall call;
  int32_t code;
  std::string message;
  // What pict says in place of the filter's words, when it knows better
  // (its own header check); empty when it prints the filter's.
  std::string pictWords;
};

std::vector<FailingPicture> FailingPictures();

inline void PrintTo(const FailingPicture& picture, std::ostream* out) { *out << picture.name; }

}  // namespace pict_test

#endif
