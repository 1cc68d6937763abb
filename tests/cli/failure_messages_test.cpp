// pict prints the filter's own words for a failure, after the code, in the
// shape "pict: FILE: ERROR_FILE_READ (-7): <words>"; with a filter that has
// no words to give, the code's.
#include <gtest/gtest.h>

#include <string>

#include "abi/pict_filter.h"
#include "cli/cli_helpers.h"
#include "support/hostile_pictures.h"
#include "support/picture_builder.h"

namespace pict_test {
namespace {

std::string CodeWords(int32_t code) {
  switch (code) {
    case ERROR_FILE_READ:
      return "ERROR_FILE_READ (-7)";
    case ERROR_INVALID_REQUEST:
      return "ERROR_INVALID_REQUEST (-9)";
    default:
      return "code " + std::to_string(code);
  }
}

// The command that makes the failing call: info asks fltInfo; a PNG is
// loaded in raster mode, an SVG in vector mode.
std::vector<std::string> CommandFor(const FailingPicture& picture, const std::string& in) {
  switch (picture.call) {
    case FailingCall::kInfo:
      return {"info", in};
    case FailingCall::kRasterLoad:
      return {"convert", in, TempDir() + "/out.png"};
    case FailingCall::kVectorLoad:
      return {"convert", in, TempDir() + "/out.svg"};
  }
  return {};
}

class PictFailureMessage : public ::testing::TestWithParam<FailingPicture> {};

TEST_P(PictFailureMessage, PrintsTheFiltersWordsAfterTheCode) {
  const FailingPicture& picture = GetParam();
  const std::string in = WriteTempFile(picture.name + ".pict", picture.bytes);
  const RunResult run = RunPict(CommandFor(picture, in));
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::string words = picture.pictWords.empty() ? picture.message : picture.pictWords;
  EXPECT_CONTAINS(run.err, "pict: " + in + ": " + CodeWords(picture.code) + ": " + words + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cli, PictFailureMessage, ::testing::ValuesIn(FailingPictures()),
                         [](const auto& info) { return info.param.name; });

// A filter of the kind that gives codes alone: its failures are told in the
// code's words, and the exit status is the same.
TEST(PictFailureMessage, FilterWithoutMessagesGivesTheCodesWords) {
  const std::string older = std::string(PICT_BUILD_DIR) + "/test-libs/older-filter/libolder_filter.so";
  PictureBuilder header;
  header.Preamble().HeaderV2(0, 0, 10, 10);
  const std::string in = WriteTempFile("header.pict", header.bytes());
  const RunResult run = RunPict({"--filter", older, "info", in});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_CONTAINS(
      run.err,
      "pict: " + in + ": ERROR_FILE_READ (-7): the picture is cut short or its header is not a picture header\n");
  EXPECT_EQ(run.err.find("OpEndPic"), std::string::npos) << run.err;
}

// pict hands a picture without its preamble to the filter behind 512 bytes
// of its own, and says so beside the filter's byte offsets.
TEST(PictFailureMessage, BytesOfAPictureWithoutPreambleCountPictsOwn) {
  PictureBuilder header;
  header.HeaderV2(0, 0, 10, 10);
  const std::string in = WriteTempFile("bare.pict", header.bytes());
  const RunResult run = RunPict({"info", in});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_CONTAINS(run.err,
                  "ERROR_FILE_READ (-7): the picture ends at byte 552 without its end opcode (OpEndPic, "
                  "0x00FF) (bytes counted with the 512-byte preamble that pict puts before a picture "
                  "without one)\n");
}

}  // namespace
}  // namespace pict_test
