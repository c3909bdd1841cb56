#include "cli/gang_session.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "cli/adapter_gate.h"
#include "cli/adapter_id_column.h"
#include "cli/gang_adapter_listing.h"
#include "cli/gang_set.h"
#include "cli/image_watch.h"
#include "cli/operator_input.h"
#include "cli/series.h"
#include "cli/session_inputs.h"
#include "os/host_facts.h"
#include "os/process_hygiene.h"
#include "os/system_text.h"
#include "os/terminal.h"
#include "printable_text.h"
#include "report/job_outcome.h"
#include "report/loaded_image.h"

namespace varnel::cli {

namespace {

void Say(const std::string& line) {
  std::printf("%s\n", ShowableText(stdout, line).c_str());
  std::fflush(stdout);
}

// Every worker loads the image the gang loaded, in the format it was read in, and refuses a file
// that changed since (by its SHA-256). It sends its log line to the gang, which writes the log.
std::vector<std::string> JobArguments(const CommandLine& commandLine, const LoadedImage& image) {
  std::vector<std::string> arguments;
  if (!commandLine.linkLibraryFile.empty()) {
    arguments.insert(arguments.end(), {"--link", commandLine.linkLibraryFile});
  }
  arguments.insert(arguments.end(), {"--format", ImageFormatName(image.format), "--expect-sha256",
                                     image.sha256, "--", commandLine.imageFile});
  return arguments;
}

// Runs one set and prints a result line per adapter, and what a worker said beside the protocol.
GangSetResult RunAndReportSet(const GangSetup& setup, int set) {
  const GangSetResult result = RunGangSet(setup, set);
  const size_t idWidth = AdapterIdWidth(setup.adapterIds);
  for (const GangChipResult& chip : result.chips) Say(GangResultLine(chip, idWidth));
  for (const GangChipResult& chip : result.chips) {
    for (const std::string& note : chip.notes) Say(PrintableText(chip.adapterId) + ": " + note);
  }
  return result;
}

std::optional<std::string> HaltReason(const GangSetResult& result) {
  for (const GangChipResult& chip : result.chips) {
    if (chip.haltReason) return chip.haltReason;
  }
  return std::nullopt;
}

class GangSeries : public SeriesSteps {
 public:
  GangSeries(const GangSetup& setup, ImageWatch watch, const CommandLine& commandLine)
      : setup_(setup), watch_(std::move(watch)), commandLine_(commandLine) {}

  RoundResult ProgramRound(int set) override {
    Say("Set " + std::to_string(set) + ":");
    const GangSetResult setResult = RunAndReportSet(setup_, set);
    RoundResult result;
    result.chipsInSet = static_cast<int>(setResult.chips.size());
    result.chipsPassedInSet = static_cast<int>(std::count_if(
        setResult.chips.begin(), setResult.chips.end(), [](const auto& c) { return c.Passed(); }));
    result.passed = result.chipsPassedInSet == result.chipsInSet;
    result.stopSignal = setResult.stopSignal;
    result.haltReason = HaltReason(setResult);
    return result;
  }
  OperatorChoice AskForRound(int set) override {
    return OperatorInput(input_, stdout, !IsTerminal(stdin), "the chips of set").AskForChip(set);
  }
  std::optional<std::string> ImageChange() override { return watch_.Change(); }
  void Say(const std::string& line) override { cli::Say(line); }
  int PendingStopSignal() override { return process::PendingStopSignal(); }
  // The first set's adapters were checked as the gang listed them; a later set needs those same
  // adapters, since each worker is bound to its adapter's ID. They are listed by a worker, as the
  // first time: the gang never calls into the library itself.
  bool AdaptersLetRoundStart(int set) override {
    if (set == 1 || !commandLine_.expectedAdapters) return true;
    const GangAdapterListing listing = ListGangAdaptersThroughWorker(
        commandLine_.linkLibraryFile, setup_.silenceLimit, *setup_.launcher, stderr);
    return listing.ids &&
           GangAdaptersAcceptable(*listing.ids, ExpectedAdapters{std::nullopt, setup_.adapterIds},
                                  stderr);
  }

 private:
  const GangSetup& setup_;
  ImageWatch watch_;
  const CommandLine& commandLine_;
  ConsoleInputLines input_;
};

}  // namespace

int RunGangSession(const CommandLine& commandLine, const std::string& tool) {
  // The gang writes the log lines of its workers' chips: a second Ctrl-C must not end it before
  // them. A set ends within its stop grace after the first stop anyway.
  process::TakeRepeatedStopSignalsAsOne();
  // The gang writes every line of the log itself; a session whose jobs cannot be recorded is
  // refused before any chip.
  std::optional<JobInputs> inputs = OpenSessionInputs(commandLine);
  if (!inputs) return kUsageOrFileError;
  const LoadedImage& image = inputs->image;

  GangSetup setup;
  const GangAdapterListing listing = ListGangAdaptersThroughWorker(
      commandLine.linkLibraryFile, setup.silenceLimit, *setup.launcher, stderr);
  if (!listing.ids) return listing.exitStatus;
  if (!GangAdaptersAcceptable(*listing.ids, commandLine.expectedAdapters, stderr))
    return kNoAdapter;
  const std::vector<std::string>& adapterIds = *listing.ids;
  std::string idList;
  for (const std::string& id : adapterIds) idList += (idList.empty() ? "" : ", ") + id;
  Say("Gang of " + std::to_string(adapterIds.size()) +
      (adapterIds.size() == 1 ? " adapter: " : " adapters: ") + PrintableText(idList));

  setup.adapterIds = adapterIds;
  setup.jobArguments = JobArguments(commandLine, image);
  setup.liveRows = TakesCursorMoves(stdout);
  setup.log = inputs->log.get();
  setup.logFileName = commandLine.logFile;
  setup.logFacts.host = HostName();
  setup.logFacts.tool = tool;
  setup.logFacts.imageFile = commandLine.imageFile;
  setup.logFacts.image = &image;
  if (!commandLine.series) {
    const GangSetResult result = RunAndReportSet(setup, 1);
    if (result.stopSignal == 0 && HaltReason(result)) return kUsageOrFileError;
    return GangExitStatus(result);
  }
  GangSeries series(setup, ImageWatch(commandLine.imageFile, image.fileSize, image.fileSha256),
                    commandLine);
  return RunSeries(series).exitStatus;
}

}  // namespace varnel::cli
