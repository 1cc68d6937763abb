// Outputs that appear whole or not at all. A regular file is written as an
// unnamed file in its own folder (O_TMPFILE, reached by the writers through
// /proc/self/fd) and linked into place once it is complete, so that a full
// disk, a failed conversion or an interruption, even SIGKILL, never leaves a
// truncated file under the final name nor a temporary file beside it (and an
// earlier file of that name stays as it was). Where the file system has no
// unnamed files, the output is written under a temporary name and renamed
// into place. Outputs that are not regular files (a device such as /dev/full
// or /dev/stdout, a pipe) are written directly.
#ifndef PICT_CLI_OUTPUT_FILE_H
#define PICT_CLI_OUTPUT_FILE_H

#include <sys/types.h>

#include <string>

namespace pict_cli {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Drops the unnamed or temporary file unless it was committed.
  ~OutputFile();

  // Sets up the output for `finalPath`. False with a reason when the
  // temporary file cannot be created (a folder that does not exist or
  // cannot be written).
  bool Begin(const std::string& finalPath, std::string* error);
  // Where the writers write: the unnamed file, the temporary file, or the
  // output itself. Unchanged by Commit and Discard, so that messages about
  // it can still be put in the output's name.
  const std::string& writePath() const { return written_; }
  // The name that messages show.
  const std::string& finalPath() const { return shown_; }
  // Puts the finished output in place. False with the system's reason.
  bool Commit(std::string* error);
  // Drops the unnamed or temporary file (a direct output stays as the
  // writer left it).
  void Discard();

 private:
  std::string shown_;      // as given
  std::string final_;      // where the output ends up (a link's target)
  std::string written_;    // what writePath() gives
  std::string temporary_;  // a named temporary file, or empty
  int descriptor_ = -1;    // the unnamed file, or -1
  bool direct_ = false;
  int slot_ = -1;  // the temporary file's entry for the signal handler

  bool BeginUnnamed(mode_t mode, bool* unsupported, std::string* error);
  bool BeginNamed(mode_t mode, std::string* error);
  bool LinkUnnamed(std::string* error);
};

// Makes SIGINT and SIGTERM remove the temporary files of outputs in
// progress before the process ends by the signal. Call once at the start,
// before any thread; a signal that was ignored when the program started
// stays ignored.
void RemoveTemporaryOutputsOnSignals();

// True when both paths name one existing file (through links too).
bool SameFile(const std::string& a, const std::string& b);

// Replaces every occurrence of the output's temporary name in `text` with
// the name that the user gave.
std::string WithFinalName(const OutputFile& output, std::string text);

}  // namespace pict_cli

#endif
