#include "cli/convert_command.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "cli/container_input.h"
#include "cli/drawing.h"
#include "cli/image_attempts.h"
#include "cli/input_tree.h"
#include "cli/output_file.h"
#include "cli/pict_save.h"
#include "cli/picture_to_image.h"
#include "cli/render_size.h"
#include "cli/standard_output.h"
#include "host/filter_host.h"
#include "host/messages.h"
#include "host/picture_input.h"
#include "host/picture_query.h"
#include "image_io/source_image.h"

namespace pict_cli {
namespace {

struct FormatName {
  const char* name;
  OutputFormat format;
};

constexpr FormatName kFormatNames[] = {
    {"png", OutputFormat::kPng},  {"ppm", OutputFormat::kPpm},  {"pam", OutputFormat::kPam},
    {"svg", OutputFormat::kSvg},  {"pdf", OutputFormat::kPdf},  {"pict", OutputFormat::kPict},
    {"pct", OutputFormat::kPict}, {"pic", OutputFormat::kPict}, {"tiff", OutputFormat::kTiff},
    {"tif", OutputFormat::kTiff},
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const char* ExtensionOf(OutputFormat format) {
  for (const FormatName& entry : kFormatNames)
    if (entry.format == format) return entry.name;
  return "";
}

// The outcome of one file.
struct FileOutcome {
  bool ok = true;
  bool skipped = false;  // -n: the output was there already
  bool partial = false;  // written with rows missing; `message` says how many came
  std::string message;   // why it failed or is partial
  std::string warning;   // what went wrong without failing it
};

FileOutcome Failed(int32_t code, const std::string& reason) {
  FileOutcome outcome;
  outcome.ok = false;
  outcome.message = FailureText(code, reason);
  return outcome;
}

// The cores that this process may run on (all of them, unless it is
// confined, as by taskset).
int CoresAvailable() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// A picture written whole but for QuickTime images that could not be
// decoded (their stand-ins drawn instead) is partial, and says which.
FileOutcome WithUndecodedImages(FileOutcome outcome) {
  const std::string undecoded = UndecodedImagesText(TakeImageAttempts());
  if (!outcome.ok || undecoded.empty()) return outcome;
  outcome.message = outcome.partial ? outcome.message + "; " + undecoded : undecoded;
  outcome.partial = true;
  return outcome;
}

FileOutcome PictureToImageOnce(const FilterModule& filter, const Options& options, const std::string& in,
                               const std::string& choice, const std::vector<uint8_t>* start, const std::string& out,
                               OutputFormat format);
// The resolution of an output of `width` by `height` pixels made from the
// picture, in dots per inch.
struct OutputResolution {
  double x = kDefaultResolution;
  double y = kDefaultResolution;
};

// The picture's size on paper, in points. QuickDraw keeps the picture frame
// at 72 dpi and the extended header's source rectangle at the picture's own
// resolution; pictures whose source rectangle is their frame (scanners',
// other programs', and ours) hold the frame in pixels at that resolution.
struct PaperSize {
  double width = 0;
  double height = 0;
};
PaperSize PaperOf(const PictureInput& input) {
  const DrawingSize frame = FrameSize(input.header());
  PaperSize paper{static_cast<double>(frame.width), static_cast<double>(frame.height)};
  // 512: picSize, picFrame, the version and header opcodes, header version
  // 0xFFFE, a reserved word, hRes and vRes (16.16), srcRect.
  constexpr int32_t kPictureAt = 512;
  uint8_t bytes[36] = {};
  KernelHandle handle(input.filterName());
  if (!frame.Given() || !handle.valid() || KernelFileSeek(handle.get(), kPictureAt, KERNEL_SEEK_START) < 0 ||
      KernelFileRead(handle.get(), bytes, sizeof bytes) != static_cast<int32_t>(sizeof bytes))
    return paper;
  static constexpr uint8_t kExtendedMarks[] = {0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00, 0xFF, 0xFE};
  if (std::memcmp(bytes + 10, kExtendedMarks, sizeof kExtendedMarks) != 0) return paper;
  auto fixed = [&](int at) {
    const uint32_t value = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
                           uint32_t(bytes[at + 3]);
    return value / 65536.0;
  };
  const double hRes = fixed(20), vRes = fixed(24);
  const bool frameIsSource = std::memcmp(bytes + 2, bytes + 28, 8) == 0;
  if (frameIsSource && hRes >= 1 && vRes >= 1) {
    paper.width = frame.width * kDefaultResolution / hRes;
    paper.height = frame.height * kDefaultResolution / vRes;
  }
  return paper;
}

// An image of width x height pixels of the picture's paper size.
OutputResolution ResolutionOfRender(const PictureInput& input, int32_t width, int32_t height) {
  OutputResolution resolution;
  const PaperSize paper = PaperOf(input);
  if (paper.width > 0 && paper.height > 0 && width > 0 && height > 0) {
    resolution.x = width * kDefaultResolution / paper.width;
    resolution.y = height * kDefaultResolution / paper.height;
  }
  return resolution;
}

// PNG, PPM or PAM file (or an SVG/PDF drawing) from a picture.
FileOutcome PictureToImage(const FilterModule& filter, const Options& options, const std::string& in,
                           const std::string& choice, const std::vector<uint8_t>* start, const std::string& out,
                           OutputFormat format) {
  ForgetImageAttempts();
  return WithUndecodedImages(PictureToImageOnce(filter, options, in, choice, start, out, format));
}

FileOutcome PictureToImageOnce(const FilterModule& filter, const Options& options, const std::string& in,
                               const std::string& choice, const std::vector<uint8_t>* start, const std::string& out,
                               OutputFormat format) {
  PictureInput input;
  std::string error;
  if (!OpenPicture(in, choice, &input, &error, start)) return Failed(SUCCESS, error);

  if (format == OutputFormat::kSvg || format == OutputFormat::kPdf) {
    Drawing drawing;
    const int32_t loaded = LoadDrawing(filter, input.filterName(), &drawing);
    if (loaded != SUCCESS) return Failed(loaded, FilterFailureReason(filter, loaded, input.header()));
    const DrawingSize size = ExportSize(input, options.size, options.dpi);
    // The page in physical units: the picture's paper size.
    const OutputResolution resolution = ResolutionOfRender(input, size.width, size.height);
    const int32_t exported =
        ExportDrawingAt(&drawing, out, format == OutputFormat::kSvg ? QX_EXPORT_SVG : QX_EXPORT_PDF, size.width,
                        size.height, resolution.x, resolution.y);
    if (exported == QX_ERROR_TOO_MUCH_WORK) {
      RemovePartialOutput(out);
      return Failed(SUCCESS, TooMuchWorkMessage());
    }
    if (exported == QX_ERROR_WRITE) {
      const int reason = errno;
      RemovePartialOutput(out);
      return Failed(ERROR_FILE_WRITE, Message(MessageCode::kCannotWriteBecause, {out, std::strerror(reason)}));
    }
    if (exported != SUCCESS) {
      RemovePartialOutput(out);
      return Failed(exported, Message(MessageCode::kCannotWrite, {out}));
    }
    return {};
  }

  PictureFacts facts;
  const int32_t queried = QueryPictureToRender(filter, input, options.page, options.size, options.dpi, &facts);
  if (queried != SUCCESS) return Failed(queried, FilterFailureReason(filter, queried, input.header()));
  const ImageFormat imageFormat = format == OutputFormat::kPng    ? ImageFormat::kPng
                                  : format == OutputFormat::kPpm  ? ImageFormat::kPpm
                                  : format == OutputFormat::kTiff ? ImageFormat::kTiff
                                                                  : ImageFormat::kPam;
  ImageOptions imageOptions;
  imageOptions.png.threads = options.jobs > 0 ? options.jobs : CoresAvailable();
  imageOptions.png.compression = PngCompressionOfLevel(options.pngLevel);
  imageOptions.keepAlpha = options.keepAlpha;
  imageOptions.tiffCompression = options.tiffCompression;
  if (format == OutputFormat::kPng || format == OutputFormat::kTiff) {
    // A bit map's own resolution (as the filter reports it), or a rendered
    // drawing's on the picture's paper.
    OutputResolution resolution = ResolutionOfRender(input, facts.info.width, facts.info.height);
    if (!facts.drawing && facts.info.xResolution > 0 && facts.info.yResolution > 0)
      resolution = {static_cast<double>(facts.info.xResolution), static_cast<double>(facts.info.yResolution)};
    imageOptions.xDpi = resolution.x;
    imageOptions.yDpi = resolution.y;
  }
  const ConversionResult result = ConvertPictureToImage(filter, input, facts, out, imageFormat, imageOptions);
  FileOutcome outcome = result.ok ? FileOutcome{} : Failed(result.code, result.reason);
  // The plug-in says "no memory" for a drawing that asks more of a render
  // than it allows: say which limit.
  if (!result.ok && result.code == ERROR_NO_MEMORY && facts.drawing && DrawingIsTooMuchWork(filter, input))
    outcome = Failed(SUCCESS, TooMuchWorkMessage());
  if (result.ok && result.partial) {
    outcome.partial = true;
    outcome.message = result.reason;
  }
  outcome.warning = result.warning;
  if (outcome.ok && options.page != facts.page) {
    // The filter clamps the page to those that the picture has.
    const std::string pages = std::to_string(facts.pages) + (facts.pages == 1 ? " page" : " pages");
    outcome.warning +=
        (outcome.warning.empty() ? "" : "; ") + Message(MessageCode::kPageClamped, {pages, std::to_string(facts.page)});
  }
  return outcome;
}

// A picture from an image, or from another picture through its drawing; a
// picture of a container as a file of its own.
FileOutcome ToPicture(const FilterModule& filter, const Options& options, const std::string& in,
                      const std::string& choice, const std::string& out) {
  if (options.vector) {
    PictureInput input;
    std::string error;
    if (!OpenPicture(in, choice, &input, &error)) return Failed(SUCCESS, error);
    Drawing drawing;
    const int32_t loaded = LoadDrawing(filter, input.filterName(), &drawing);
    if (loaded != SUCCESS) return Failed(loaded, FilterFailureReason(filter, loaded, input.header()));
    errno = 0;
    const int32_t saved = SaveDrawing(filter, &drawing, out);
    // The kernel's file layer leaves the system's reason in errno.
    const int saveErrno = errno;
    if (saved != SUCCESS)
      return Failed(saved, saveErrno ? Message(MessageCode::kCannotWriteBecause, {out, std::strerror(saveErrno)})
                                     : Message(MessageCode::kCannotWrite, {out}));
    return {};
  }
  SourceRows image;
  std::string error;
  if (!choice.empty()) return ExtractPicture(in, choice, out, &error) ? FileOutcome{} : Failed(SUCCESS, error);
  if (!image.Open(in, &error)) {
    PictureInput input;
    std::string ignored;
    if (input.Open(in, &ignored) && input.header().recognised)
      return Failed(SUCCESS, Message(MessageCode::kAlreadyAPicture));
    return Failed(SUCCESS, error);
  }
  if (options.dpi > 0) image.SetResolution(options.dpi, options.dpi);
  int depthUsed = 0;
  const int32_t saved = SavePictFile(filter, image, out, options.depth, &depthUsed, &error);
  if (saved != SUCCESS) return Failed(saved, error);
  return {};
}

// Converts `in` into `output`, set up for `out`; the output is renamed into
// place only by the caller's Commit, and a failed one is removed. `choice`
// names a picture of a container (empty: the file itself); `start`, when
// given, the file's first bytes as already read.
FileOutcome ConvertFile(const FilterModule& filter, const Options& options, const std::string& in,
                        const std::string& choice, const std::string& out, OutputFormat format, OutputFile* output,
                        const std::vector<uint8_t>* start = nullptr) {
  // The output is created while the input is still being read.
  if (SameFile(in, out)) return Failed(SUCCESS, Message(MessageCode::kOutputIsInput, {out}));
  std::string error;
  if (!output->Begin(out, &error)) return Failed(ERROR_FILE_ACCESS, error);
  const std::string& writePath = output->writePath();
  FileOutcome outcome;
  // No failure of one file may end the run: an allocation that fails (an
  // image too large for the address space, several at once in a batch)
  // fails this file with ERROR_NO_MEMORY, after everything it held is
  // released on the way out.
  try {
    outcome = format == OutputFormat::kPict ? ToPicture(filter, options, in, choice, writePath)
                                            : PictureToImage(filter, options, in, choice, start, writePath, format);
  } catch (const std::bad_alloc&) {
    outcome = Failed(ERROR_NO_MEMORY, "");
  } catch (const std::length_error&) {
    outcome = Failed(ERROR_NO_MEMORY, "");
  } catch (const std::exception& failure) {
    outcome = Failed(SUCCESS, Message(MessageCode::kConversionStopped, {failure.what()}));
  }
  outcome.message = WithFinalName(*output, outcome.message);
  outcome.warning = WithFinalName(*output, outcome.warning);
  if (!outcome.ok) output->Discard();
  return outcome;
}

// Puts a finished output in place; a rename that fails fails the file.
void CommitOutput(OutputFile* output, FileOutcome* outcome) {
  std::string error;
  if (outcome->ok && !output->Commit(&error)) *outcome = Failed(ERROR_FILE_WRITE, error);
}

constexpr size_t kNone = static_cast<size_t>(-1);

// The inputs of a batch that map to one output, in the order given, and the
// input that the output is (an existing file reached by another name), if
// any.
struct OutputGroup {
  std::vector<size_t> members;
  size_t overwrittenInput = kNone;
};

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool exists = false;
};

FileIdentity IdentityOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return {};
  return {status.st_dev, status.st_ino, true};
}

// Groups the inputs by output, and finds the outputs that are inputs of the
// run (by device and inode, so through links, "./" and other spellings),
// before anything is written.
std::vector<OutputGroup> GroupByOutput(const std::vector<BatchInput>& inputs, const std::vector<std::string>& outputs) {
  std::vector<OutputGroup> groups;
  std::map<std::string, size_t> groupOf;
  for (size_t i = 0; i < outputs.size(); ++i) {
    const auto [entry, added] = groupOf.try_emplace(outputs[i], groups.size());
    if (added) groups.emplace_back();
    groups[entry->second].members.push_back(i);
  }
  // The inputs are looked up only when an output exists already (never in a
  // new folder).
  std::vector<FileIdentity> outputIdentities(groups.size());
  bool anyOutput = false;
  for (size_t g = 0; g < groups.size(); ++g) {
    outputIdentities[g] = IdentityOf(outputs[groups[g].members.front()]);
    anyOutput = anyOutput || outputIdentities[g].exists;
  }
  if (!anyOutput) return groups;
  std::vector<FileIdentity> inputIdentities(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) inputIdentities[i] = IdentityOf(inputs[i].path);
  for (size_t g = 0; g < groups.size(); ++g) {
    OutputGroup& group = groups[g];
    const FileIdentity& output = outputIdentities[g];
    for (size_t i = 0; output.exists && i < inputs.size() && group.overwrittenInput == kNone; ++i) {
      const FileIdentity& input = inputIdentities[i];
      if (input.exists && input.device == output.device && input.inode == output.inode) group.overwrittenInput = i;
    }
  }
  return groups;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return base;
}

// The progress line is drawn for the first and the last file and otherwise
// at most every 50 ms: each drawing is a write to the terminal under the
// output lock, and one a file held a batch of small files back by a third.
class ProgressPace {
 public:
  bool Due(size_t finished, size_t count) {
    const int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    int64_t last = lastShown_.load();
    if (finished != 1 && finished != count && now - last < kIntervalMs) return false;
    return lastShown_.compare_exchange_strong(last, now) || finished == 1 || finished == count;
  }

 private:
  static constexpr int64_t kIntervalMs = 50;
  std::atomic<int64_t> lastShown_{0};
};

// Every picture of the command line's files and, with -r, of its folders,
// in their order: the files looked at on the batch's threads, each input
// below the folder that the walk found its file in.
std::vector<BatchInput> GatherInputs(const Options& options, OutputFormat format) {
  TreeRules rules;
  rules.recursive = options.recursive;
  rules.followLinks = options.followLinks;
  rules.images = format == OutputFormat::kPict && !options.vector;
  const std::vector<FoundFile> found = FindInputs(options.files, rules);
  std::vector<std::string> paths;
  for (const FoundFile& file : found)
    if (file.error.empty()) paths.push_back(file.path);
  std::vector<BatchInput> expanded =
      ExpandInputs(paths, options.resource, options.jobs > 0 ? options.jobs : CoresAvailable());
  // The expanded inputs come file by file, in the order of `paths`.
  std::vector<BatchInput> inputs;
  size_t next = 0;
  for (const FoundFile& file : found) {
    if (!file.error.empty()) {
      inputs.push_back({file.path, "", file.path, "", file.error, {}, file.subfolder});
      continue;
    }
    for (; next < expanded.size() && expanded[next].path == file.path; ++next) {
      expanded[next].subfolder = file.subfolder;
      inputs.push_back(std::move(expanded[next]));
    }
  }
  return inputs;
}

bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

// The progress of a batch whose stderr is no terminal: a line every few
// seconds (PICT_PROGRESS_SECONDS, 5 unless set), so that a log of a long run
// shows it going.
class ProgressLog {
 public:
  explicit ProgressLog(size_t count) : count_(count), start_(std::chrono::steady_clock::now()), last_(start_) {
    if (const char* seconds = std::getenv("PICT_PROGRESS_SECONDS")) interval_ = std::max(0.0, std::atof(seconds));
  }
  void FileDone(bool failed) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    failed_ += failed ? 1 : 0;
    const auto now = std::chrono::steady_clock::now();
    if (std::chrono::duration<double>(now - last_).count() < interval_ || done_ == count_) return;
    last_ = now;
    const double elapsed = std::max(1e-3, std::chrono::duration<double>(now - start_).count());
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f", static_cast<double>(done_) / elapsed);
    PrintError(Message(MessageCode::kBatchProgress,
                       {std::to_string(done_), std::to_string(count_), std::to_string(failed_), rate}));
  }

 private:
  std::mutex mutex_;
  size_t count_;
  size_t done_ = 0, failed_ = 0;
  double interval_ = 5.0;
  std::chrono::steady_clock::time_point start_, last_;
};

int RunBatch(const FilterModule& filter, const Options& options) {
  // Each file's options: its threads are set once the jobs are known.
  Options fileOptions = options;
  const OutputFormat format = options.format.empty() ? OutputFormat::kPng : FormatOfName(options.format);
  if (format == OutputFormat::kUnknown) {
    PrintError(Message(MessageCode::kUnknownFormat, {options.format}));
    return kExitUsage;
  }
  struct stat folder {};
  if (stat(options.outDir.c_str(), &folder) != 0) {
    if (mkdir(options.outDir.c_str(), 0777) != 0) {
      PrintFileError(options.outDir, Message(MessageCode::kCannotCreateFolder, {std::strerror(errno)}));
      return kExitFailure;
    }
  } else if (!S_ISDIR(folder.st_mode)) {
    PrintFileError(options.outDir, Message(MessageCode::kNotAFolder));
    return kExitFailure;
  }

  // Each picture of a container is a conversion of its own.
  const std::vector<BatchInput> inputs = GatherInputs(options, format);
  const size_t count = inputs.size();
  std::vector<FileOutcome> outcomes(count);
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  const bool onTerminal = isatty(STDERR_FILENO);
  const bool showProgress = onTerminal && !options.quiet;
  ProgressPace progressPace;
  ProgressLog log(count);
  const std::string extension = ExtensionOf(format);
  std::vector<std::string> outputs(count);
  for (size_t i = 0; i < count; ++i)
    outputs[i] =
        options.outDir + "/" + inputs[i].subfolder + BatchStem(BaseName(inputs[i].path), inputs[i]) + "." + extension;
  const std::vector<OutputGroup> groups = GroupByOutput(inputs, outputs);
  // One job converts the inputs of one output in the order given, so that
  // the first of them that succeeds writes it whatever the timing: a file
  // that fails leaves the name to the next, and one that comes after the
  // writer gets an error naming both.
  auto work = [&] {
    for (size_t g = next++; g < groups.size(); g = next++) {
      const OutputGroup& group = groups[g];
      const std::string& out = outputs[group.members.front()];
      // -n: what a run before made stays; looked at once per output.
      const bool keep = options.noClobber && Exists(out);
      size_t writer = kNone;
      for (const size_t i : group.members) {
        const std::string& in = inputs[i].label;
        OutputFile output;
        std::string error;
        if (!inputs[i].error.empty()) {
          outcomes[i] = Failed(SUCCESS, inputs[i].error);
        } else if (keep) {
          outcomes[i].skipped = true;
        } else if (group.overwrittenInput != kNone) {
          outcomes[i] =
              Failed(SUCCESS, Message(MessageCode::kOutputIsAnInput, {out, inputs[group.overwrittenInput].label}));
        } else if (writer != kNone) {
          outcomes[i] = Failed(SUCCESS, Message(MessageCode::kOutputClash, {out, inputs[writer].label}));
        } else if (!inputs[i].subfolder.empty() && !MakeFolders(options.outDir + "/" + inputs[i].subfolder, &error)) {
          outcomes[i] = Failed(ERROR_FILE_ACCESS, error);
        } else {
          outcomes[i] = ConvertFile(filter, fileOptions, inputs[i].path, inputs[i].choice, out, format, &output,
                                    &inputs[i].start);
          CommitOutput(&output, &outcomes[i]);
          if (outcomes[i].ok) writer = i;
        }
        if (!outcomes[i].ok || outcomes[i].partial) PrintFileError(in, outcomes[i].message);
        if (!outcomes[i].warning.empty() && !options.quiet)
          PrintFileError(in, Message(MessageCode::kWarning, {outcomes[i].warning}));
        const size_t finished = ++done;
        if (showProgress && progressPace.Due(finished, count))
          ShowProgress("[" + std::to_string(finished) + "/" + std::to_string(count) + "] " + in);
        if (!onTerminal && !options.quiet) log.FileDone(!outcomes[i].ok);
      }
    }
  };
  // By default, as many jobs as there are cores; with fewer files than jobs,
  // the cores left compress each file's PNG on threads of its own.
  const size_t wanted = static_cast<size_t>(options.jobs > 0 ? options.jobs : CoresAvailable());
  const size_t jobs = std::min(wanted, groups.size());
  fileOptions.jobs = static_cast<int>(std::max<size_t>(1, wanted / std::max<size_t>(jobs, 1)));
  std::vector<std::thread> threads;
  try {
    for (size_t j = 1; j < jobs; ++j) threads.emplace_back(work);
  } catch (const std::exception&) {
    // Fewer threads than asked for (the system refused one): the jobs that
    // started share the files.
  }
  work();
  for (std::thread& thread : threads) thread.join();
  if (showProgress) ClearProgress();

  size_t failures = 0, partials = 0, skipped = 0;
  std::string failed, partial;
  for (size_t i = 0; i < count; ++i) {
    skipped += outcomes[i].skipped ? 1 : 0;
    if (outcomes[i].ok && !outcomes[i].partial) continue;
    ++(outcomes[i].ok ? partials : failures);
    (outcomes[i].ok ? partial : failed) += "\n  " + inputs[i].label + ": " + outcomes[i].message;
  }
  if (partials > 0)
    PrintError(Message(MessageCode::kFilesPartial, {std::to_string(partials), std::to_string(count), partial}));
  if (failures > 0)
    PrintError(Message(MessageCode::kFilesFailed, {std::to_string(failures), std::to_string(count), failed}));
  if (!options.quiet)
    PrintError(Message(MessageCode::kBatchSummary, {std::to_string(count), std::to_string(count - skipped - failures),
                                                    std::to_string(skipped), std::to_string(failures)}));
  return failures > 0 ? kExitFailure : partials > 0 ? kExitPartial : kExitSuccess;
}

}  // namespace

OutputFormat FormatOfName(const std::string& name) {
  const std::string lower = Lower(name);
  for (const FormatName& entry : kFormatNames)
    if (lower == entry.name) return entry.format;
  return OutputFormat::kUnknown;
}

OutputFormat FormatOfPath(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return OutputFormat::kUnknown;
  return FormatOfName(path.substr(dot + 1));
}

int RunConvert(const FilterModule& filter, const Options& options) {
  RemoveTemporaryOutputsOnSignals();
  if (!options.outDir.empty()) return RunBatch(filter, options);
  const std::string& in = options.files[0];
  const std::string& out = options.files[1];
  if (out == kStandardStream && options.format.empty()) {
    PrintError(Message(MessageCode::kStandardOutputNeedsFormat));
    return kExitUsage;
  }
  // --format names the format when given, else OUT's extension.
  const OutputFormat format = options.format.empty() ? FormatOfPath(out) : FormatOfName(options.format);
  if (format == OutputFormat::kUnknown) {
    PrintError(options.format.empty() ? Message(MessageCode::kUnknownOutputFormat, {out})
                                      : Message(MessageCode::kUnknownFormat, {options.format}));
    return kExitUsage;
  }
  if (options.vector && format != OutputFormat::kPict) {
    PrintError(Message(MessageCode::kVectorNeedsPict));
    return kExitUsage;
  }
  // A container offers its pictures: the one --resource names, or its only one.
  std::string choice, error;
  bool ambiguous = false;
  if (!ChooseOne(in, options.resource, &choice, &ambiguous, &error)) {
    PrintFileError(in, error);
    return ambiguous ? kExitUsage : kExitFailure;
  }
  if (options.noClobber && out != kStandardStream && Exists(out)) {
    if (!options.quiet) PrintError(Message(MessageCode::kSkippedExisting, {out}));
    return kExitSuccess;
  }
  const OutputTarget target(out, ExtensionOf(format));
  OutputFile output;
  FileOutcome outcome = ConvertFile(filter, options, in, choice, target.path(), format, &output);
  if (outcome.ok && !target.Finish(&output, &error)) outcome = Failed(ERROR_FILE_WRITE, error);
  outcome.message = target.Shown(outcome.message);
  outcome.warning = target.Shown(outcome.warning);
  return ReportFile(in, !outcome.ok, outcome.partial, outcome.message, options.quiet ? "" : outcome.warning);
}

}  // namespace pict_cli
