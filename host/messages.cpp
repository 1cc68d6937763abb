/*
 * Builds pict's messages from numbered templates and writes errors and progress to stderr. Message
 * also notes each text it builds, so that the error can be named later. Errors and the progress
 * line share one mutex and one flag, which lets an error erase the progress line before it prints.
 */
#include "host/messages.h"

#include <sys/stat.h>

#include <cstdio>
#include <mutex>

#include "format/status.h"
#include "host/error_names.h"

namespace pict_cli {
namespace {

constexpr const char* kMessageTexts[] = {
#define X(code, text) text,
#include "host/messages.inc"
#undef X
};

std::mutex& OutputMutex() {
  static std::mutex mutex;
  return mutex;
}

bool progressShown = false;  // guarded by OutputMutex()

// The caller holds OutputMutex(). Returns to the start of the line and erases it; the flag is left
// for ClearProgress to reset.
void ClearProgressLocked() {
  if (progressShown) std::fputs("\r\033[K", stderr);
}

}  // namespace

std::string Message(MessageCode code, std::initializer_list<std::string_view> args) {
  const std::string_view text = kMessageTexts[static_cast<size_t>(code)];
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // "{n}" with n from 1 to 9 stands for the nth argument.
    if (text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' && text[i + 2] == '}') {
      const size_t index = static_cast<size_t>(text[i + 1] - '1');
      // A placeholder without an argument vanishes. Arguments are not scanned again, so a file
      // name holding "{1}" stays as it is.
      if (index < args.size()) out += *(args.begin() + index);
      i += 2;
      continue;
    }
    out += text[i];
  }
  // Noted only once expanded, since NameOfOwnError compares whole texts.
  NoteMessage(code, out, args);
  return out;
}

std::string CodeName(int32_t code) {
  const char* name = pict::StatusName(code);
  return name ? name : "unknown code";
}

std::string DescribeCode(int32_t code) {
  const char* explanation = pict::StatusExplanation(code);
  return CodeName(code) + " (" + std::to_string(code) +
         "): " + (explanation ? explanation : "the filter failed in a way it does not name");
}

std::string FailureText(int32_t code, const std::string& reason) {
  if (code == SUCCESS) return reason;
  if (reason.empty()) return DescribeCode(code);
  return CodeName(code) + " (" + std::to_string(code) + "): " + reason;
}

void PrintError(const std::string& text) {
  const std::string line = "pict: " + text + "\n";
  std::lock_guard<std::mutex> lock(OutputMutex());
  ClearProgressLocked();
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void PrintFileError(const std::string& file, const std::string& reason) { PrintError(file + ": " + reason); }

int ReportFile(const std::string& file, bool failed, bool partial, const std::string& message,
               const std::string& warning) {
  if (!warning.empty()) PrintFileError(file, Message(MessageCode::kWarning, {warning}));
  if (failed || partial) PrintFileError(file, message);
  // Failure outranks a partial result; a warning alone still gives kExitSuccess.
  return failed ? kExitFailure : partial ? kExitPartial : kExitSuccess;
}

void ShowProgress(const std::string& text) {
  std::lock_guard<std::mutex> lock(OutputMutex());
  // No newline, so the next progress text or error overwrites this one in place.
  std::fputs(("\r\033[K" + text).c_str(), stderr);
  std::fflush(stderr);
  progressShown = true;
}

void ClearProgress() {
  std::lock_guard<std::mutex> lock(OutputMutex());
  ClearProgressLocked();
  progressShown = false;
  std::fflush(stderr);
}

void RemovePartialOutput(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link, like a device or a pipe given as output, is
  // left in place.
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
}

}  // namespace pict_cli
