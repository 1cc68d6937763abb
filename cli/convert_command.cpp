#include "cli/convert_command.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "cli/container_input.h"
#include "cli/drawing.h"
#include "cli/messages.h"
#include "cli/output_file.h"
#include "cli/pict_save.h"
#include "cli/picture_input.h"
#include "cli/picture_query.h"
#include "cli/picture_to_image.h"
#include "cli/source_image.h"
#include "cli/standard_output.h"

namespace pict_cli {
namespace {

struct FormatName {
  const char* name;
  OutputFormat format;
};

constexpr FormatName kFormatNames[] = {
    {"png", OutputFormat::kPng},  {"ppm", OutputFormat::kPpm},  {"pam", OutputFormat::kPam},
    {"svg", OutputFormat::kSvg},  {"pdf", OutputFormat::kPdf},  {"pict", OutputFormat::kPict},
    {"pct", OutputFormat::kPict}, {"pic", OutputFormat::kPict},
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

// PNG, PPM or PAM file (or an SVG/PDF drawing) from a picture.
FileOutcome PictureToImage(const FilterModule& filter, const Options& options, const std::string& in,
                           const std::string& choice, const std::vector<uint8_t>* start, const std::string& out,
                           OutputFormat format) {
  PictureInput input;
  std::string error;
  if (!OpenPicture(in, choice, &input, &error, start)) return Failed(SUCCESS, error);

  if (format == OutputFormat::kSvg || format == OutputFormat::kPdf) {
    Drawing drawing;
    const int32_t loaded = LoadDrawing(filter, input.filterName(), &drawing);
    if (loaded != SUCCESS) return Failed(loaded, VectorModeReason(loaded, input.header().recognised));
    const DrawingSize size = RenderSize(input, options.size);
    const int32_t exported = ExportDrawing(&drawing, out, format == OutputFormat::kSvg ? QX_EXPORT_SVG : QX_EXPORT_PDF,
                                           size.width, size.height);
    if (exported == QX_ERROR_TOO_MUCH_WORK) {
      RemovePartialOutput(out);
      return Failed(SUCCESS, Message(MessageCode::kTooMuchWork,
                                     {std::to_string(QX_MAX_RENDER_OBJECTS), std::to_string(QX_MAX_RENDER_POINTS),
                                      std::to_string(QX_MAX_RENDER_TEXT)}));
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
  const int32_t queried = QueryPicture(filter, input, options.page, options.size, &facts);
  if (queried != SUCCESS) return Failed(queried, RasterModeReason(queried, input.header().recognised));
  const ImageFormat imageFormat = format == OutputFormat::kPng   ? ImageFormat::kPng
                                  : format == OutputFormat::kPpm ? ImageFormat::kPpm
                                                                 : ImageFormat::kPam;
  ImageOptions imageOptions;
  imageOptions.png.threads = options.jobs > 0 ? options.jobs : CoresAvailable();
  imageOptions.png.compression = PngCompressionOfLevel(options.pngLevel);
  const ConversionResult result = ConvertPictureToImage(filter, input, facts, out, imageFormat, imageOptions);
  FileOutcome outcome = result.ok ? FileOutcome{} : Failed(result.code, result.reason);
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
    if (loaded != SUCCESS) return Failed(loaded, VectorModeReason(loaded, input.header().recognised));
    errno = 0;
    const int32_t saved = SaveDrawing(filter, &drawing, out);
    // The kernel's file layer leaves the system's reason in errno.
    const int saveErrno = errno;
    if (saved != SUCCESS)
      return Failed(saved, saveErrno ? Message(MessageCode::kCannotWriteBecause, {out, std::strerror(saveErrno)})
                                     : Message(MessageCode::kCannotWrite, {out}));
    return {};
  }
  SourceImage image;
  std::string error;
  if (!choice.empty()) return ExtractPicture(in, choice, out, &error) ? FileOutcome{} : Failed(SUCCESS, error);
  if (!ReadSourceImage(in, &image, &error)) {
    PictureInput input;
    std::string ignored;
    if (input.Open(in, &ignored) && input.header().recognised)
      return Failed(SUCCESS, Message(MessageCode::kAlreadyAPicture));
    return Failed(SUCCESS, error);
  }
  int depthUsed = 0;
  const int32_t saved = SavePictFile(filter, image, out, options.depth, &depthUsed, &error);
  if (saved != SUCCESS) return Failed(saved, error);
  return {};
}

// True when both paths name one existing file.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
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
  const std::vector<BatchInput> inputs =
      ExpandInputs(options.files, options.resource, options.jobs > 0 ? options.jobs : CoresAvailable());
  const size_t count = inputs.size();
  std::vector<FileOutcome> outcomes(count);
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  const bool showProgress = isatty(STDERR_FILENO);
  ProgressPace progressPace;
  const std::string extension = ExtensionOf(format);
  std::vector<std::string> outputs(count);
  for (size_t i = 0; i < count; ++i)
    outputs[i] = options.outDir + "/" + BatchStem(BaseName(inputs[i].path), inputs[i]) + "." + extension;
  const std::vector<OutputGroup> groups = GroupByOutput(inputs, outputs);
  // One job converts the inputs of one output in the order given, so that
  // the first of them that succeeds writes it whatever the timing: a file
  // that fails leaves the name to the next, and one that comes after the
  // writer gets an error naming both.
  auto work = [&] {
    for (size_t g = next++; g < groups.size(); g = next++) {
      const OutputGroup& group = groups[g];
      const std::string& out = outputs[group.members.front()];
      size_t writer = kNone;
      for (const size_t i : group.members) {
        const std::string& in = inputs[i].label;
        OutputFile output;
        if (!inputs[i].error.empty()) {
          outcomes[i] = Failed(SUCCESS, inputs[i].error);
        } else if (group.overwrittenInput != kNone) {
          outcomes[i] =
              Failed(SUCCESS, Message(MessageCode::kOutputIsAnInput, {out, inputs[group.overwrittenInput].label}));
        } else if (writer != kNone) {
          outcomes[i] = Failed(SUCCESS, Message(MessageCode::kOutputClash, {out, inputs[writer].label}));
        } else {
          outcomes[i] = ConvertFile(filter, fileOptions, inputs[i].path, inputs[i].choice, out, format, &output,
                                    &inputs[i].start);
          CommitOutput(&output, &outcomes[i]);
          if (outcomes[i].ok) writer = i;
        }
        if (!outcomes[i].ok || outcomes[i].partial) PrintFileError(in, outcomes[i].message);
        if (!outcomes[i].warning.empty()) PrintFileError(in, Message(MessageCode::kWarning, {outcomes[i].warning}));
        const size_t finished = ++done;
        if (showProgress && progressPace.Due(finished, count))
          ShowProgress("[" + std::to_string(finished) + "/" + std::to_string(count) + "] " + in);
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

  size_t failures = 0, partials = 0;
  std::string failed, partial;
  for (size_t i = 0; i < count; ++i) {
    if (outcomes[i].ok && !outcomes[i].partial) continue;
    ++(outcomes[i].ok ? partials : failures);
    (outcomes[i].ok ? partial : failed) += "\n  " + inputs[i].label + ": " + outcomes[i].message;
  }
  if (partials > 0)
    PrintError(Message(MessageCode::kFilesPartial, {std::to_string(partials), std::to_string(count), partial}));
  if (failures > 0)
    PrintError(Message(MessageCode::kFilesFailed, {std::to_string(failures), std::to_string(count), failed}));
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
  const OutputTarget target(out, ExtensionOf(format));
  OutputFile output;
  FileOutcome outcome = ConvertFile(filter, options, in, choice, target.path(), format, &output);
  if (outcome.ok && !target.Finish(&output, &error)) outcome = Failed(ERROR_FILE_WRITE, error);
  outcome.message = target.Shown(outcome.message);
  outcome.warning = target.Shown(outcome.warning);
  return ReportFile(in, !outcome.ok, outcome.partial, outcome.message, outcome.warning);
}

}  // namespace pict_cli
