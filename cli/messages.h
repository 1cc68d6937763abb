// What `pict` tells people: the filter's return codes in words, and messages
// on stderr that name the file and the reason. Safe to call from the jobs of
// a batch conversion at the same time.
#ifndef PICT_CLI_MESSAGES_H
#define PICT_CLI_MESSAGES_H

#include <cstdint>
#include <string>

namespace pict_cli {

// Exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // a file failed
inline constexpr int kExitUsage = 2;    // the command line is wrong

// "ERROR_FILE_READ", or "unknown code" for a value that is not the filter's.
std::string CodeName(int32_t code);
// What the code means to someone converting a picture.
std::string CodeExplanation(int32_t code);
// "ERROR_FILE_READ (-7): the picture is cut short or ..."
std::string DescribeCode(int32_t code);

// Writes "pict: <text>\n" to stderr in one piece.
void PrintError(const std::string& text);
// "pict: <file>: <reason>".
void PrintFileError(const std::string& file, const std::string& reason);

// Replaces the progress line ("\r[k/n] name"); only called on a terminal.
void ShowProgress(const std::string& text);
void ClearProgress();

// Removes an output that a failed conversion left half written, when it is a
// regular file: never a device (/dev/full), a folder or what a link points at.
void RemovePartialOutput(const std::string& path);

}  // namespace pict_cli

#endif
