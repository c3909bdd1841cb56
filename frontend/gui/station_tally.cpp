/*
 * Joins both counts into one line, separated by two spaces.
 */
#include "gui/station_tally.h"

namespace varnel {

std::string TallyText(int passed, int failed) {
  return "Passed " + std::to_string(passed) + "  Failed " + std::to_string(failed);
}

}  // namespace varnel
