#pragma once

#include <string>
#include <vector>

namespace bench {

// How one varnel-cli process went: its wall-clock and CPU time, its peak resident memory (the
// kernel's ru_maxrss, so the whole process, the virtual adapter's target memory included) and
// its exit status.
struct CliOutcome {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the child
  double maxResidentMiB = 0;
  int exitStatus = -1;
  std::string errorOutput;
};

// Runs `program` with `arguments` and the virtual adapter set up by `adapterSetup`, its standard
// output discarded and its standard error kept in `errorFile` for a report.
CliOutcome RunCliProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& adapterSetup, const std::string& errorFile);

}  // namespace bench
