#include "command_line.h"

#include "printable_text.h"

namespace varnel::cli {

namespace {

CommandLine UsageError(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::kUsageError;
  line.error = std::move(error);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool optionsEnded = false;
  std::vector<std::string> images;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      images.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      line.action = CommandLine::Action::kShowHelp;
      return line;
    } else if (argument == "--version") {
      line.action = CommandLine::Action::kShowVersion;
      return line;
    } else if (argument == "--link") {
      if (i + 1 == arguments.size()) return UsageError("--link needs a library file");
      line.linkLibraryFile = arguments[++i];
      if (line.linkLibraryFile.empty()) return UsageError("--link needs a library file");
    } else if (argument.rfind("--link=", 0) == 0) {
      line.linkLibraryFile = argument.substr(7);
      if (line.linkLibraryFile.empty()) return UsageError("--link needs a library file");
    } else {
      return UsageError("unknown option " + PrintableText(argument));
    }
  }
  if (images.empty()) return UsageError("no image file given");
  if (images.size() > 1) return UsageError("only one image file can be programmed at a time");
  line.action = CommandLine::Action::kRunJob;
  line.imageFile = images.front();
  return line;
}

std::string UsageText() {
  return "Usage: varnel-cli [--link FILE] IMAGE\n"
         "Programs IMAGE into the target chip through the programming adapter, reads it back and\n"
         "verifies it. An \".obj\" image is sent from its byte 256 on, any other file whole.\n"
         "\n"
         "  --link FILE  load this link library file instead of the default one\n"
         "  --help       show this text\n"
         "  --version    show the version\n"
         "\n"
         "Exit status:\n"
         "  0    programmed and verified\n"
         "  1    program, verify or another step of the job failed (a line says which)\n"
         "  2    usage or image file error; nothing was sent\n"
         "  3    no adapter found, or the link library cannot be loaded\n"
         "  4    adapter busy: another job is using it; nothing was sent\n"
         "  5    adapter found but not accessible to this user; nothing was sent\n"
         "  130  interrupted by SIGINT (Ctrl-C), 143 by SIGTERM: the chip may be partly\n"
         "       programmed\n";
}

}  // namespace varnel::cli
