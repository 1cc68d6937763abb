// The image data of a PNG, deflated in bands of rows on several threads.
//
// A PNG holds one zlib stream of filtered rows. Each band of rows is deflated
// on its own: with zlib it is primed with the last 32 KiB of the stream before
// it as its window and ends with a full flush; with libdeflate (which cannot be
// primed) it is deflated alone, and its final-block flag is cleared and an
// empty stored block brings it to a byte boundary. Joined in order, the bands
// are one stream; their Adler-32 checksums are combined and every band becomes
// one IDAT chunk as soon as those before it are written. Rows come one at a
// time and the memory held is that of the bands in flight, never the image.
#ifndef PICT_IMAGE_IO_PNG_BANDS_H
#define PICT_IMAGE_IO_PNG_BANDS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pict_cli {

// How each row is filtered before it is deflated: one filter for every row,
// or per row the filter whose bytes, read as signed, have the smallest sum of
// magnitudes.
enum class PngFilterRule { kNone, kSub, kUp, kAverage, kPaeth, kMinimumSum };

enum class DeflateEngine { kZlib, kLibdeflate };

// How the bands of one kind are filtered and deflated.
struct DeflateMethod {
  DeflateEngine engine = DeflateEngine::kZlib;
  int level = 6;         // zlib 1 to 9, libdeflate 1 to 12
  int zlibStrategy = 0;  // Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE, ...
  PngFilterRule filterRule = PngFilterRule::kMinimumSum;
};

// Bands whose rows mostly repeat the row above (drawings, charts, screen
// shots) deflate best by long matches; the others (photographs, with noise in
// every byte) by runs and literals after the filter that flattens them most.
// The producer tells them apart by the bytes equal to the byte above.
struct PngCompression {
  DeflateMethod flat;
  DeflateMethod photographic;
};

// The methods of --png-level 1 (fastest) to 9 (smallest); 0 is the default.
constexpr int kDefaultPngLevel = 6;
PngCompression PngCompressionOfLevel(int level);

// Scratch for FilterRow under kMinimumSum: the four candidates not kept.
size_t FilterScratchBytes(size_t rowBytes);

// One row filtered into `out`: the filter type byte, then `rowBytes` bytes.
// `above` is the row before (nullptr for the first row of the image);
// `pixelBytes` is the distance of the byte to the left (1 below 8 bits).
void FilterRow(PngFilterRule rule, const uint8_t* row, const uint8_t* above, size_t rowBytes, size_t pixelBytes,
               uint8_t* out, uint8_t* scratch);

// Where the file's bytes go; false when they were not written.
using ByteSink = std::function<bool(const uint8_t* data, size_t size)>;

// One chunk: length, type, data, CRC.
bool WritePngChunk(const ByteSink& sink, const char* type, const uint8_t* data, size_t size);

constexpr size_t kDefaultBandBytes = 256 * 1024;

struct PngBandSettings {
  size_t rowBytes = 0;  // unfiltered
  int32_t rows = 0;
  size_t pixelBytes = 1;
  int threads = 1;                       // 1: every band is deflated on the caller's thread
  size_t bandBytes = kDefaultBandBytes;  // unfiltered bytes of a band; at least one row
  PngCompression compression;
};

constexpr const char* kPngWriteFailed = "write failed";

// Writes the IDAT chunks of one image. Rows must all be given, then Finish.
class PngBandWriter {
 public:
  PngBandWriter(const PngBandSettings& settings, ByteSink sink);
  PngBandWriter(const PngBandWriter&) = delete;
  PngBandWriter& operator=(const PngBandWriter&) = delete;
  // Stops the threads; what was not written stays unwritten.
  ~PngBandWriter();

  // One unfiltered row; false once anything failed (see error()).
  bool WriteRow(const uint8_t* row);
  // Waits for the bands in flight and writes them; false with error() set
  // when a band could not be deflated or written, or rows are missing.
  bool Finish();
  // Why it failed; empty while it has not. A write error of the sink reads
  // kPngWriteFailed.
  std::string error() const;
  // The threads that deflate bands (0 when the caller's thread does).
  int threadsStarted() const;

 private:
  bool TakeRow(const uint8_t* row);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pict_cli

#endif
