#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What the window shows when it is a production station (started with --image or --gang)
// beside the one-button window's gauge and label: the image it programs, a verdict readable from
// across the bench, the tally, and with a gang one row per adapter. A window without those
// options is never asked for any of it, so a shell's defaults draw nothing.
namespace varnel {

// How a chip's job, or a whole set, ended: green for a chip that passed, red for any other end,
// always shown with the outcome's words (a colour alone tells a colour-blind operator nothing).
// kNone: no verdict; cleared when the next job starts.
enum class Verdict { kNone, kPassed, kFailed };

// One socket of a gang: an adapter and its chip of the running or last set.
struct StationRow {
  std::string adapterId;
  std::string status;  // the job's step while it runs ("Verify..."); what went wrong once ended
  int percent = 0;     // 0 to 100
  Verdict verdict = Verdict::kNone;
  std::string verdictText;  // the outcome's short text ("Verify false! 1"); empty while running
  std::string serial;       // "Serial number 20001"; empty: no serial numbers
  std::string tally;        // the socket's tally since the window opened ("Passed 12  Failed 1")
};

class StationView {
 public:
  virtual ~StationView() = default;

  // Once, before the window first shows: lays it out as a station; `gang`: with a row per
  // adapter (SetStationRows) instead of the single job's gauge and label.
  virtual void BecomeStation(bool gang) { (void)gang; }
  // The image the station programs ("fw.bin  SHA-256 68702909a1c4…"), or why it cannot program
  // it now (`usable` false: shown as a fault).
  virtual void ShowStationImage(const std::string& text, bool usable) {
    (void)text;
    (void)usable;
  }
  // The verdict of the last job, or of the last set of a gang, large, with its words.
  virtual void ShowVerdict(Verdict verdict, const std::string& text) {
    (void)verdict;
    (void)text;
  }
  // The chips passed and failed since the window opened ("Passed 12  Failed 1").
  virtual void ShowTally(const std::string& text) { (void)text; }
  // A gang's rows, one per adapter in port order, set before each set (the adapters attached
  // may differ from the last set's); then each row as its chip's job goes on.
  virtual void SetStationRows(const std::vector<std::string>& adapterIds) { (void)adapterIds; }
  virtual void ShowStationRow(size_t row, const StationRow& state) {
    (void)row;
    (void)state;
  }
};

}  // namespace varnel
