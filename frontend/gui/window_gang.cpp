#include "gui/window_gang.h"

#include <csignal>
#include <utility>
#include <variant>
#include <vector>

#include "gang/gang_adapter_check.h"
#include "gang/gang_adapter_listing.h"
#include "gang/gang_protocol.h"
#include "gang/gang_set.h"
#include "gang/gang_worker_command.h"
#include "printable_text.h"
#include "report/serial_numbers.h"
#include "varnel_error.h"

namespace varnel {

namespace {

// Short enough that the window answers its messages while a set runs.
constexpr std::chrono::milliseconds kWindowLookInterval{15};

// The set's rows on the window, each with its chip's step, verdict, serial number and the
// socket's tally.
class StationRows : public gang::GangRows {
 public:
  StationRows(WindowShell& shell, std::vector<StationRow> rows,
              std::vector<StationTally*> socketTallies)
      : shell_(shell), rows_(std::move(rows)), socketTallies_(std::move(socketTallies)) {}

  void Show(size_t row, const std::string& step, int percent) override {
    if (row >= rows_.size()) return;
    rows_[row].status = step;
    rows_[row].percent = percent;
    shell_.ShowStationRow(row, rows_[row]);
  }
  void ShowEnd(size_t row, const gang::GangChipResult& chip) override {
    if (row >= rows_.size()) return;
    StationRow& state = rows_[row];
    state.verdict = chip.Passed() ? Verdict::kPassed : Verdict::kFailed;
    state.verdictText = chip.shortText;
    // What went wrong, in the row; a chip that passed keeps its last step.
    if (!chip.Passed()) state.status = chip.explanations.empty() ? "" : chip.explanations.front();
    socketTallies_[row]->Count(chip.Passed());
    state.tally = socketTallies_[row]->Text();
    shell_.ShowStationRow(row, state);
  }
  void Refresh() override { shell_.PumpMessages(); }
  void Close() override {}

 private:
  WindowShell& shell_;
  std::vector<StationRow> rows_;
  std::vector<StationTally*> socketTallies_;
};

}  // namespace

void WindowGang::ClearRows() {
  if (shownIds_.empty()) return;
  // The last set's verdicts go as the next press begins, whatever it then comes to.
  shell_.SetStationRows(shownIds_);
  for (size_t i = 0; i < shownIds_.size(); ++i) {
    StationRow row;
    row.adapterId = shownIds_[i];
    row.tally = socketTallies_[shownIds_[i]].Text();
    shell_.ShowStationRow(i, row);
  }
}

std::string SetVerdictText(int passed, int chips) {
  if (passed == chips) return std::to_string(passed) + " of " + std::to_string(chips) + " passed";
  return std::to_string(chips - passed) + " of " + std::to_string(chips) + " failed";
}

WindowGang::WindowGang(WindowShell& shell, Settings settings, std::function<bool()> closeRequested)
    : shell_(shell), settings_(std::move(settings)), closeRequested_(std::move(closeRequested)) {
  if (settings_.launcher == nullptr) {
    ownLauncher_ = process::SiblingProgramLauncher("varnel-cli");
    settings_.launcher = ownLauncher_.get();
  }
}

std::optional<std::string> WindowGang::RunSet(const std::string& imageFile,
                                              const LoadedImage& image, WindowJobLog* log,
                                              StationTally& tally) {
  ClearRows();
  gang::GangSetup setup;
  setup.launcher = settings_.launcher;
  setup.lookInterval = kWindowLookInterval;
  setup.pendingStop = [this] { return closeRequested_() ? SIGTERM : 0; };

  // Listed by a worker, as varnel-cli's gang lists them: the window never calls into the library
  // for a gang, so a library that hangs is ended instead of freezing the window.
  const gang::GangAdapterListing listing = gang::ListGangAdaptersThroughWorker(
      settings_.linkLibraryFile, setup, [this] { shell_.PumpMessages(); });
  std::string said;
  for (const std::string& line : listing.workerLines) said += (said.empty() ? "" : "\n") + line;
  // A close asked for while the adapters were listed ends the press quietly: the window goes.
  if (closeRequested_()) return std::nullopt;
  if (!listing.ids) {
    const std::string why = listing.failure.empty() ? said : listing.failure;
    throw VarnelError((why.empty() ? std::string("no adapter to program") : why) +
                      "; nothing was programmed");
  }
  if (const auto refusal = gang::GangAdaptersRefusal(*listing.ids, settings_.expectedAdapters)) {
    throw VarnelError(*refusal + "; nothing was programmed");
  }
  setup.adapterIds = *listing.ids;
  setup.jobArguments = gang::GangJobArguments(settings_.linkLibraryFile, image, imageFile);

  std::vector<StationRow> rows(setup.adapterIds.size());
  std::vector<StationTally*> socketTallies;
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].adapterId = setup.adapterIds[i];
    socketTallies.push_back(&socketTallies_[setup.adapterIds[i]]);
    rows[i].tally = socketTallies.back()->Text();
  }

  // Opened for every press, as a single job's store is; the set's numbers are reserved in port
  // order before any worker starts.
  std::optional<SerialNumbers> numbers;
  std::vector<ChipSerial> serials;
  if (!settings_.serialStore.empty()) {
    auto opened = SerialNumbers::Open(settings_.serialStore);
    if (const auto* problem = std::get_if<std::string>(&opened)) {
      throw VarnelError(*problem + "; nothing was programmed");
    }
    numbers.emplace(std::move(std::get<SerialNumbers>(opened)));
    auto reserved = numbers->Reserve(setup.adapterIds, image.sha256);
    if (const auto* problem = std::get_if<std::string>(&reserved)) {
      throw VarnelError(*problem + "; nothing was programmed");
    }
    serials = std::move(std::get<std::vector<ChipSerial>>(reserved));
    for (size_t i = 0; i < serials.size() && i < rows.size(); ++i) {
      setup.adapterSerials.push_back(serials[i].number);
      setup.adapterOptions.push_back(
          gang::GangSerialOptions(numbers->StorePath(), serials[i].number));
      rows[i].serial = SerialNumberLine(serials[i].number);
    }
  }

  if (log != nullptr) {
    const JobLogEntry entry = log->EntryForJob(imageFile);
    setup.log = entry.file;
    setup.logFileName = entry.fileName;
    setup.logFacts = entry.facts;
    // A gang's line numbers the set; its chips are told apart by their adapters.
    setup.logFacts.chip.reset();
    // The workers are varnel-cli, but their lines are the window's.
    setup.jobArguments.insert(setup.jobArguments.begin(),
                              {std::string(gang::kGangToolOption) + "=" + setup.logFacts.tool});
  }
  setup.logFacts.image = &image;

  shownIds_ = setup.adapterIds;
  shell_.SetStationRows(setup.adapterIds);
  for (size_t i = 0; i < rows.size(); ++i) shell_.ShowStationRow(i, rows[i]);
  StationRows stationRows(shell_, rows, socketTallies);
  const gang::GangSetResult result = gang::RunGangSet(setup, ++sets_, stationRows);
  if (log != nullptr) log->CloseAfterJob();

  int passed = 0;
  for (const gang::GangChipResult& chip : result.chips) {
    tally.Count(chip.Passed());
    if (chip.Passed()) ++passed;
  }
  const int chips = static_cast<int>(result.chips.size());
  shell_.ShowVerdict(passed == chips ? Verdict::kPassed : Verdict::kFailed,
                     SetVerdictText(passed, chips));
  shell_.ShowTally(tally.Text());

  // A chip's own failure is in its row, so that one key runs the next set; the error display
  // is for what needs the operator beyond a chip: what a worker or the library said beside the
  // protocol, a log that cannot be written, the serial store's troubles.
  std::vector<std::string> lines;
  if (!said.empty()) lines.push_back(said);
  for (const gang::GangChipResult& chip : result.chips) {
    for (const std::string& note : chip.notes) {
      lines.push_back(PrintableText(chip.adapterId) + ": " + note);
    }
    if (chip.haltReason && !chip.explanations.empty()) {
      lines.push_back(PrintableText(chip.adapterId) + ": " + chip.explanations.back());
    }
  }
  for (size_t i = 0; i < serials.size() && i < result.chips.size(); ++i) {
    if (const auto problem = numbers->RecordEnd(serials[i].number, result.chips[i].Passed())) {
      lines.push_back(*problem);
    }
  }
  if (lines.empty()) return std::nullopt;
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace varnel
