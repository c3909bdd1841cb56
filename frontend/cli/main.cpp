#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "command_line.h"
#include "console_view.h"
#include "front_end.h"
#include "job.h"
#include "job_outcome.h"
#include "link_loader.h"
#include "terminal.h"
#include "varnel_error.h"

namespace {

using varnel::cli::CommandLine;

int RunJobFromConsole(const CommandLine& commandLine) {
  varnel::FrontEnd frontEnd(commandLine.linkLibraryFile.empty() ? varnel::DefaultLinkLibraryName()
                                                                : commandLine.linkLibraryFile);
  frontEnd.CreateStreams();
  varnel::cli::ConsoleView view(stdout, varnel::cli::IsTerminal(stderr) ? stderr : nullptr);
  try {
    varnel::RunJob(frontEnd, view, commandLine.imageFile);
  } catch (const varnel::VarnelError& error) {
    view.ClearProgress();
    std::fprintf(stderr, "varnel-cli: %s\n", error.what());
    return varnel::cli::kUsageOrFileError;
  } catch (const std::exception& error) {
    view.ClearProgress();
    std::fprintf(stderr, "varnel-cli: the job ended early: %s\n", error.what());
    return varnel::cli::kJobFailed;
  } catch (...) {
    view.ClearProgress();
    std::fprintf(stderr, "varnel-cli: the job ended early on an error of the link library\n");
    return varnel::cli::kJobFailed;
  }
  view.ClearProgress();

  const varnel::JobReport& report = frontEnd.LastJob;
  for (const std::string& line : varnel::cli::OutcomeDetails(report)) {
    std::printf("%s\n", line.c_str());
  }
  const varnel::cli::ExitStatus status = varnel::cli::ExitStatusFor(report);
  if (status == varnel::cli::kNoAdapter) {
    std::fprintf(stderr, "varnel-cli: no adapter found (link library %s)\n",
                 frontEnd.LinkModule.libraryFile.c_str());
  }
  std::fflush(stdout);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  varnel::link_loader::SecureLibrarySearchPath();
  const CommandLine commandLine =
      varnel::cli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (commandLine.action) {
    case CommandLine::Action::kShowHelp:
      std::printf("%s", varnel::cli::UsageText().c_str());
      return 0;
    case CommandLine::Action::kShowVersion:
      std::printf("varnel-cli %s\n", VARNEL_VERSION);
      return 0;
    case CommandLine::Action::kUsageError:
      std::fprintf(stderr, "varnel-cli: %s\n%s", commandLine.error.c_str(),
                   varnel::cli::UsageText().c_str());
      return varnel::cli::kUsageOrFileError;
    case CommandLine::Action::kRunJob:
      break;
  }
  return RunJobFromConsole(commandLine);
}
