#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/image_format.h"
#include "job/expected_adapters.h"

namespace varnel::cli {

struct CommandLine {
  enum class Action {
    kRunJob,
    kRunGang,            // --gang: a job on every attached adapter at once
    kGangWorker,         // one adapter's job of a gang, started by the gang itself
    kGangAdapterLister,  // lists the adapters for a gang, started by the gang itself
    kListAdapters,
    kSerialStatus,  // --serial-status STORE: what a serial store holds
    kShowHelp,
    kShowVersion,
    kUsageError,
  };

  Action action = Action::kUsageError;
  std::string linkLibraryFile;  // empty: the default name
  std::string imageFile;
  std::optional<ImageFormat> format;     // empty: by IMAGE's extension (--format auto)
  bool series = false;                   // chip after chip, as the operator asks
  std::string logFile;                   // empty: no log
  std::string expectedSha256;            // empty: any image; else 64 hex digits
  std::string adapterId;                 // empty: the first adapter
  int gangWorkerSet = 0;                 // kGangWorker: the number of the gang's set, from 1
  std::string serialStatusStore;         // kSerialStatus: the store to show
  std::string serialStore;               // empty: no serial numbers
  std::optional<uint64_t> serialNumber;  // kGangWorker: the number the gang reserved for the chip
  std::string gangTool;                  // kGangWorker: the log's tool; empty: this program
  std::string error;                     // what is wrong, for kUsageError
  // --expect-adapters; empty: whatever is attached.
  std::optional<ExpectedAdapters> expectedAdapters;
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string UsageText();

}  // namespace varnel::cli
