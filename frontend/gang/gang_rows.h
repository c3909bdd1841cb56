#pragma once

#include <cstddef>
#include <string>

#include "gang/gang_chip_result.h"

namespace varnel::gang {

// How a set's adapters are shown while their jobs run, a row each in the order of the set's
// adapters: the console's board, or the window's rows. Called from the thread that runs the set.
class GangRows {
 public:
  virtual ~GangRows() = default;

  // The row's job is at `step` ("Verify...") and `percent`.
  virtual void Show(size_t row, const std::string& step, int percent) = 0;
  // The row's chip has its result; nothing is shown for the row after this.
  virtual void ShowEnd(size_t row, const GangChipResult& chip) = 0;
  // After every look at the workers, at least every look interval while the set runs: a window
  // handles its messages here, so that it stays live (and may ask the set to stop).
  virtual void Refresh() = 0;
  // Every row has its result: the set is over.
  virtual void Close() = 0;
};

}  // namespace varnel::gang
