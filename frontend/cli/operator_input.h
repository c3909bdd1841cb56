#pragma once

#include <cstdio>
#include <string>

#include "cli/series.h"
#include "os/console_input.h"

namespace varnel::cli {

// The operator's answer between two chips, one line of input each: an empty line (Enter) asks
// for the next chip, "q" stops, the end of input stops too, and so does a stop signal. Anything
// else is asked again, so that a stray key never programs a chip.
class OperatorInput {
 public:
  // echoAnswers: repeat each answer after its prompt, for input that a terminal does not echo
  // (a pipe, a file), so that a transcript shows what was answered.
  // round: what the operator puts in, before its number ("chip 3", "the chips of set 3").
  OperatorInput(InputLines& input, std::FILE* prompts, bool echoAnswers = false,
                std::string round = "chip")
      : input_(input), prompts_(prompts), echoAnswers_(echoAnswers), round_(std::move(round)) {}

  OperatorChoice AskForChip(int chip);

 private:
  InputLines& input_;
  std::FILE* prompts_;
  bool echoAnswers_;
  std::string round_;
};

}  // namespace varnel::cli
