/*
 * Stores readings in the order they are taken and derives a growth rate, a steadiness verdict and
 * a table row from them. The results compare the reading after the warm-up with the one after the
 * last job, so Take must have been called for both; otherwise At throws std::out_of_range.
 */
#include "shift_record.h"

#include <cstdio>
#include <stdexcept>

namespace bench {
namespace {

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

ShiftRecord::ShiftRecord(int jobs, int warmUp) : jobs_(jobs), warmUp_(warmUp) {
  // Keeps jobs_ - warmUp_ above zero, since GrowthPerJobBytes divides by it.
  if (warmUp <= 0 || warmUp >= jobs) throw std::invalid_argument("warm-up outside the shift");
}

bool ShiftRecord::IsCheckpoint(int jobsDone) const {
  if (jobsDone > jobs_) return false;
  return jobsDone == 0 || jobsDone == warmUp_ || jobsDone == 100 || jobsDone == 500 ||
         jobsDone == jobs_;
}

std::string ShiftRecord::Take(int jobsDone, HeldResources held) {
  readings_.emplace_back(jobsDone, std::move(held));
  return Line(readings_.back());
}

const HeldResources& ShiftRecord::At(int jobsDone) const {
  for (const auto& [done, held] : readings_) {
    // The earliest reading wins if the same job number was taken twice.
    if (done == jobsDone) return held;
  }
  throw std::out_of_range("no reading after job " + std::to_string(jobsDone));
}

std::string ShiftRecord::Line(const std::pair<int, HeldResources>& reading) {
  const auto& [done, held] = reading;
  std::string text =
      "job " + std::to_string(done) + ": memory " + Format("%.0f", held.memoryKiB) + " KiB";
  for (const auto& [name, count] : held.counts) text += ", " + name + " " + std::to_string(count);
  return text + "\n";
}

double ShiftRecord::GrowthPerJobBytes() const {
  const double grown = At(jobs_).memoryKiB - At(warmUp_).memoryKiB;
  // Growing 200 KiB between jobs 100 and 500 gives 200 * 1024 / 400 = 512 bytes per job; shrinking
  // memory gives a negative figure.
  return grown * 1024 / (jobs_ - warmUp_);
}

bool ShiftRecord::CountsSteady() const {
  // Compares names and order as well as numbers.
  return At(jobs_).counts == At(warmUp_).counts;
}

std::string ShiftRecord::TableRow(const std::string& what, double maxGrowthBytes) const {
  std::string points;
  std::string memory;
  for (const auto& [done, held] : readings_) {
    // A warm-up other than 100 is left out of the listed points, though the growth is still
    // counted from it.
    if (done == warmUp_ && done != 100) continue;
    points += (points.empty() ? "" : " / ") + std::to_string(done);
    memory += (memory.empty() ? "" : " / ") + Format("%.1f", held.memoryKiB / 1024);
  }
  std::string counts;
  const HeldResources& start = At(warmUp_);
  const HeldResources& end = At(jobs_);
  // Pairs counts by position, so both readings must list the same resources in the same order.
  for (std::size_t i = 0; i < end.counts.size(); ++i) {
    counts += "; " + end.counts[i].first + " " + std::to_string(start.counts[i].second) + " → " +
              std::to_string(end.counts[i].second);
  }
  const double growth = GrowthPerJobBytes();
  const bool met = growth < maxGrowthBytes && CountsSteady();
  return "| " + what + ": memory at jobs " + points + " (MiB); growth per job after " +
         std::to_string(warmUp_) + "; counts after " + std::to_string(warmUp_) +
         " and at the end | " + memory + "; " + Format("%.0f", growth) + " B per job" + counts +
         " | < " + Format("%.0f", maxGrowthBytes) + " B per job, counts steady | " +
         (met ? "PASS" : "MISS") + " |\n";
}

}  // namespace bench
