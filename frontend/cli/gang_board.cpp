#include "cli/gang_board.h"

#include "cli/adapter_id_column.h"
#include "cli/progress_line.h"

namespace varnel::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr size_t kStepWidth = 22;  // "Verify Successfully!" and a little room

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

std::string GangRowText(const std::string& adapterId, size_t idWidth, const std::string& step,
                        int percent) {
  return PaddedAdapterId(adapterId, idWidth) + "  " +
         Padded(step.empty() ? "Waiting..." : step, kStepWidth) + ProgressBar(percent);
}

GangBoard::GangBoard(std::FILE* out, bool live, std::vector<std::string> adapterIds)
    : out_(out),
      live_(live),
      ids_(std::move(adapterIds)),
      idWidth_(AdapterIdWidth(ids_)),
      steps_(ids_.size()),
      percents_(ids_.size(), 0) {}

void GangBoard::Show(size_t row, const std::string& step, int percent) {
  if (steps_[row] == step && percents_[row] == percent) return;
  const bool newStep = steps_[row] != step;
  steps_[row] = step;
  percents_[row] = percent;
  changed_ = true;
  if (!live_ && newStep) {
    std::fprintf(out_, "%s\n", GangRowText(ids_[row], idWidth_, step, percent).c_str());
    std::fflush(out_);
  }
}

void GangBoard::Refresh() {
  if (!live_ || !changed_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  Draw();
}

void GangBoard::Close() {
  if (live_ && changed_) Draw();
}

void GangBoard::Draw() {
  // Back to the first row, then each row over what it showed before.
  if (drawn_) std::fprintf(out_, "\x1b[%zuA", ids_.size());
  for (size_t row = 0; row < ids_.size(); ++row) {
    std::fprintf(out_, "\r%s\x1b[K\n",
                 GangRowText(ids_[row], idWidth_, steps_[row], percents_[row]).c_str());
  }
  std::fflush(out_);
  drawn_ = true;
  changed_ = false;
}

}  // namespace varnel::cli
