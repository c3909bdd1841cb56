#include "operator_input.h"

#include <string>

namespace varnel::cli {

namespace {

// One line without its line end; false at the end of input.
bool ReadLine(std::FILE* input, std::string& line) {
  line.clear();
  for (;;) {
    const int c = std::fgetc(input);
    if (c == EOF) return !line.empty() && !std::ferror(input);
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

OperatorChoice OperatorInput::AskForChip(int chip) {
  std::fprintf(prompts_, "Put in chip %d and press Enter (q to stop): ", chip);
  std::fflush(prompts_);
  std::string line;
  for (;;) {
    if (!ReadLine(input_, line)) {
      std::fprintf(prompts_, "\n");
      return OperatorChoice::kEndOfInput;
    }
    const std::string answer = Trimmed(line);
    if (answer.empty()) return OperatorChoice::kNextChip;
    if (answer == "q" || answer == "Q") return OperatorChoice::kStop;
    std::fprintf(prompts_, "Press Enter for chip %d, or q and Enter to stop: ", chip);
    std::fflush(prompts_);
  }
}

}  // namespace varnel::cli
