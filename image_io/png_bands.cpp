#include "image_io/png_bands.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "format/big_endian.h"

namespace pict_cli {
namespace {

// The window of deflate: how far back a match may reach.
constexpr size_t kWindowBytes = 32 * 1024;
constexpr int kFilterTypes = 5;

// The predictor of the Paeth filter: left, above or upper left, whichever is
// nearest to left + above - upper left.
inline int PaethPredictor(int left, int above, int upperLeft) {
  const int toLeft = std::abs(above - upperLeft);
  const int toAbove = std::abs(left - upperLeft);
  const int toUpperLeft = std::abs(left + above - 2 * upperLeft);
  if (toLeft <= toAbove && toLeft <= toUpperLeft) return left;
  return toAbove <= toUpperLeft ? above : upperLeft;
}

// One filter type applied to a row (without its type byte). Without a row
// above, the row above counts as zeros.
void ApplyFilter(int type, const uint8_t* row, const uint8_t* above, size_t count, size_t left, uint8_t* out) {
  const size_t lead = std::min(left, count);
  switch (type) {
    case 0:
      std::memcpy(out, row, count);
      return;
    case 1:
      std::memcpy(out, row, lead);
      for (size_t i = lead; i < count; ++i) out[i] = static_cast<uint8_t>(row[i] - row[i - left]);
      return;
    case 2:
      if (!above) return std::memcpy(out, row, count), void();
      for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(row[i] - above[i]);
      return;
    case 3:
      if (!above) {
        std::memcpy(out, row, lead);
        for (size_t i = lead; i < count; ++i) out[i] = static_cast<uint8_t>(row[i] - (row[i - left] >> 1));
        return;
      }
      for (size_t i = 0; i < lead; ++i) out[i] = static_cast<uint8_t>(row[i] - (above[i] >> 1));
      for (size_t i = lead; i < count; ++i) out[i] = static_cast<uint8_t>(row[i] - ((row[i - left] + above[i]) >> 1));
      return;
    default:
      // Paeth with zeros above predicts the left byte: the Sub filter.
      if (!above) return ApplyFilter(1, row, above, count, left, out);
      for (size_t i = 0; i < lead; ++i) out[i] = static_cast<uint8_t>(row[i] - above[i]);
      for (size_t i = lead; i < count; ++i)
        out[i] = static_cast<uint8_t>(row[i] - PaethPredictor(row[i - left], above[i], above[i - left]));
      return;
  }
}

// The bytes read as signed values: the sum of their magnitudes.
uint32_t MagnitudeSum(const uint8_t* bytes, size_t count) {
  uint32_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += bytes[i] < 128 ? bytes[i] : 256 - bytes[i];
  return sum;
}

struct Piece {
  const uint8_t* data;
  size_t size;
};

// A chunk whose data is the pieces in turn.
bool WriteChunkPieces(const ByteSink& sink, const char* type, std::initializer_list<Piece> pieces) {
  size_t length = 0;
  for (const Piece& piece : pieces) length += piece.size;
  if (length > 0x7fffffffu) return false;
  uint8_t head[8];
  pict::StoreU32Unchecked(head, static_cast<uint32_t>(length));
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0, head + 4, 4);
  if (!sink(head, sizeof head)) return false;
  for (const Piece& piece : pieces) {
    if (piece.size == 0) continue;
    crc = crc32_z(crc, piece.data, piece.size);
    if (!sink(piece.data, piece.size)) return false;
  }
  uint8_t tail[4];
  pict::StoreU32Unchecked(tail, static_cast<uint32_t>(crc));
  return sink(tail, sizeof tail);
}

// The two bytes before the first band: deflate with a 32 KiB window, no
// preset dictionary, and the level's class (which decoders ignore).
void ZlibHeader(int level, uint8_t out[2]) {
  const int levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  out[0] = 0x78;
  int flags = levelClass << 6;
  flags += 31 - (out[0] * 256 + flags) % 31;
  out[1] = static_cast<uint8_t>(flags);
}

// A band: its own rows, and before them the rows that its filtering and its
// window need.
struct Band {
  int32_t topRow = 0;       // the image row of the first raw row
  int32_t contextRows = 0;  // raw rows before the band's own
  int32_t ownRows = 0;
  bool last = false;
  bool flat = false;
  std::vector<uint8_t> raw;
  std::vector<PngFilterRule> rules;  // of each raw row
  // Results.
  std::vector<uint8_t> deflated;
  size_t deflatedSize = 0;
  uint32_t adler = 1;
  size_t filteredBytes = 0;
  bool done = false;
  std::string failure;
};

// What one thread needs to deflate bands: buffers and compressor state kept
// from band to band.
class Deflater {
 public:
  Deflater(const PngBandSettings& settings) : settings_(settings) {}
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater() {
    for (int kind = 0; kind < 2; ++kind) {
      if (deflating_[kind]) deflateEnd(&deflater_[kind]);
      if (compressor_[kind]) libdeflate_free_compressor(compressor_[kind]);
    }
    if (inflating_) inflateEnd(&inflater_);
  }

  // Filters and deflates the band; the failure, or empty.
  std::string Deflate(Band* band) {
    const size_t line = settings_.rowBytes + 1;
    const size_t rowBytes = settings_.rowBytes;
    const int32_t rawRows = band->contextRows + band->ownRows;
    // The first raw row of a band below the top serves only as the row above.
    const int32_t firstFiltered = band->topRow == 0 ? 0 : 1;
    filtered_.resize(static_cast<size_t>(rawRows - firstFiltered) * line);
    scratch_.resize(FilterScratchBytes(rowBytes));
    uint8_t* out = filtered_.data();
    for (int32_t r = firstFiltered; r < rawRows; ++r, out += line) {
      const uint8_t* row = band->raw.data() + static_cast<size_t>(r) * rowBytes;
      FilterRow(band->rules[r], row, r > 0 ? row - rowBytes : nullptr, rowBytes, settings_.pixelBytes, out,
                scratch_.data());
    }
    const size_t contextBytes = static_cast<size_t>(band->contextRows - firstFiltered) * line;
    const uint8_t* own = filtered_.data() + contextBytes;
    band->filteredBytes = static_cast<size_t>(band->ownRows) * line;
    band->adler = static_cast<uint32_t>(adler32_z(1, own, band->filteredBytes));
    const size_t windowBytes = std::min(kWindowBytes, contextBytes);
    const DeflateMethod& method = band->flat ? settings_.compression.flat : settings_.compression.photographic;
    const int kind = band->flat ? 1 : 0;
    if (method.engine == DeflateEngine::kZlib)
      return DeflateWithZlib(method, &deflater_[kind], &deflating_[kind], own - windowBytes, windowBytes, own, band);
    return DeflateWithLibdeflate(method, &compressor_[kind], own, band);
  }

 private:
  // The state of each kind of band is made once and reset for each band.
  std::string DeflateWithZlib(const DeflateMethod& method, z_stream* deflater, bool* deflating, const uint8_t* window,
                              size_t windowBytes, const uint8_t* own, Band* band) {
    if (!*deflating) {
      if (deflateInit2(deflater, method.level, Z_DEFLATED, -15, 8, method.zlibStrategy) != Z_OK)
        return "cannot start zlib at level " + std::to_string(method.level);
      *deflating = true;
    } else if (deflateReset(deflater) != Z_OK) {
      return "cannot restart zlib";
    }
    if (windowBytes > 0 && deflateSetDictionary(deflater, window, static_cast<uInt>(windowBytes)) != Z_OK)
      return "cannot prime zlib's window";
    // Room for the data and the flush marker; grown if that is not enough.
    band->deflated.resize(deflateBound(deflater, band->filteredBytes) + 64);
    deflater->next_in = const_cast<Bytef*>(own);
    deflater->avail_in = static_cast<uInt>(band->filteredBytes);
    deflater->next_out = band->deflated.data();
    deflater->avail_out = static_cast<uInt>(band->deflated.size());
    const int flush = band->last ? Z_FINISH : Z_FULL_FLUSH;
    for (;;) {
      const int result = deflate(deflater, flush);
      if (result == Z_STREAM_ERROR) return "zlib failed";
      const bool finished = band->last ? result == Z_STREAM_END : deflater->avail_out != 0;
      if (finished) break;
      const size_t used = band->deflated.size() - deflater->avail_out;
      band->deflated.resize(band->deflated.size() * 2);
      deflater->next_out = band->deflated.data() + used;
      deflater->avail_out = static_cast<uInt>(band->deflated.size() - used);
    }
    band->deflatedSize = band->deflated.size() - deflater->avail_out;
    return {};
  }

  std::string DeflateWithLibdeflate(const DeflateMethod& method, libdeflate_compressor** compressor, const uint8_t* own,
                                    Band* band) {
    if (!*compressor) *compressor = libdeflate_alloc_compressor(method.level);
    if (!*compressor) return "cannot start libdeflate at level " + std::to_string(method.level);
    // Room for the empty stored block that ends a band on a byte.
    band->deflated.resize(libdeflate_deflate_compress_bound(*compressor, band->filteredBytes) + 8);
    band->deflatedSize = libdeflate_deflate_compress(*compressor, own, band->filteredBytes, band->deflated.data(),
                                                     band->deflated.size());
    if (band->deflatedSize == 0) return "libdeflate failed";
    if (band->last) return {};
    return MakeJoinable(band);
  }

  // A complete deflate stream made into one that another may follow: the
  // final-block flag of its last block cleared, and an empty stored block
  // after that block to reach a byte boundary (what a full flush ends with).
  // zlib's inflate stops at each block boundary and says how many bits of the
  // last byte it read are unused: the next header starts at the next bit.
  std::string MakeJoinable(Band* band) {
    uint8_t* data = band->deflated.data();
    const size_t size = band->deflatedSize;
    if (!inflating_) {
      if (inflateInit2(&inflater_, -15) != Z_OK) return "cannot start zlib's inflate";
      inflating_ = true;
      junk_.resize(64 * 1024);
    } else if (inflateReset(&inflater_) != Z_OK) {
      return "cannot restart zlib's inflate";
    }
    // The first header is read before inflate first stops.
    bool inLast = (data[0] & 1) != 0;
    data[0] &= 0xfe;
    inflater_.next_in = data;
    inflater_.avail_in = static_cast<uInt>(size);
    for (;;) {
      inflater_.next_out = junk_.data();
      inflater_.avail_out = static_cast<uInt>(junk_.size());
      const int result = inflate(&inflater_, Z_BLOCK);
      if (result != Z_OK && result != Z_BUF_ERROR) return "libdeflate's band does not inflate";
      if (!(inflater_.data_type & 128)) {
        if (result == Z_BUF_ERROR && inflater_.avail_in == 0) return "libdeflate's band ends early";
        continue;
      }
      if (inLast) break;
      const int unused = inflater_.data_type & 7;
      uint8_t* header = unused ? inflater_.next_in - 1 : inflater_.next_in;
      const uint8_t finalBit = static_cast<uint8_t>(unused ? 0x100 >> unused : 1);
      if (!unused && inflater_.avail_in == 0) return "libdeflate's band has no final block";
      if (*header & finalBit) {
        *header &= static_cast<uint8_t>(~finalBit);
        inLast = true;
      }
    }
    if (inflater_.avail_in != 0) return "libdeflate's band has bytes after its end";
    // The stored block's three header bits go in the unused bits when they
    // fit; then the byte boundary, and lengths 0 and its complement.
    const int unused = inflater_.data_type & 7;
    if (unused) data[size - 1] &= static_cast<uint8_t>((0x100 >> unused) - 1);
    size_t end = size;
    if (unused < 3) data[end++] = 0;
    const uint8_t emptyStored[4] = {0x00, 0x00, 0xff, 0xff};
    std::memcpy(data + end, emptyStored, sizeof emptyStored);
    band->deflatedSize = end + sizeof emptyStored;
    return {};
  }

  const PngBandSettings& settings_;
  std::vector<uint8_t> filtered_;
  std::vector<uint8_t> scratch_;
  // Photographic bands at [0], flat ones at [1].
  z_stream deflater_[2]{};
  bool deflating_[2]{};
  libdeflate_compressor* compressor_[2]{};
  z_stream inflater_{};
  bool inflating_ = false;
  std::vector<uint8_t> junk_;
};

}  // namespace

PngCompression PngCompressionOfLevel(int level) {
  if (level < 1 || level > 9) level = kDefaultPngLevel;
  // From bench/tools/png_measure over photographic, flat, 8-bit and 16-bit
  // images (README "Performance"): photographs deflate smallest and fastest
  // as runs after the minimum-sum filter, up to libdeflate's slowest levels;
  // flat images want the Up filter and matches, which libdeflate finds
  // fastest.
  static constexpr int kFlatLevels[10] = {6, 1, 2, 3, 4, 5, 6, 8, 10, 12};
  PngCompression compression;
  compression.flat = {DeflateEngine::kLibdeflate, kFlatLevels[level], 0, PngFilterRule::kUp};
  if (level <= 7) {
    compression.photographic = {DeflateEngine::kZlib, 1, Z_RLE, PngFilterRule::kMinimumSum};
  } else {
    compression.photographic = {DeflateEngine::kLibdeflate, level == 8 ? 10 : 12, 0, PngFilterRule::kMinimumSum};
  }
  return compression;
}

size_t FilterScratchBytes(size_t rowBytes) { return kFilterTypes * rowBytes; }

void FilterRow(PngFilterRule rule, const uint8_t* row, const uint8_t* above, size_t rowBytes, size_t pixelBytes,
               uint8_t* out, uint8_t* scratch) {
  if (rule != PngFilterRule::kMinimumSum) {
    const int type = static_cast<int>(rule);
    out[0] = static_cast<uint8_t>(type);
    ApplyFilter(type, row, above, rowBytes, pixelBytes, out + 1);
    return;
  }
  int best = 0;
  uint32_t bestSum = UINT32_MAX;
  for (int type = 0; type < kFilterTypes; ++type) {
    uint8_t* candidate = scratch + static_cast<size_t>(type) * rowBytes;
    ApplyFilter(type, row, above, rowBytes, pixelBytes, candidate);
    const uint32_t sum = MagnitudeSum(candidate, rowBytes);
    if (sum < bestSum) bestSum = sum, best = type;
  }
  out[0] = static_cast<uint8_t>(best);
  std::memcpy(out + 1, scratch + static_cast<size_t>(best) * rowBytes, rowBytes);
}

bool WritePngChunk(const ByteSink& sink, const char* type, const uint8_t* data, size_t size) {
  return WriteChunkPieces(sink, type, {{data, size}});
}

namespace {

constexpr const char* kNoMemory = "not enough memory for a band";

// No exception leaves a band's thread, nor the filter's line callback that
// gives the rows: a failed allocation fails the band.
std::string DeflateCaught(Deflater* deflater, Band* band) {
  try {
    return deflater->Deflate(band);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  } catch (const std::length_error&) {
    return kNoMemory;
  }
}

}  // namespace

struct PngBandWriter::State {
  PngBandSettings settings;
  ByteSink sink;
  int32_t rowsPerBand = 1;
  int32_t contextRowsWanted = 1;
  size_t maxInFlight = 1;
  // The caller's thread only.
  int32_t rowsTaken = 0;
  std::unique_ptr<Band> filling;
  std::vector<std::unique_ptr<Band>> spare;
  std::unique_ptr<Deflater> inlineDeflater;
  bool headerWritten = false;
  uint32_t adler = 1;
  std::string failure;
  // Shared with the threads.
  std::mutex mutex;
  std::condition_variable workReady;
  std::condition_variable bandDone;
  // Reserved for every band that can be alive at once, so that queueing a
  // band never allocates (and never fails half done).
  std::vector<Band*> pending;                   // not yet taken by a thread
  std::vector<std::unique_ptr<Band>> inFlight;  // in stream order
  bool stopping = false;
  std::vector<std::thread> threads;

  void Fail(const std::string& reason) {
    if (failure.empty()) failure = reason;
  }

  std::unique_ptr<Band> NewBand() {
    std::unique_ptr<Band> band;
    if (!spare.empty()) {
      band = std::move(spare.back());
      spare.pop_back();
    } else {
      band = std::make_unique<Band>();
      band->raw.resize(static_cast<size_t>(contextRowsWanted + rowsPerBand) * settings.rowBytes);
      band->rules.resize(static_cast<size_t>(contextRowsWanted + rowsPerBand));
    }
    band->ownRows = 0;
    band->contextRows = 0;
    band->topRow = rowsTaken;
    band->last = false;
    band->done = false;
    band->failure.clear();
    return band;
  }

  // The next band starts with the last rows that this one holds.
  void CarryContext(const Band& from, Band* to) {
    const int32_t held = from.contextRows + from.ownRows;
    const int32_t carried = std::min(contextRowsWanted, held);
    to->contextRows = carried;
    to->topRow = rowsTaken - carried;
    std::memcpy(to->raw.data(), from.raw.data() + static_cast<size_t>(held - carried) * settings.rowBytes,
                static_cast<size_t>(carried) * settings.rowBytes);
    std::copy_n(from.rules.begin() + (held - carried), carried, to->rules.begin());
  }

  void WriteBand(Band* band) {
    if (!failure.empty()) return;
    if (!band->failure.empty()) return Fail(band->failure);
    uint8_t header[2];
    ZlibHeader(settings.compression.photographic.level, header);
    adler = static_cast<uint32_t>(adler32_combine(adler, band->adler, static_cast<z_off_t>(band->filteredBytes)));
    uint8_t trailer[4];
    pict::StoreU32Unchecked(trailer, adler);
    const Piece head{header, headerWritten ? 0u : sizeof header};
    const Piece tail{trailer, band->last ? sizeof trailer : 0u};
    if (!WriteChunkPieces(sink, "IDAT", {head, {band->deflated.data(), band->deflatedSize}, tail}))
      return Fail(kPngWriteFailed);
    headerWritten = true;
  }

  // Writes the finished bands at the head of the stream; the lock is held on
  // entry and exit, not while writing.
  void WriteFinished(std::unique_lock<std::mutex>& lock) {
    while (!inFlight.empty() && inFlight.front()->done) {
      std::unique_ptr<Band> band = std::move(inFlight.front());
      inFlight.erase(inFlight.begin());
      lock.unlock();
      WriteBand(band.get());
      spare.push_back(std::move(band));
      lock.lock();
    }
  }

  void Submit(std::unique_ptr<Band> band) {
    if (threads.empty()) {
      band->failure = DeflateCaught(inlineDeflater.get(), band.get());
      WriteBand(band.get());
      spare.push_back(std::move(band));
      return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    pending.push_back(band.get());
    inFlight.push_back(std::move(band));
    workReady.notify_one();
    WriteFinished(lock);
    while (inFlight.size() >= maxInFlight) {
      bandDone.wait(lock);
      WriteFinished(lock);
    }
  }

  // A band is flat when seven in eight of its bytes (one in eight looked at)
  // equal the byte above: a photograph's noise or a 16-bit picture's shade
  // changes more.
  void Classify(Band* band) const {
    const size_t rowBytes = settings.rowBytes;
    const int32_t first = band->contextRows > 0 ? band->contextRows : 1;
    const int32_t end = band->contextRows + band->ownRows;
    size_t same = 0, looked = 0;
    for (int32_t r = first; r < end; ++r) {
      const uint8_t* row = band->raw.data() + static_cast<size_t>(r) * rowBytes;
      const uint8_t* above = row - rowBytes;
      for (size_t i = 0; i < rowBytes; i += 8) same += row[i] == above[i];
      looked += (rowBytes + 7) / 8;
    }
    band->flat = looked > 0 && 8 * same > 7 * looked;
    const DeflateMethod& method = band->flat ? settings.compression.flat : settings.compression.photographic;
    std::fill_n(band->rules.begin() + band->contextRows, band->ownRows, method.filterRule);
  }

  void Seal() {
    std::unique_ptr<Band> band = std::move(filling);
    band->last = rowsTaken == settings.rows;
    Classify(band.get());
    if (!band->last) {
      filling = NewBand();
      CarryContext(*band, filling.get());
    }
    Submit(std::move(band));
  }

  void Work() {
    Deflater deflater(settings);
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      workReady.wait(lock, [&] { return stopping || !pending.empty(); });
      if (stopping) return;
      Band* band = pending.front();
      pending.erase(pending.begin());
      lock.unlock();
      std::string failed = DeflateCaught(&deflater, band);
      lock.lock();
      band->failure = std::move(failed);
      band->done = true;
      bandDone.notify_all();
    }
  }
};

PngBandWriter::PngBandWriter(const PngBandSettings& settings, ByteSink sink) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.settings = settings;
  s.sink = std::move(sink);
  const size_t rowBytes = std::max<size_t>(settings.rowBytes, 1);
  s.settings.rowBytes = rowBytes;
  s.rowsPerBand = static_cast<int32_t>(std::clamp<size_t>(settings.bandBytes / rowBytes, 1, 1 << 20));
  // The row above the band, and with zlib the rows whose filtered bytes fill
  // the window.
  const size_t windowRows = (kWindowBytes + rowBytes) / (rowBytes + 1);
  const bool primed = settings.compression.flat.engine == DeflateEngine::kZlib ||
                      settings.compression.photographic.engine == DeflateEngine::kZlib;
  s.contextRowsWanted = 1 + (primed ? static_cast<int32_t>(windowRows) : 0);
  const int32_t rows = std::max(settings.rows, 1);
  const int32_t bands = (rows + s.rowsPerBand - 1) / s.rowsPerBand;
  const int threads = std::min(settings.threads, bands);
  // Everything is allocated before a thread starts: a failure here leaves
  // no thread behind.
  const size_t queued = 2 * static_cast<size_t>(std::max(threads, 1));
  s.pending.reserve(queued);
  s.inFlight.reserve(queued);
  s.spare.reserve(queued + 2);  // in flight, the one being filled and the next
  s.filling = s.NewBand();
  s.inlineDeflater = std::make_unique<Deflater>(s.settings);
  if (threads <= 1) return;
  s.threads.reserve(static_cast<size_t>(threads));
  try {
    for (int t = 0; t < threads; ++t) s.threads.emplace_back([&s] { s.Work(); });
  } catch (const std::exception&) {
    // Fewer threads than asked for (the system refused one): those that
    // started deflate every band, or the caller's thread does.
  }
  s.maxInFlight = 2 * s.threads.size();
}

PngBandWriter::~PngBandWriter() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopping = true;
  }
  state_->workReady.notify_all();
  for (std::thread& thread : state_->threads) thread.join();
}

bool PngBandWriter::WriteRow(const uint8_t* row) {
  try {
    return TakeRow(row);
  } catch (const std::bad_alloc&) {
    state_->Fail(kNoMemory);
    return false;
  }
}

bool PngBandWriter::TakeRow(const uint8_t* row) {
  State& s = *state_;
  if (!s.failure.empty()) return false;
  if (s.rowsTaken >= s.settings.rows) {
    s.Fail("more rows than the image has");
    return false;
  }
  Band& band = *s.filling;
  std::memcpy(band.raw.data() + static_cast<size_t>(band.contextRows + band.ownRows) * s.settings.rowBytes, row,
              s.settings.rowBytes);
  ++band.ownRows;
  ++s.rowsTaken;
  if (band.ownRows == s.rowsPerBand || s.rowsTaken == s.settings.rows) s.Seal();
  return s.failure.empty();
}

bool PngBandWriter::Finish() {
  State& s = *state_;
  if (s.failure.empty() && s.rowsTaken < s.settings.rows)
    s.Fail(std::to_string(s.settings.rows - s.rowsTaken) + " rows were not given");
  std::unique_lock<std::mutex> lock(s.mutex);
  try {
    while (!s.inFlight.empty()) {
      s.WriteFinished(lock);
      if (!s.inFlight.empty()) s.bandDone.wait(lock);
    }
  } catch (const std::bad_alloc&) {
    s.Fail(kNoMemory);
  }
  return s.failure.empty();
}

std::string PngBandWriter::error() const { return state_->failure; }

int PngBandWriter::threadsStarted() const { return static_cast<int>(state_->threads.size()); }

}  // namespace pict_cli
