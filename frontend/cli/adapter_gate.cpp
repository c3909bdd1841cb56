/*
 * Two gates asked before anything is sent: each takes a refusal text from the adapter checks,
 * prints it as one line on `err` and returns false, while a pass prints nothing and returns true.
 */
#include "cli/adapter_gate.h"

#include "gang/gang_adapter_check.h"
#include "job/front_end.h"

namespace varnel::cli {

namespace {

void SayRefusal(std::FILE* err, const std::string& reason) {
  std::fprintf(err, "varnel-cli: %s; nothing was sent\n", reason.c_str());
  std::fflush(err);
}

}  // namespace

bool ExpectedAdaptersAttached(const std::string& linkLibraryFile,
                              const std::optional<ExpectedAdapters>& expected, std::FILE* err) {
  // Returning before the FrontEnd is built means that a run without --expect-adapters lists no
  // adapters here.
  if (!expected) return true;
  FrontEnd frontEnd(linkLibraryFile);
  const ExpectedAdaptersCheck check = CheckExpectedAdapters(frontEnd, *expected);
  if (!check.refusal) return true;
  SayRefusal(err, *check.refusal);
  return false;
}

bool GangAdaptersAcceptable(const std::vector<std::string>& listed,
                            const std::optional<ExpectedAdapters>& expected, std::FILE* err) {
  const std::optional<std::string> refusal = gang::GangAdaptersRefusal(listed, expected);
  if (refusal) SayRefusal(err, *refusal);
  return !refusal;
}

}  // namespace varnel::cli
