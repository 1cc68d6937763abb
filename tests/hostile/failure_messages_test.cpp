// What the plug-in says about a failure: the code of the entry point and,
// through fltLastMessage, the words of the status it returned, kept for the
// thread that made the call.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "hostile/hostile_helpers.h"
#include "support/hostile_pictures.h"

namespace {

using pict_test::FailingCall;
using pict_test::FailingPicture;
using pict_test::Filter;

// The last call's words, as a host fetches them: length first, then the text.
std::string LastMessage() {
  const int32_t length = Filter().lastMessage(nullptr, 0);
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  EXPECT_EQ(Filter().lastMessage(text.data(), static_cast<int32_t>(text.size())), length);
  text.resize(text.size() - 1);
  return text;
}

int32_t Call(const FailingPicture& picture, const char* name) {
  switch (picture.call) {
    case FailingCall::kInfo:
      return hostile::InfoOf(name, PICT_MODE_RASTER).result;
    case FailingCall::kRasterLoad:
      return hostile::LoadOf(name, PICT_MODE_RASTER).result;
    case FailingCall::kVectorLoad:
      return hostile::LoadOf(name, PICT_MODE_VECTOR).result;
  }
  return SUCCESS;
}

class FailureMessage : public ::testing::TestWithParam<FailingPicture> {};

TEST_P(FailureMessage, CodeAndWordsOfTheStatusReturned) {
  const FailingPicture& picture = GetParam();
  pict_test::KernelLeakCheck leaks;
  pict_test::MemoryPicture file(picture.name, picture.bytes);
  EXPECT_EQ(Call(picture, file.name()), picture.code);
  EXPECT_EQ(LastMessage(), picture.message);
}

INSTANTIATE_TEST_SUITE_P(Hostile, FailureMessage, ::testing::ValuesIn(pict_test::FailingPictures()),
                         [](const auto& info) { return info.param.name; });

TEST(FailureMessage, RequestsAndSuccessHaveTheirOwnWords) {
  InfoRequest request{};
  request.mode = 7;
  EXPECT_EQ(Filter().info(&request), ERROR_INVALID_REQUEST);
  EXPECT_EQ(LastMessage(), "the request's mode 7 is neither raster (0) nor vector (1)");
  EXPECT_EQ(Filter().info(nullptr), ERROR_INVALID_REQUEST);
  EXPECT_EQ(LastMessage(), "no request record was given");
  // A failure without words of its own says what its code means.
  LoadRequest vector{};
  vector.mode = PICT_MODE_VECTOR;
  EXPECT_EQ(Filter().load(&vector), ERROR_NO_VECTOR_HANDLE);
  EXPECT_EQ(LastMessage(), "no drawing was handed to the filter");

  pict_test::MemoryPicture drawing("drawing", pict_test::DrawingPicture(2));
  EXPECT_EQ(hostile::InfoOf(drawing.name(), PICT_MODE_RASTER).result, SUCCESS);
  EXPECT_EQ(Filter().lastMessage(nullptr, 0), 0);
  EXPECT_EQ(LastMessage(), "");
}

TEST(FailureMessage, ShortBuffersGetTheStartAndTheWholeLength) {
  InfoRequest request{};
  request.mode = 7;
  ASSERT_EQ(Filter().info(&request), ERROR_INVALID_REQUEST);
  const std::string whole = "the request's mode 7 is neither raster (0) nor vector (1)";
  char shortBuffer[9];
  std::memset(shortBuffer, 'x', sizeof shortBuffer);
  EXPECT_EQ(Filter().lastMessage(shortBuffer, sizeof shortBuffer), static_cast<int32_t>(whole.size()));
  EXPECT_STREQ(shortBuffer, "the requ");
  char untouched = 'x';
  EXPECT_EQ(Filter().lastMessage(&untouched, 0), static_cast<int32_t>(whole.size()));
  EXPECT_EQ(untouched, 'x');
}

// Batch hosts call the entry points from many threads: each thread reads the
// words of its own last call, whatever the others fail on meanwhile.
TEST(FailureMessage, EachThreadKeepsTheWordsOfItsOwnCall) {
  const std::vector<FailingPicture> pictures = pict_test::FailingPictures();
  std::vector<const FailingPicture*> chosen;
  for (const FailingPicture& picture : pictures)
    if (picture.name == "SecondHeaderOp" || picture.name == "CutInsideALine") chosen.push_back(&picture);
  ASSERT_EQ(chosen.size(), 2u);
  ASSERT_NE(chosen[0]->message, chosen[1]->message);
  pict_test::MemoryPicture first(chosen[0]->name, chosen[0]->bytes);
  pict_test::MemoryPicture second(chosen[1]->name, chosen[1]->bytes);
  const pict_test::MemoryPicture* files[] = {&first, &second};

  std::atomic<int> mismatches{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      const FailingPicture& mine = *chosen[t % 2];
      for (int i = 0; i < 100; ++i) {
        const int32_t code = hostile::InfoOf(files[t % 2]->name(), PICT_MODE_RASTER).result;
        if (code != mine.code || LastMessage() != mine.message) ++mismatches;
      }
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
