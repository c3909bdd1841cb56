#include "cli/adapter_gate.h"

#include <algorithm>

#include "job/front_end.h"
#include "printable_text.h"

namespace varnel::cli {

namespace {

void SayRefusal(std::FILE* err, const std::string& reason) {
  std::fprintf(err, "varnel-cli: %s; nothing was sent\n", reason.c_str());
  std::fflush(err);
}

std::optional<std::string> RepeatedId(std::vector<std::string> ids) {
  std::sort(ids.begin(), ids.end());
  const auto repeated = std::adjacent_find(ids.begin(), ids.end());
  if (repeated == ids.end()) return std::nullopt;
  return *repeated;
}

}  // namespace

bool ExpectedAdaptersAttached(const std::string& linkLibraryFile,
                              const std::optional<ExpectedAdapters>& expected, std::FILE* err) {
  if (!expected) return true;
  FrontEnd frontEnd(linkLibraryFile);
  const ExpectedAdaptersCheck check = CheckExpectedAdapters(frontEnd, *expected);
  if (!check.refusal) return true;
  SayRefusal(err, *check.refusal);
  return false;
}

bool GangAdaptersAcceptable(const std::vector<std::string>& listed,
                            const std::optional<ExpectedAdapters>& expected, std::FILE* err) {
  if (const std::optional<std::string> id = RepeatedId(listed)) {
    SayRefusal(err, "the link library lists two adapters with the ID " + PrintableText(*id) +
                        ": a gang cannot tell them apart");
    return false;
  }
  if (!expected) return true;
  if (const std::optional<std::string> mismatch = ExpectedAdaptersMismatch(*expected, listed)) {
    SayRefusal(err, *mismatch);
    return false;
  }
  return true;
}

}  // namespace varnel::cli
