// The fault sweep: one operation of the filter (information, load or save,
// through the real plug-in) run once cleanly and then again with each of its
// allocations failing in turn, each of its reads made short in turn and each
// of its writes made short in turn. Every run must end with SUCCESS or a
// failure code, leave no kernel block live, no file open and no allocation
// of the vector library behind, and never crash.
#ifndef PICT_TESTS_HOSTILE_HOSTILE_HELPERS_H
#define PICT_TESTS_HOSTILE_HOSTILE_HELPERS_H

#include <cstdint>
#include <functional>
#include <string>

#include "abi/pict_filter.h"
#include "platform/vector/qxveclib.h"
#include "support/picture_builder.h"
#include "support/test_host.h"

namespace hostile {

using pict_test::MemoryPicture;

using pict_test::Bytes;

// What one run of an operation gave.
struct Outcome {
  int32_t result = 0;
  int64_t lines = 0;                                // lines delivered by a load
  int32_t width = 0, height = 0, bitsPerPixel = 0;  // what an information call reported
};

// An operation calls `arm` right before the one call under test, so that
// the faults reach that call and not the host's preparations.
using Arm = std::function<void()>;
using Operation = std::function<Outcome(const Arm& arm)>;

enum class Faults { kAllocations = 1, kReads = 2, kWrites = 4 };
inline int operator|(Faults a, Faults b) { return static_cast<int>(a) | static_cast<int>(b); }

// How many faulted runs the sweeps of this process made, by kind.
struct SweepCounts {
  int64_t allocation = 0;
  int64_t shortRead = 0;
  int64_t shortWrite = 0;
};
SweepCounts& Totals();

// The clean run's outcome and how many allocations, reads and writes it
// made (each of which the sweep then failed once).
struct SweepReport {
  Outcome clean;
  int32_t allocations = 0;
  int32_t reads = 0;
  int32_t writes = 0;
};

// Sweeps `operation` over the fault kinds in `faults` (a mask of Faults).
// `check` sees every faulted run's outcome next to the clean one; the sweep
// itself checks the result code and the accounting.
SweepReport Sweep(const std::string& label, const Operation& operation, int faults,
                  const std::function<void(const Outcome& clean, const Outcome& faulted)>& check = nullptr);

// SUCCESS, a failure code of the filter, or one of the vector library's that
// the filter passes up unchanged.
bool IsAcceptedResult(int32_t result);

// The render size of loads that fall back to the drawing: 7 rows, a height
// that no raster fixture has, so that the line count tells the paths apart.
inline constexpr int32_t kRenderWidth = 9;
inline constexpr int32_t kRenderHeight = 7;

// fltInfo on a handle of the host's (the handle is opened and closed here).
Outcome InfoOf(
    const char* name, int32_t mode, const Arm& arm = [] {});
// fltInfo in raster mode, then fltLoad with that FileInfo into an 8-bit host
// bitmap (raster mode) or into a drawing of the host's (vector mode).
Outcome LoadOf(
    const char* name, int32_t mode, const Arm& arm = [] {});

// fltSave in raster mode of a 300 x 120 image at `bitsPerPixel` from a host of
// the test's.
Outcome SaveRasterImage(
    const std::string& path, int32_t bitsPerPixel, const Arm& arm = [] {});
// fltSave in vector mode of a drawing that holds an object of every type that
// the writer knows, in two layers.
Outcome SaveEveryObjectDrawing(
    const std::string& path, const Arm& arm = [] {});

}  // namespace hostile

#endif
