// What the vector reading tests share: pictures opened as in-memory kernel
// files, and a vector binding whose functions are recording fakes, so that a
// test sees every call the library would receive and every object it would
// keep.
#ifndef PICT_TESTS_VECTOR_READ_HELPERS_H
#define PICT_TESTS_VECTOR_READ_HELPERS_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "format/status.h"
#include "kernel_io/vector_binding.h"
#include "pict_vector_read/vector_reader.h"
#include "support/picture_builder.h"
#include "support/test_host.h"

namespace pict_test {

// A picture with the preamble and the header of the given version.
PictureBuilder VectorPicture(int version = 2);

// An object as the fake library received it: the record's bytes, and deep
// copies of what its pointers referred to.
struct RecordedObject {
  int32_t type = 0;
  Bytes record;
  std::vector<VectorPoint> points;    // polygon, path
  std::vector<uint8_t> segmentTypes;  // path
  std::string text;                   // text object
  // The pixels of a line's or rectangle's pen and of a rectangle's brush,
  // when they carry a pixel pattern.
  std::vector<COLORREF> penPixels, brushPixels;

  template <typename Record>
  Record As() const {
    Record out{};
    std::memcpy(&out, record.data(), std::min(record.size(), sizeof out));
    return out;
  }
};

// The fake library's state: the log of calls and the objects added. The
// fakes act on the recorder made last (one at a time).
class Recorder {
 public:
  Recorder();
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // The binding whose functions are the fakes.
  pict::VectorBinding Binding() const;

  std::vector<std::string> log;
  std::vector<RecordedObject> objects;
  std::vector<VectorLayerDesc> layers;

  // The nth call (1 the first) of AddLayer, SetActiveLayer or AddObject
  // returns `failureCode` instead of SUCCESS; 0 never.
  int failAddLayer = 0;
  int failSetActiveLayer = 0;
  int failAddObject = 0;
  int32_t failureCode = -421;
  int addLayerCalls = 0;
  int setActiveLayerCalls = 0;
  int addObjectCalls = 0;
};

// Runs the reader over a picture with the recorder's binding; the reader
// owns its drawing unless `drawing` is given. ReleaseVectorReader runs at the
// end, whatever the result.
pict::Status ReadWithRecorder(const Bytes& picture, Recorder& recorder, VectorHandle* drawing = nullptr);

// The log lines of the calls that add or make objects, for golden logs.
std::string Joined(const std::vector<std::string>& lines);

// A drawing point's x and y, for comparing with what a picture gives.
struct Point2 {
  double x;
  double y;
  bool operator==(const Point2&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Point2& p) { return out << "(" << p.x << ", " << p.y << ")"; }

inline Point2 XY(const VectorPoint& p) { return {p.x, p.y}; }

}  // namespace pict_test

#endif
