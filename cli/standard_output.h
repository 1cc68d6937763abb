// Outputs named "-": written to a temporary file and copied to standard
// output once complete (standard output may be a file that the shell opened,
// which no rename may replace). Every writer (the filter's picture save and the
// vector library's export among them) writes a file by name, so that the
// bytes on standard output are those that the file route writes.
#ifndef PICT_CLI_STANDARD_OUTPUT_H
#define PICT_CLI_STANDARD_OUTPUT_H

#include <string>

namespace pict_cli {

class OutputTarget {
 public:
  // `out` as given; `extension` ("png") names the temporary file's kind.
  OutputTarget(const std::string& out, const std::string& extension);
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;
  // Removes the temporary file.
  ~OutputTarget();

  // False with a reason when no temporary file could be made.
  bool ready(std::string* error) const;
  // Where the writer writes: `out` itself, or the temporary file.
  const std::string& path() const { return path_; }
  // Copies the temporary file to standard output (nothing to do for a
  // file); false with a reason when standard output does not take it all.
  bool Deliver(std::string* error) const;
  // `text` with the temporary file's name replaced by "standard output".
  std::string Shown(std::string text) const;

 private:
  bool toStandardOutput_ = false;
  std::string path_;
  std::string error_;
};

}  // namespace pict_cli

#endif
