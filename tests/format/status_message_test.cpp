// A status in words: the reason's text with the byte, the opcode and its
// QuickDraw name, and the value filled in; a bare code in its own words.
#include <gtest/gtest.h>

#include <string>

#include "format/status.h"

namespace {

using pict::Failure;
using pict::Status;
using pict::StatusReason;

struct WordsCase {
  const char* name;
  Status status;
  std::string words;
};

class StatusWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(StatusWords, AreTheReasonsTextFilledIn) {
  const WordsCase& c = GetParam();
  EXPECT_EQ(pict::StatusMessage(c.status), c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Format, StatusWords,
    ::testing::Values(
        WordsCase{"Success", pict::kSuccess, ""},
        WordsCase{"BareCode", Status(ERROR_NO_MEMORY), "not enough memory for the picture's buffers or bitmap"},
        WordsCase{"HostsOwnResult", Status(0), "the host's callback ended the operation with its own result 0"},
        WordsCase{"OpcodeAndByte",
                  Failure(ERROR_FILE_READ, StatusReason::kEndsInsideOpcode).OfOpcode(0x9A).AtByte(1234),
                  "the picture ends inside opcode 0x009A (DirectBitsRect) at byte 1234"},
        WordsCase{"ShapeNamedFromVerbAndKind",
                  Failure(ERROR_FILE_READ, StatusReason::kEndsInsideOpcode).OfOpcode(0x5C).AtByte(600),
                  "the picture ends inside opcode 0x005C (fillSameOval) at byte 600"},
        WordsCase{"ReservedOpcode", Failure(ERROR_FILE_READ, StatusReason::kEndsInsideOpcode).OfOpcode(0x77).AtByte(0),
                  "the picture ends inside opcode 0x0077 (reserved) at byte 0"},
        WordsCase{"RecordPlaceWhenKnown",
                  Failure(ERROR_INVALID_REQUEST, StatusReason::kBitMapDepth).WithValue(7).OfOpcode(0x98).AtByte(552),
                  "a bit map of 7 bits per pixel (opcode 0x0098 (PackBitsRect) at byte 552)"},
        WordsCase{"NoRecordPlace", Failure(ERROR_INVALID_REQUEST, StatusReason::kBitMapDepth).WithValue(3),
                  "a bit map of 3 bits per pixel"}),
    [](const auto& info) { return info.param.name; });

// The place that knows what was read gives a bare failure its words; a
// failure with words of its own keeps them, and its code stays whichever.
TEST(StatusWords, ExplainedNeverReplacesTheFirstWords) {
  const Status place = Failure(SUCCESS, StatusReason::kEndsInsideOpcode).OfOpcode(0x20).AtByte(552);
  const Status bare = pict::Explained(Status(ERROR_FILE_READ), place);
  EXPECT_EQ(bare.code, ERROR_FILE_READ);
  EXPECT_EQ(pict::StatusMessage(bare), "the picture ends inside opcode 0x0020 (Line) at byte 552");
  const Status first = Failure(ERROR_NO_MEMORY, StatusReason::kNoMemoryForRow).WithValue(4096);
  EXPECT_EQ(pict::Explained(first, place), first);
  EXPECT_EQ(pict::Explained(pict::kSuccess, place), pict::kSuccess);
}

}  // namespace
