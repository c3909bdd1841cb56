/*
 * Prepares the process, parses the arguments and hands control to the one function that serves the
 * chosen action, whose return value becomes the exit status. The same program serves as console
 * tool, as gang and as the gang's worker processes, so the setup in main applies to all of them.
 */
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/adapter_list.h"
#include "cli/command_line.h"
#include "cli/console_session.h"
#include "cli/gang_session.h"
#include "cli/gang_worker.h"
#include "cli/serial_status.h"
#include "os/link_loader.h"
#include "os/process_hygiene.h"
#include "os/program_arguments.h"
#include "report/job_outcome.h"

using varnel::cli::CommandLine;

namespace {

// Joined by the compiler, which requires VARNEL_VERSION to be a string literal.
constexpr const char* kTool = "varnel-cli " VARNEL_VERSION;

int Run(int argc, char** argv) {
  std::vector<std::string> arguments;
  std::string argumentError;
  if (!varnel::ProgramArguments(argc, argv, arguments, argumentError)) {
    std::fprintf(stderr, "varnel-cli: %s\n", argumentError.c_str());
    return varnel::kUsageOrFileError;
  }
  const CommandLine commandLine = varnel::cli::ParseCommandLine(arguments);
  switch (commandLine.action) {
    case CommandLine::Action::kShowHelp:
      // Printed through "%s" so that a percent sign in the help text is not read as a format.
      std::printf("%s", varnel::cli::UsageText().c_str());
      return 0;
    case CommandLine::Action::kShowVersion:
      std::printf("varnel-cli %s\n", VARNEL_VERSION);
      return 0;
    case CommandLine::Action::kUsageError:
      std::fprintf(stderr, "varnel-cli: %s\n%s", commandLine.error.c_str(),
                   varnel::cli::UsageText().c_str());
      return varnel::kUsageOrFileError;
    case CommandLine::Action::kListAdapters:
      return varnel::cli::ListAdapters(commandLine, stdout, stderr);
    case CommandLine::Action::kSerialStatus:
      return varnel::cli::ShowSerialStatus(commandLine.serialStatusStore, stdout, stderr);
    case CommandLine::Action::kRunGang:
      return varnel::cli::RunGangSession(commandLine, kTool);
    case CommandLine::Action::kGangWorker:
      return varnel::cli::RunGangWorker(commandLine, kTool);
    case CommandLine::Action::kGangAdapterLister:
      return varnel::cli::RunGangAdapterLister(commandLine);
    case CommandLine::Action::kRunJob:
      // Leaves the switch for the console session below, which is the ordinary single job.
      break;
  }
  return varnel::cli::RunConsoleSession(commandLine, kTool);
}

}  // namespace

// Whatever goes wrong ends the program with a line and a failure status: an exception that left
// main would abort it (or, on Windows, exit with the status that reads "no adapter").
int main(int argc, char** argv) {
  // Comes before anything that might open a file: on POSIX a new descriptor takes the lowest free
  // number, so a file could otherwise land on a closed standard stream and receive this program's
  // output.
  varnel::process::KeepStandardDescriptorsOpen();
  varnel::process::EndFaultsWithoutABox("varnel-cli", varnel::kJobFailed);
  varnel::process::IgnoreBrokenPipes();
  varnel::process::CatchStopSignals();
  // Has to precede Run, whose actions may load the link library.
  varnel::link_loader::SecureLibrarySearchPath();
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "varnel-cli: stopped by an unexpected error: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "varnel-cli: stopped by an unexpected error\n");
  }
  // Reached only from the two handlers, since a normal Run returns its own status.
  return varnel::kJobFailed;
}
