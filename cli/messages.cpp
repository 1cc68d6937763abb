#include "cli/messages.h"

#include <sys/stat.h>

#include <cstdio>
#include <mutex>

#include "abi/pict_filter.h"

namespace pict_cli {
namespace {

struct CodeText {
  int32_t code;
  const char* name;
  const char* explanation;
};

constexpr CodeText kCodeTexts[] = {
    {SUCCESS, "SUCCESS", "no error"},
    {ERROR_NO_MEMORY, "ERROR_NO_MEMORY", "not enough memory for the picture's buffers or bitmap"},
    {END_OF_PICTURE, "END_OF_PICTURE", "the picture ends before any image"},
    {ERROR_FILE_WRITE, "ERROR_FILE_WRITE", "the output was not written in full (is the disk full?)"},
    {ERROR_FILE_READ, "ERROR_FILE_READ", "the picture is cut short or its header is not a picture header"},
    {ERROR_INVALID_REQUEST, "ERROR_INVALID_REQUEST",
     "the picture holds a depth, layout or opcode that cannot be decoded"},
    {ERROR_FILE_OPEN, "ERROR_FILE_OPEN", "the file cannot be opened"},
    {ERROR_UNSUPPORTED_COMPRESSION, "ERROR_UNSUPPORTED_COMPRESSION",
     "the picture holds a QuickTime-compressed image, which cannot be decoded"},
    {ERROR_NO_VECTOR_HANDLE, "ERROR_NO_VECTOR_HANDLE", "no drawing was handed to the filter"},
    {ERROR_FILE_ACCESS, "ERROR_FILE_ACCESS", "the file cannot be opened for reading or created for writing"},
    {ERROR_BITS_PER_PIXEL, "ERROR_BITS_PER_PIXEL", "the depth is not 1, 4, 8, 16 or 24 bits per pixel"},
    {ERROR_VECTOR_LIBRARY, "ERROR_VECTOR_LIBRARY", "the vector library cannot be loaded or lacks a function"},
};

const CodeText* FindCode(int32_t code) {
  for (const CodeText& entry : kCodeTexts)
    if (entry.code == code) return &entry;
  return nullptr;
}

std::mutex& OutputMutex() {
  static std::mutex mutex;
  return mutex;
}

bool progressShown = false;  // guarded by OutputMutex()

void ClearProgressLocked() {
  if (progressShown) std::fputs("\r\033[K", stderr);
}

}  // namespace

std::string CodeName(int32_t code) {
  const CodeText* entry = FindCode(code);
  return entry ? entry->name : "unknown code";
}

std::string CodeExplanation(int32_t code) {
  const CodeText* entry = FindCode(code);
  return entry ? entry->explanation : "the filter failed in a way it does not name";
}

std::string DescribeCode(int32_t code) {
  return CodeName(code) + " (" + std::to_string(code) + "): " + CodeExplanation(code);
}

void PrintError(const std::string& text) {
  const std::string line = "pict: " + text + "\n";
  std::lock_guard<std::mutex> lock(OutputMutex());
  ClearProgressLocked();
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void PrintFileError(const std::string& file, const std::string& reason) { PrintError(file + ": " + reason); }

void ShowProgress(const std::string& text) {
  std::lock_guard<std::mutex> lock(OutputMutex());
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
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
}

}  // namespace pict_cli
