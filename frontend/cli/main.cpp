#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "front_end.h"
#include "job_runner.h"
#include "link_loader.h"
#include "process_hygiene.h"
#include "terminal.h"

namespace {

using varnel::cli::CommandLine;

int RunJobFromConsole(const CommandLine& commandLine) {
  std::optional<varnel::ByteStream> image =
      varnel::cli::LoadImageForJob(commandLine.imageFile, stderr);
  if (!image) return varnel::cli::kUsageOrFileError;

  varnel::FrontEnd frontEnd(commandLine.linkLibraryFile.empty() ? varnel::DefaultLinkLibraryName()
                                                                : commandLine.linkLibraryFile);
  frontEnd.CreateStreams();
  varnel::cli::StoppableConsoleView view(frontEnd, stdout,
                                         varnel::cli::IsTerminal(stderr) ? stderr : nullptr);
  const varnel::cli::JobRun run = varnel::cli::RunJobOnLoadedImage(frontEnd, view, *image, stderr);
  return varnel::cli::PrintOutcome(run, frontEnd.LinkModule.libraryFile, stdout, stderr);
}

}  // namespace

int main(int argc, char** argv) {
  varnel::process::KeepStandardDescriptorsOpen();
  varnel::process::IgnoreBrokenPipes();
  varnel::process::CatchStopSignals();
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
