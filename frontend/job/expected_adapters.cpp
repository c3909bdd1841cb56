/*
 * Checks the attached adapters against what the command line expects, either a bare number or a
 * list of IDs. ParseExpectedAdapters turns the option's text into one of the two, and
 * CheckExpectedAdapters lists the adapters and has ExpectedAdaptersMismatch compare them. A result
 * without a value means failure from the parser, with the reason in `error`, but agreement from
 * the comparison. IDs are sorted in port order and made printable before they appear in a mismatch
 * text, except that a count mismatch lists the attached ones in the order given.
 */
#include "job/expected_adapters.h"

#include <algorithm>
#include <charconv>

#include "adapter/port_id.h"
#include "job/link_adapters.h"
#include "printable_text.h"

namespace varnel {

namespace {

// A bench counts its sockets in tens at most; a larger number is a typing error.
constexpr std::size_t kMostExpectedAdapters = 1000;

// Empty text is not a number, so it goes on to the ID loop, which refuses it as an empty ID.
bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Joined(const std::vector<std::string>& ids) {
  std::string text;
  for (const std::string& id : ids) text += (text.empty() ? "" : ", ") + PrintableText(id);
  return text.empty() ? "none" : text;
}

std::string AdapterCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " adapter" : " adapters");
}

void SortInPortOrder(std::vector<std::string>& ids) {
  std::sort(ids.begin(), ids.end(),
            [](const std::string& a, const std::string& b) { return adapter::PortIdLess(a, b); });
}

// The IDs of `from` that `other` lacks, in port order.
std::vector<std::string> Lacking(std::vector<std::string> from,
                                 const std::vector<std::string>& other) {
  // `from` is the function's own copy, so the caller's list stays whole. IDs must match exactly,
  // including case.
  std::erase_if(from, [&](const std::string& id) {
    return std::find(other.begin(), other.end(), id) != other.end();
  });
  SortInPortOrder(from);
  return from;
}

}  // namespace

std::optional<ExpectedAdapters> ParseExpectedAdapters(std::string_view text, std::string& error) {
  ExpectedAdapters expected;
  // Text of digits alone is taken as a count, so a single ID such as "12" cannot be given; "12,13"
  // is read as two IDs because of the comma.
  if (AllDigits(text)) {
    std::size_t count = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), count);
    // A number too large for the type shows up in `status`, not in `count`, so both are checked.
    if (status != std::errc() || end != text.data() + text.size() || count == 0 ||
        count > kMostExpectedAdapters) {
      error = "--expect-adapters needs a number of adapters from 1 to " +
              std::to_string(kMostExpectedAdapters) + ", or their IDs";
      return std::nullopt;
    }
    expected.count = count;
    return expected;
  }
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    // Without a further comma, the length is a huge value that substr cuts at the end of the text.
    // For "A,B" the first pass takes "A" and moves to 2, the second takes "B" and leaves the loop.
    const std::string_view id = text.substr(start, comma - start);
    // Catches empty text, a leading or doubled comma and a trailing one: after "A," the start
    // equals the text's length, where substr gives an empty view instead of throwing.
    if (id.empty()) {
      error =
          "--expect-adapters needs a number of adapters or their IDs, separated by commas "
          "(see --list-adapters)";
      return std::nullopt;
    }
    if (std::find(expected.ids.begin(), expected.ids.end(), id) != expected.ids.end()) {
      error = "--expect-adapters names " + PrintableText(std::string(id)) + " twice";
      return std::nullopt;
    }
    expected.ids.emplace_back(id);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  SortInPortOrder(expected.ids);
  return expected;
}

std::optional<std::string> ExpectedAdaptersMismatch(const ExpectedAdapters& expected,
                                                    const std::vector<std::string>& attached) {
  if (expected.count) {
    if (attached.size() == *expected.count) return std::nullopt;
    const std::size_t wanted = *expected.count;
    // The sizes are unsigned, so each branch subtracts the smaller from the larger. Expecting 4
    // with 3 attached gives "1 adapter missing".
    const std::string difference = attached.size() < wanted
                                       ? AdapterCount(wanted - attached.size()) + " missing"
                                       : AdapterCount(attached.size() - wanted) + " too many";
    return "expected " + AdapterCount(wanted) + ", " + std::to_string(attached.size()) +
           " attached (" + difference + "); attached: " + Joined(attached);
  }
  // Taking the difference both ways makes the order of the lists irrelevant. Expecting A and B
  // with B and C attached gives "missing A; extra C".
  const std::vector<std::string> missing = Lacking(expected.ids, attached);
  const std::vector<std::string> extra = Lacking(attached, expected.ids);
  if (missing.empty() && extra.empty()) return std::nullopt;
  std::string text = "not the adapters expected:";
  if (!missing.empty()) text += " missing " + Joined(missing);
  if (!extra.empty()) text += std::string(missing.empty() ? "" : ";") + " extra " + Joined(extra);
  return text;
}

ExpectedAdaptersCheck CheckExpectedAdapters(FrontEnd& frontEnd, const ExpectedAdapters& expected) {
  ExpectedAdaptersCheck check;
  const LinkAdapters adapters = ListNamedLinkAdapters(frontEnd);
  const std::string library = PrintableText(frontEnd.LinkModule.libraryFile);
  // Each failure to list returns with a refusal and an empty `attached`, so no comparison is made
  // against a list that was never obtained.
  switch (adapters.result) {
    case LinkAdapters::Result::kLibraryNotLoadable:
      check.refusal = "cannot load the link library " + library + ": " +
                      PrintableText(frontEnd.LastJob.linkLibraryError);
      return check;
    case LinkAdapters::Result::kListingFailed:
    case LinkAdapters::Result::kBusy:
      check.refusal = "the link library " + library + " could not list the adapters";
      return check;
    case LinkAdapters::Result::kListed:
      break;
  }
  // This refuses a bare count as well, although a count needs no IDs to compare.
  if (!adapters.named) {
    check.refusal = "the link library " + library +
                    " gives no adapter IDs: the expected adapters cannot be checked";
    return check;
  }
  // The list is filled in before the comparison, so the caller has it on a match and on a mismatch
  // alike.
  check.attached = adapters.ids;
  check.refusal = ExpectedAdaptersMismatch(expected, check.attached);
  return check;
}

}  // namespace varnel
