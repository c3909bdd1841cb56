/*
 * Asks one link library for its adapters and turns the answer into lines on `out` or into an exit
 * status with its line on `err`. ListAdapters settles a busy adapter itself, lets NoAdapterListed
 * judge the other results, and prints IDs only when that returns nothing.
 */
#include "cli/adapter_list.h"

#include <string>

#include "job/front_end.h"
#include "job/link_adapters.h"
#include "os/adapter_nodes.h"
#include "printable_text.h"

namespace varnel::cli {

namespace {

// The same status as a job that passed: the listing did all it was asked.
constexpr ExitStatus kAdaptersListed = kProgrammedAndVerified;

std::string AdapterLine(const std::string& id, bool systemAdapter) {
  // An empty ID still stands for one adapter: NoAdapterListed asks whether the list is empty, not
  // whether the ID is.
  if (id.empty()) return "first adapter (the link library gives no adapter IDs)";
  std::string line = PrintableText(id);
  if (!systemAdapter) return line;
  // Two spaces set the nodes off from the ID, one space parts them from each other: ID "1-2" with
  // nodes "a" and "b" gives "1-2  a b".
  const char* separator = "  ";
  for (const std::string& node : AdapterNodesOf(id)) {
    line += separator;
    line += PrintableText(node);
    separator = " ";
  }
  return line;
}

}  // namespace

std::optional<ExitStatus> NoAdapterListed(const LinkAdapters& adapters, const FrontEnd& frontEnd,
                                          std::FILE* err) {
  const std::string library = PrintableText(frontEnd.LinkModule.libraryFile);
  switch (adapters.result) {
    case LinkAdapters::Result::kLibraryNotLoadable:
      std::fprintf(err, "varnel-cli: cannot load the link library %s: %s\n", library.c_str(),
                   PrintableText(frontEnd.LastJob.linkLibraryError).c_str());
      return kNoAdapter;
    case LinkAdapters::Result::kListingFailed:
      std::fprintf(err, "varnel-cli: the link library %s could not list the adapters\n",
                   library.c_str());
      return kNoAdapter;
    case LinkAdapters::Result::kBusy:
      return std::nullopt;
    case LinkAdapters::Result::kListed:
      break;
  }
  if (!adapters.ids.empty()) return std::nullopt;
  std::fprintf(err, "varnel-cli: no adapter found (link library %s)\n", library.c_str());
  return kNoAdapter;
}

ExitStatus ListAdapters(const CommandLine& commandLine, std::FILE* out, std::FILE* err) {
  FrontEnd frontEnd(commandLine.linkLibraryFile);
  const LinkAdapters adapters = ListLinkAdapters(frontEnd);
  // Must come before NoAdapterListed, which returns nothing for kBusy: without this test a busy
  // adapter would reach the loop below and end as kAdaptersListed.
  if (adapters.result == LinkAdapters::Result::kBusy) {
    std::fprintf(err, "varnel-cli: adapter busy: another job is using it\n");
    return kAdapterBusy;
  }
  if (const std::optional<ExitStatus> refusal = NoAdapterListed(adapters, frontEnd, err)) {
    return *refusal;
  }
  for (const std::string& id : adapters.ids) {
    std::fprintf(out, "%s\n", AdapterLine(id, frontEnd.SystemAdapter.has_value()).c_str());
  }
  std::fflush(out);
  return kAdaptersListed;
}

}  // namespace varnel::cli
