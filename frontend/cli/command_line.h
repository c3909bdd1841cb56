#pragma once

#include <string>
#include <vector>

namespace varnel::cli {

struct CommandLine {
  enum class Action { kRunJob, kShowHelp, kShowVersion, kUsageError };

  Action action = Action::kUsageError;
  std::string linkLibraryFile;  // empty: the default name
  std::string imageFile;
  std::string error;  // what is wrong, for kUsageError
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string UsageText();

}  // namespace varnel::cli
