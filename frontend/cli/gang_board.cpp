#include "cli/gang_board.h"

#include <algorithm>

#include "printable_text.h"

namespace varnel::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 20;
constexpr size_t kStepWidth = 22;  // "Verify Successfully!" and a little room

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

std::string GangRowText(const std::string& adapterId, size_t idWidth, const std::string& step,
                        int percent) {
  percent = std::clamp(percent, 0, 100);
  const int filled = percent * kBarWidth / 100;
  char figure[8];
  std::snprintf(figure, sizeof figure, "%3d%%", percent);
  return Padded(PrintableText(adapterId), idWidth) + "  " +
         Padded(step.empty() ? "Waiting..." : step, kStepWidth) + "[" + std::string(filled, '#') +
         std::string(kBarWidth - filled, ' ') + "] " + figure;
}

GangBoard::GangBoard(std::FILE* out, bool live, std::vector<std::string> adapterIds)
    : out_(out),
      live_(live),
      ids_(std::move(adapterIds)),
      steps_(ids_.size()),
      percents_(ids_.size(), 0) {
  for (const std::string& id : ids_) idWidth_ = std::max(idWidth_, PrintableText(id).size());
}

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
