#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bench {

// What the process holds at one moment: its memory (the resident set on Linux, the working set
// on Windows) and the counts of what it has open (descriptors; handles, GDI and USER objects).
struct HeldResources {
  double memoryKiB = 0;
  std::vector<std::pair<std::string, long>> counts;
};

// The readings of one shift at the window, taken before the first job, after the warm-up and at
// the checkpoints, and what they come to. Free of any toolkit and platform: the Qt and the Win32
// shift programs print and tabulate alike.
class ShiftRecord {
 public:
  // `jobs` is the length of the shift; growth is counted from `warmUp` jobs on, once the caches
  // a first use fills (fonts, the dialog's folder model, the allocator's arenas) have settled.
  ShiftRecord(int jobs, int warmUp);

  int Jobs() const { return jobs_; }
  // True for 0, the warm-up, 100, 500 and the last job: the points worth a reading.
  bool IsCheckpoint(int jobsDone) const;
  // Keeps the reading; its line, for a long shift's progress.
  std::string Take(int jobsDone, HeldResources held);

  // Memory growth per job from the warm-up to the end, in bytes.
  double GrowthPerJobBytes() const;
  // Every count at the end equals its count after the warm-up.
  bool CountsSteady() const;
  // A row of the benchmark table: the readings, the growth and the counts against the target
  // (growth below `maxGrowthBytes` per job, every count steady).
  std::string TableRow(const std::string& what, double maxGrowthBytes) const;

 private:
  // A reading's line: jobs done, memory, each count.
  static std::string Line(const std::pair<int, HeldResources>& reading);
  const HeldResources& At(int jobsDone) const;

  int jobs_;
  int warmUp_;
  std::vector<std::pair<int, HeldResources>> readings_;
};

}  // namespace bench
