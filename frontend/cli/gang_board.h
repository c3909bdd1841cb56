#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// How a gang shows its adapters while their jobs run: one row each with the adapter's ID, its
// job's step and percent.
namespace varnel::cli {

// "virtual-2  Verify...       [##########          ]  50%": the ID padded to idWidth.
std::string GangRowText(const std::string& adapterId, size_t idWidth, const std::string& step,
                        int percent);

class GangBoard {
 public:
  // live: `out` is a terminal that takes cursor moves, and the rows are redrawn in place there.
  // Otherwise a row is printed as a line of its own each time its step changes, and nothing else.
  GangBoard(std::FILE* out, bool live, std::vector<std::string> adapterIds);

  void Show(size_t row, const std::string& step, int percent);
  // Redraws the rows that changed, at most every tenth of a second (live only).
  void Refresh();
  // Draws the rows as they ended; what is printed next goes below them.
  void Close();

 private:
  void Draw();

  std::FILE* out_;
  bool live_;
  std::vector<std::string> ids_;
  size_t idWidth_ = 0;
  std::vector<std::string> steps_;
  std::vector<int> percents_;
  bool drawn_ = false;
  bool changed_ = true;
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace varnel::cli
