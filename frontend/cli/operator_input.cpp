/*
 * Prompts for a chip, reads lines until one of them is an answer and returns the matching choice.
 * Each prompt ends without a newline, so it is flushed before the next read.
 */
#include "cli/operator_input.h"

#include "printable_text.h"

namespace varnel::cli {

namespace {

std::string Trimmed(const std::string& text) {
  // Both searches use the same set, so once a first character is found a last one exists too: "
  // q\r" gives 1 for both and leaves "q".
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

OperatorChoice OperatorInput::AskForChip(int chip) {
  std::fprintf(prompts_, "Put in %s %d and press Enter (q to stop): ", round_.c_str(), chip);
  std::fflush(prompts_);
  std::string line;
  for (;;) {
    const InputLines::Result result = input_.ReadLine(line);
    if (result != InputLines::Result::kLine) {
      // The cursor still stands behind the prompt, as no line was entered; the newline keeps later
      // output off that line.
      std::fprintf(prompts_, "\n");
      std::fflush(prompts_);
      return result == InputLines::Result::kEnd ? OperatorChoice::kEndOfInput
                                                : OperatorChoice::kStopSignal;
    }
    const std::string answer = Trimmed(line);
    if (echoAnswers_) std::fprintf(prompts_, "%s\n", PrintableText(answer).c_str());
    if (answer.empty()) return OperatorChoice::kNextChip;
    if (answer == "q" || answer == "Q") return OperatorChoice::kStop;
    std::fprintf(prompts_, "Press Enter for %s %d, or q and Enter to stop: ", round_.c_str(), chip);
    std::fflush(prompts_);
  }
}

}  // namespace varnel::cli
