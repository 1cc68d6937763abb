// What `pict` tells people: every message of its own from one table keyed by
// code, the filter's return codes in words, and messages on stderr that name
// the file and the reason. Safe to call from the jobs of a batch conversion
// at the same time.
#ifndef PICT_HOST_MESSAGES_H
#define PICT_HOST_MESSAGES_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace pict_cli {

// Exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // a file failed
inline constexpr int kExitUsage = 2;    // the command line is wrong
inline constexpr int kExitPartial = 3;  // an image was written with rows missing

// Every message that `pict` writes in its own words, by code: the list is
// host/messages.inc, one line a message, so that adding one is one line there.
// The filter's codes have their words in format/status.h (StatusName,
// StatusExplanation).

enum class MessageCode {
#define X(code, text) code,
#include "host/messages.inc"
#undef X
};

// The message of `code` with {1}, {2}, ... replaced by `args` in order.
std::string Message(MessageCode code, std::initializer_list<std::string_view> args = {});

// "ERROR_FILE_READ (-7): the picture is cut short or ...", or "unknown code
// (-426): ..." for a value that is not one of the filter's codes.
std::string DescribeCode(int32_t code);
// "ERROR_FILE_READ", or "unknown code".
std::string CodeName(int32_t code);
// Why something failed: "NAME (code): reason", `reason` alone for a failure
// of pict's own (code SUCCESS), or DescribeCode(code) when there is no reason
// more precise than the code's own words.
std::string FailureText(int32_t code, const std::string& reason);
// Why the filter failed is the filter's to say: FilterFailureReason
// (host/filter_host.h).

// Reports how one file ended: its warning, then why it failed or what it
// lacks; the exit status that follows (success, failure or partial).
int ReportFile(const std::string& file, bool failed, bool partial, const std::string& message,
               const std::string& warning);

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
