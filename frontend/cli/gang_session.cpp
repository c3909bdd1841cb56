#include "cli/gang_session.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "cli/adapter_gate.h"
#include "cli/adapter_id_column.h"
#include "cli/gang_adapter_listing.h"
#include "cli/gang_set.h"
#include "cli/operator_input.h"
#include "cli/series.h"
#include "cli/session_inputs.h"
#include "os/host_facts.h"
#include "os/process_hygiene.h"
#include "os/system_text.h"
#include "os/terminal.h"
#include "printable_text.h"
#include "report/image_watch.h"
#include "report/job_outcome.h"
#include "report/loaded_image.h"
#include "report/serial_numbers.h"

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

// The gang's serial store, when it has one: every set takes one number per adapter.
struct GangSerials {
  SerialNumbers* numbers = nullptr;
  std::string imageSha256;
};

struct ReportedSet {
  GangSetResult result;
  std::optional<std::string> haltReason;  // the series cannot go on
  bool nothingSent = false;               // no numbers for the set: no worker started
};

void SayProblem(const std::string& problem) {
  std::fprintf(stderr, "varnel-cli: %s\n", problem.c_str());
  std::fflush(stderr);
}

// Reserves the set's numbers, one per adapter in port order, before any worker starts, and hands
// each worker its own; false, with the store's refusal printed, when there are none.
bool HandOutNumbers(GangSerials& serials, GangSetup& setup, std::vector<ChipSerial>& chips) {
  auto reserved = serials.numbers->Reserve(setup.adapterIds, serials.imageSha256);
  if (const auto* problem = std::get_if<std::string>(&reserved)) {
    SayProblem(*problem + "; nothing was programmed");
    return false;
  }
  chips = std::move(std::get<std::vector<ChipSerial>>(reserved));
  const size_t idWidth = AdapterIdWidth(setup.adapterIds);
  setup.adapterOptions.clear();
  setup.adapterSerials.clear();
  for (const ChipSerial& chip : chips) {
    setup.adapterSerials.push_back(chip.number);
    std::string id = PrintableText(chip.adapterId);
    id.resize(std::max(id.size(), idWidth), ' ');
    Say(id + "  " + SerialNumberLine(chip.number));
    setup.adapterOptions.push_back(
        {"--serial", serials.numbers->StorePath(),
         std::string(kSerialNumberOption) + "=" + std::to_string(chip.number)});
  }
  return true;
}

std::optional<std::string> HaltReason(const GangSetResult& result) {
  for (const GangChipResult& chip : result.chips) {
    if (chip.haltReason) return chip.haltReason;
  }
  return std::nullopt;
}

// Runs one set and prints a result line per adapter, and what a worker said beside the protocol;
// with a serial store, the set's numbers first and each chip's end recorded after it.
ReportedSet RunAndReportSet(const GangSetup& gang, int set, GangSerials& serials) {
  ReportedSet reported;
  GangSetup setup = gang;
  std::vector<ChipSerial> numbers;
  if (serials.numbers != nullptr && !HandOutNumbers(serials, setup, numbers)) {
    reported.haltReason = "no serial number could be reserved";
    reported.nothingSent = true;
    return reported;
  }
  reported.result = RunGangSet(setup, set);
  const GangSetResult& result = reported.result;
  const size_t idWidth = AdapterIdWidth(setup.adapterIds);
  for (const GangChipResult& chip : result.chips) Say(GangResultLine(chip, idWidth));
  for (const GangChipResult& chip : result.chips) {
    for (const std::string& note : chip.notes) Say(PrintableText(chip.adapterId) + ": " + note);
  }
  reported.haltReason = HaltReason(result);
  for (size_t i = 0; i < numbers.size() && i < result.chips.size(); ++i) {
    if (const auto problem =
            serials.numbers->RecordEnd(numbers[i].number, result.chips[i].Passed())) {
      SayProblem(*problem);
      reported.haltReason = "the serial store cannot be written";
    }
  }
  return reported;
}

class GangSeries : public SeriesSteps {
 public:
  GangSeries(const GangSetup& setup, GangSerials& serials, ImageWatch watch,
             const CommandLine& commandLine)
      : setup_(setup), serials_(serials), watch_(std::move(watch)), commandLine_(commandLine) {}

  RoundResult ProgramRound(int set) override {
    Say("Set " + std::to_string(set) + ":");
    const ReportedSet reported = RunAndReportSet(setup_, set, serials_);
    const GangSetResult& setResult = reported.result;
    RoundResult result;
    result.chipsInSet = static_cast<int>(setResult.chips.size());
    result.chipsPassedInSet = static_cast<int>(std::count_if(
        setResult.chips.begin(), setResult.chips.end(), [](const auto& c) { return c.Passed(); }));
    result.passed = result.chipsPassedInSet == result.chipsInSet;
    result.stopSignal = setResult.stopSignal;
    result.haltReason = reported.haltReason;
    result.nothingSent = reported.nothingSent;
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
  GangSerials& serials_;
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
  std::optional<SerialNumbers> numbers;
  if (!commandLine.serialStore.empty()) {
    auto opened = SerialNumbers::Open(commandLine.serialStore);
    if (const auto* problem = std::get_if<std::string>(&opened)) {
      SayProblem(*problem + "; nothing was programmed");
      return kUsageOrFileError;
    }
    numbers.emplace(std::move(std::get<SerialNumbers>(opened)));
  }
  GangSerials serials{numbers ? &*numbers : nullptr, image.sha256};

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
    const ReportedSet reported = RunAndReportSet(setup, 1, serials);
    if (reported.result.stopSignal == 0 && reported.haltReason) return kUsageOrFileError;
    return GangExitStatus(reported.result);
  }
  GangSeries series(setup, serials,
                    ImageWatch(commandLine.imageFile, image.fileSize, image.fileSha256),
                    commandLine);
  return RunSeries(series).exitStatus;
}

}  // namespace varnel::cli
