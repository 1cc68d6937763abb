/*
 * Names pict's own failures by looking their message text up again. NoteMessage files each
 * finished text in a small ring, with its code and the errno found among its arguments, and
 * NameOfOwnError searches that ring. The ring is per thread, so the lookup must run on the thread
 * that built the message, before eight newer ones overwrite it.
 */
#include "host/error_names.h"

#include <array>
#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

namespace pict_cli {
namespace {

// Indexed by the MessageCode value, so the entries must keep the order of the enumerators.
constexpr const char* kMessageIdentifiers[] = {
#define X(code, text) #code,
#include "host/messages.inc"
#undef X
};

constexpr int kOwnCodeBase = 1000;
constexpr int kUnknownCode = 999;
// Exclusive bound: ErrnoOfReason tries 1 to 199.
constexpr int kLargestErrno = 200;

struct NotedMessage {
  bool used = false;
  MessageCode code{};
  int systemError = 0;
  std::string text;
};

// The last messages built on this thread, newest at `next - 1`.
struct NotedMessages {
  std::array<NotedMessage, 8> entries;
  // Counts up without being reduced; the slot is taken modulo 8, so the tenth message lands in
  // entry 1.
  size_t next = 0;
};
thread_local NotedMessages tNoted;

// The errno whose strerror() text is `reason`, or 0. The texts of the
// errors the system names, read once (strerror of an unknown number writes
// a buffer that threads would share).
int ErrnoOfReason(std::string_view reason) {
  static const std::vector<std::pair<std::string, int>> kReasons = [] {
    std::vector<std::pair<std::string, int>> reasons;
    for (int e = 1; e < kLargestErrno; ++e)
      if (strerrorname_np(e) != nullptr) reasons.emplace_back(std::strerror(e), e);
    return reasons;
  }();
  for (const auto& [text, e] : kReasons)
    if (reason == text) return e;
  return 0;
}

}  // namespace

std::string MessageCodeName(MessageCode code) {
  // kContainerDamaged -> CONTAINER_DAMAGED.
  const char* identifier = kMessageIdentifiers[static_cast<size_t>(code)] + 1;
  std::string name;
  for (const char* c = identifier; *c; ++c) {
    if (std::isupper(static_cast<unsigned char>(*c)) && c != identifier) name += '_';
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  }
  return name;
}

void NoteMessage(MessageCode code, const std::string& text, std::initializer_list<std::string_view> args) {
  NotedMessage& entry = tNoted.entries[tNoted.next++ % tNoted.entries.size()];
  entry.used = true;
  entry.code = code;
  entry.text = text;
  // The slot is reused, so an errno left by an older message has to go.
  entry.systemError = 0;
  for (const std::string_view arg : args)
    if (const int e = ErrnoOfReason(arg); e != 0) entry.systemError = e;
}

ErrorName NameOfOwnError(const std::string& text) {
  for (size_t back = 1; back <= tNoted.entries.size(); ++back) {
    // With fewer than eight messages noted the subtraction wraps round, which still gives a valid
    // slot because 8 divides the range of size_t; such slots are unused and skipped.
    const NotedMessage& entry = tNoted.entries[(tNoted.next - back) % tNoted.entries.size()];
    if (!entry.used || entry.text != text) continue;
    if (entry.systemError != 0) {
      const char* name = strerrorname_np(entry.systemError);
      return {"system", entry.systemError, name ? name : "E" + std::to_string(entry.systemError)};
    }
    return {"pict", kOwnCodeBase + static_cast<int>(entry.code), MessageCodeName(entry.code)};
  }
  return {"pict", kUnknownCode, "UNKNOWN"};
}

}  // namespace pict_cli
