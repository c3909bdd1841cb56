#pragma once

#include <cstdio>

#include "series.h"

namespace varnel::cli {

// The operator's answer between two chips, one line of input each: an empty line (Enter) asks
// for the next chip, "q" stops, the end of input stops too. Anything else is asked again, so
// that a stray key never programs a chip.
class OperatorInput {
 public:
  OperatorInput(std::FILE* input, std::FILE* prompts) : input_(input), prompts_(prompts) {}

  OperatorChoice AskForChip(int chip);

 private:
  std::FILE* input_;
  std::FILE* prompts_;
};

}  // namespace varnel::cli
