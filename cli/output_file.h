// Outputs that appear whole or not at all. A regular file is written under a
// temporary name in its own folder and renamed into place once it is
// complete, so that a full disk, a failed conversion or an interruption
// never leaves a truncated file under the final name (and an earlier file of
// that name stays as it was). Outputs that are not regular files (a device
// such as /dev/full or /dev/stdout, a pipe) are written directly.
#ifndef PICT_CLI_OUTPUT_FILE_H
#define PICT_CLI_OUTPUT_FILE_H

#include <string>

namespace pict_cli {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file unless it was committed.
  ~OutputFile();

  // Sets up the output for `finalPath`. False with a reason when the
  // temporary file cannot be created (a folder that does not exist or
  // cannot be written).
  bool Begin(const std::string& finalPath, std::string* error);
  // Where the writers write: the temporary file, or the output itself.
  const std::string& writePath() const { return direct_ ? final_ : temporary_; }
  // The name that messages show.
  const std::string& finalPath() const { return shown_; }
  // Renames the finished output into place. False with the system's reason.
  bool Commit(std::string* error);
  // Removes the temporary file (a direct output stays as the writer left it).
  void Discard();

 private:
  std::string shown_;      // as given
  std::string final_;      // where the output ends up (a link's target)
  std::string temporary_;  // empty for a direct output
  bool direct_ = false;
  int slot_ = -1;  // the temporary file's entry for the signal handler
};

// Makes SIGINT and SIGTERM remove the temporary files of outputs in
// progress before the process ends by the signal. Call once at the start,
// before any thread; a signal that was ignored when the program started
// stays ignored.
void RemoveTemporaryOutputsOnSignals();

// Replaces every occurrence of the output's temporary name in `text` with
// the name that the user gave.
std::string WithFinalName(const OutputFile& output, std::string text);

}  // namespace pict_cli

#endif
