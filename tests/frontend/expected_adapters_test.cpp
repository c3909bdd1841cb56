// A bench's expected adapters (--expect-adapters): the value as given, and the attached adapters
// compared with it, as both programs check them before a job or a gang's set.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/adapter_gate.h"
#include "job/expected_adapters.h"

namespace {

using varnel::ExpectedAdapters;
using varnel::ExpectedAdaptersMismatch;
using varnel::ParseExpectedAdapters;
using Ids = std::vector<std::string>;

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value; on a parse
// failure the caller goes on with an empty ExpectedAdapters.
ExpectedAdapters Parsed(const std::string& text) {
  std::string error;
  const std::optional<ExpectedAdapters> expected = ParseExpectedAdapters(text, error);
  EXPECT_TRUE(expected) << text << ": " << error;
  return expected.value_or(ExpectedAdapters{});
}

TEST(ExpectedAdapters, ACountOrIdsInPortOrderElseTheProblem) {
  struct Case {
    std::string text;
    std::optional<std::size_t> count;
    Ids ids;
    // Part of the message wanted; empty means that the text must parse.
    std::string error;
  };
  // The IDs come back in port order, with their numbers compared by value: virtual-2 comes before
  // virtual-10, which a plain text sort would reverse. 0 and 1001 lie just outside the range, and
  // the long run of nines does not fit in 64 bits yet must give the same range message. An empty
  // item is refused at the start, in the middle or at the end of a list.
  const Case cases[] = {
      {"4", 4, {}, ""},
      {"1", 1, {}, ""},
      {"virtual-10,virtual-2", std::nullopt, {"virtual-2", "virtual-10"}, ""},
      {"1-1.2", std::nullopt, {"1-1.2"}, ""},
      {"0", std::nullopt, {}, "--expect-adapters needs a number of adapters from 1 to 1000"},
      {"1001", std::nullopt, {}, "--expect-adapters needs a number of adapters from 1 to 1000"},
      {"99999999999999999999999", std::nullopt, {}, "from 1 to 1000"},
      {"", std::nullopt, {}, "separated by commas"},
      {"1-1,,1-2", std::nullopt, {}, "separated by commas"},
      {"1-1,", std::nullopt, {}, "separated by commas"},
      {"1-1,1-2,1-1", std::nullopt, {}, "--expect-adapters names 1-1 twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<ExpectedAdapters> expected = ParseExpectedAdapters(c.text, error);
    if (!c.error.empty()) {
      EXPECT_FALSE(expected);
      // Searches for a part of the message, so a row can quote just the words that tell its
      // problem apart.
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    // Fatal, because the lines below dereference the optional.
    ASSERT_TRUE(expected) << error;
    // An empty optional equals only another empty one, so a list of IDs must leave count unset.
    EXPECT_EQ(expected->count, c.count);
    EXPECT_EQ(expected->ids, c.ids);
  }
}

TEST(ExpectedAdapters, AttachedAdaptersAgainstTheExpectedOnes) {
  struct Case {
    std::string expected;
    Ids attached;
    // The complete message, or nullopt when the attached adapters are the expected ones.
    std::optional<std::string> mismatch;
  };
  // A count is checked against the number attached only, while a list of IDs names what is missing
  // and then what is extra. Neither list depends on the order given: 1-10 is attached ahead of 1-2
  // but reported after it, and "1-2,1-1" matches 1-1 and 1-2.
  const Case cases[] = {
      {"3", {"virtual-1", "virtual-2", "virtual-3"}, std::nullopt},
      // A dead socket on a bench of four.
      {"4",
       {"virtual-1", "virtual-3", "virtual-4"},
       "expected 4 adapters, 3 attached (1 adapter missing); attached: virtual-1, virtual-3, "
       "virtual-4"},
      {"1",
       {"1-1", "1-2"},
       "expected 1 adapter, 2 attached (1 adapter too many); attached: 1-1, 1-2"},
      {"2", {}, "expected 2 adapters, 0 attached (2 adapters missing); attached: none"},
      {"virtual-1,virtual-2,virtual-3,virtual-4",
       {"virtual-1", "virtual-3", "virtual-4"},
       "not the adapters expected: missing virtual-2"},
      // The right number, but one socket's adapter moved to a port the bench does not use.
      {"1-1,1-2", {"1-1", "1-3"}, "not the adapters expected: missing 1-2; extra 1-3"},
      {"1-1", {"1-1", "1-10", "1-2"}, "not the adapters expected: extra 1-2, 1-10"},
      {"1-1,1-2", {}, "not the adapters expected: missing 1-1, 1-2"},
      {"1-2,1-1", {"1-1", "1-2"}, std::nullopt},
      // IDs are compared as they are spelt.
      {"Hub1-Port2",
       {"hub1-port2"},
       "not the adapters expected: missing Hub1-Port2; extra hub1-port2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(ExpectedAdaptersMismatch(Parsed(c.expected), c.attached), c.mismatch);
  }
}

// Two adapters under one ID would share one worker: one of their chips would go unprogrammed
// while the set passed.
TEST(GangAdapters, ARepeatedIdOrAnUnexpectedSetIsRefused) {
  struct Case {
    Ids listed;
    // nullopt stands for a run without expected adapters, where a repeated ID is still refused.
    std::optional<std::string> expected;
    std::string refusal;  // empty: accepted
  };
  // In the fourth row the three listed adapters do match the count of 3, but the repeated ID is
  // refused all the same.
  const Case cases[] = {
      {{"1-1", "1-2"}, std::nullopt, ""},
      {{"1-1", "1-2"}, "2", ""},
      {{"unknown", "unknown"},
       std::nullopt,
       "varnel-cli: the link library lists two adapters with the ID unknown: a gang cannot tell "
       "them apart; nothing was sent\n"},
      {{"1-1", "1-2", "1-1"}, "3", "two adapters with the ID 1-1"},
      {{"1-1", "1-2"},
       "3",
       "varnel-cli: expected 3 adapters, 2 attached (1 adapter missing); attached: 1-1, 1-2; "
       "nothing was sent\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed.size());
    std::optional<ExpectedAdapters> expected;
    if (c.expected) expected = Parsed(*c.expected);
    // Takes the place of the error stream, so the refusal can be read back; the file is removed
    // when it is closed.
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    const bool accepted = varnel::cli::GangAdaptersAcceptable(c.listed, expected, err);
    // The position is at the end after writing, and C requires repositioning between writing to a
    // stream and reading from it.
    std::rewind(err);
    char said[512] = {};
    // Reading one byte less than the buffer holds keeps a terminating zero, so said can be printed
    // as a C string if the check fails.
    const std::size_t length = std::fread(said, 1, sizeof said - 1, err);
    std::fclose(err);
    EXPECT_EQ(accepted, c.refusal.empty());
    // An empty refusal is found in any text, so for accepted rows the check above is the one that
    // decides.
    EXPECT_NE(std::string(said, length).find(c.refusal), std::string::npos) << said;
  }
}

}  // namespace
