#pragma once

#include <string>

namespace varnel {

// "Passed 12  Failed 1": the one text of a tally, the window's and each socket's, whichever
// toolkit shows it.
std::string TallyText(int passed, int failed);

// The chips passed and failed since the window opened; every chip a job started counts, a press
// refused before anything was sent does not.
struct StationTally {
  int passed = 0;
  int failed = 0;

  void Count(bool chipPassed) { ++(chipPassed ? passed : failed); }
  std::string Text() const { return TallyText(passed, failed); }
};

}  // namespace varnel
