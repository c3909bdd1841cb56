/*
 * Turns the window's arguments into options or a usage error, and lays out the help text for a
 * terminal and for a message box. ParseWindowCommandLine fills one WindowCommandLine as it goes
 * and returns at the first argument it refuses, so the options are complete only with kOpenWindow.
 * The box text is derived from the terminal text by its indentation, blank lines and colons, so
 * the layout of WindowUsageText is input to WindowUsageTextForBox.
 */
#include "gui/window_options.h"

#include <string>
#include <vector>

#include "adapter/ascii_case.h"
#include "option_syntax.h"
#include "printable_text.h"

namespace varnel {

namespace {

// Starts from a fresh line, so options read before the error are dropped.
WindowCommandLine UsageError(std::string error) {
  WindowCommandLine line;
  line.action = WindowCommandLine::Action::kUsageError;
  line.error = std::move(error);
  return line;
}

// Two or more spaces in a row: the terminal's column padding.
std::string WithoutColumnPadding(const std::string& text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    // Treats a run of spaces as one gap: i stops on its last space, the loop steps past it, and
    // two spaces go out. The 14 spaces between "--log FILE" and "append" become two, while a
    // single space is copied as it is.
    if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ') {
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      result += "  ";
    } else {
      result += text[i];
    }
  }
  return result;
}

size_t LeadingSpaces(const std::string& line) {
  // An empty or all-blank line gives npos, which must be tested before the result is used as a
  // count.
  return line.find_first_not_of(' ');
}

}  // namespace

// The checks and their words are varnel-cli's, so that a shortcut's options mean the same in
// either program.
WindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& arguments) {
  // Comes before the loop, so a repeated option is refused even when --help is given too. --gang
  // is not in the list: giving it twice just sets the flag again.
  const std::string_view repeated = RepeatedOption(
      arguments,
      {"--adapter", "--log", "--expect-sha256", "--expect-adapters", "--serial", "--image"});
  if (!repeated.empty()) return UsageError(std::string(repeated) + " is given twice");
  WindowCommandLine line;
  std::string value;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      // Reading ends here: an unknown option after --help goes unreported, while one before it has
      // already returned its error.
      line.action = WindowCommandLine::Action::kShowHelp;
      return line;
    } else if (TakeOptionValue(arguments, i, "--adapter", value)) {
      if (value.empty()) {
        return UsageError("--adapter needs an adapter ID (see varnel-cli --list-adapters)");
      }
      line.options.adapterId = value;
    } else if (TakeOptionValue(arguments, i, "--log", value)) {
      if (value.empty()) return UsageError("--log needs a file");
      line.options.logFile = value;
    } else if (TakeOptionValue(arguments, i, "--expect-sha256", value)) {
      if (!IsSha256Text(value)) return UsageError("--expect-sha256 needs 64 hexadecimal digits");
      line.options.expectedSha256 = adapter::Lowercase(value);
    } else if (TakeOptionValue(arguments, i, "--expect-adapters", value)) {
      std::string error;
      line.options.expectedAdapters = ParseExpectedAdapters(value, error);
      if (!line.options.expectedAdapters) return UsageError(error);
    } else if (TakeOptionValue(arguments, i, "--serial", value)) {
      if (value.empty()) return UsageError("--serial needs a serial store file");
      line.options.serialStore = value;
    } else if (TakeOptionValue(arguments, i, "--image", value)) {
      if (value.empty()) return UsageError("--image needs an image file");
      line.options.imageFile = value;
    } else if (argument == "--gang") {
      line.options.gang = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      // A lone "-" is too short for this branch and is refused below as an unexpected argument.
      return UsageError("unknown option " + PrintableText(argument));
    } else {
      // An image on the command line would be programmed without the operator picking it.
      return UsageError("unexpected argument " + PrintableText(argument) +
                        ": the image is picked in the window, or fixed by --image FILE");
    }
  }
  // Checked after the loop, so that the two options clash in either order.
  if (line.options.gang && !line.options.adapterId.empty()) {
    return UsageError("--gang programs a chip on every adapter: no --adapter");
  }
  // Set last, because action starts as kUsageError and may change only once every check has
  // passed.
  line.action = WindowCommandLine::Action::kOpenWindow;
  return line;
}

// WindowUsageTextForBox depends on this layout: indent an entry by fewer than six spaces and its
// continuation by six or more, and leave a blank line before a heading. Without the blank line,
// "Exit status:" would be joined to the --help entry.
std::string WindowUsageText() {
  return "Usage: varnel [OPTIONS]\n"
         "Shows the window that programs an image into the target chip through the programming\n"
         "adapter and verifies it. The options are for a production bench, set once in the\n"
         "shortcut that starts the window; they hold for every job it runs.\n"
         "\n"
         "  --adapter ID            program the chip on the adapter with this ID (the USB port\n"
         "                          it is plugged into, as varnel-cli --list-adapters shows it);\n"
         "                          without it, the first adapter in port order\n"
         "  --log FILE              append one JSON line per job to FILE, as varnel-cli --log\n"
         "                          writes it (tool \"varnel\", chip: the job's number since the\n"
         "                          window opened); a job runs only when FILE can be opened\n"
         "  --expect-sha256 HEX     program only an image whose SHA-256 is HEX (64 hex digits)\n"
         "  --expect-adapters N|ID,ID,...\n"
         "                          run a job only when exactly N adapters, or exactly the\n"
         "                          adapters with these IDs, are attached; otherwise nothing is\n"
         "                          sent and the error names the adapters missing or extra\n"
         "  --serial STORE          give every chip the next serial number of the serial store\n"
         "                          STORE, as varnel-cli --serial does; the status line shows\n"
         "                          the number the chip got (with --gang, each adapter's row)\n"
         "  --image FILE            program FILE at every press of Program, without the open\n"
         "                          dialog: a production station; the window shows the file's\n"
         "                          name and the start of its SHA-256, a verdict after every\n"
         "                          chip and the chips passed and failed. FILE is read as\n"
         "                          varnel-cli reads it (Intel HEX or S-records by its\n"
         "                          extension, else raw), checked at start and again whenever\n"
         "                          it changed\n"
         "  --gang                  program a chip on every attached adapter at each press, as\n"
         "                          varnel-cli --gang does: a row per adapter with its gauge,\n"
         "                          status, verdict and tally (no --adapter)\n"
         "  --help                  show this text\n"
         "\n"
         "Exit status:\n"
         "  0    the window was closed\n"
         "  1    an error ended the program\n"
         "  2    bad command line; no window was shown\n";
}

// An indented line deeper than its entry's first line continues that entry; an unindented line
// continues the paragraph above it unless that one ends a heading (":") or is the usage line.
std::string WindowUsageTextForBox() {
  std::vector<std::string> lines;
  const std::string text = WindowUsageText();
  size_t entryIndent = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    // The text ends in a line break, so start reaches its size there and no extra empty line
    // follows.
    start = end == std::string::npos ? text.size() : end + 1;
    const size_t indent = LeadingSpaces(line);
    const bool empty = indent == std::string::npos;
    // An empty last line closes what stands above it. The test also protects back().back() below,
    // which needs at least one character.
    const bool previousOpen = !lines.empty() && !lines.back().empty();
    // Depth alone is not enough: the entry "0    the window was closed" is deeper than its heading
    // "Exit status:", whose indent is 0, but its two spaces stay below the six asked for here.
    if (!empty && indent > entryIndent && indent >= 6 && previousOpen) {
      lines.back() += " " + line.substr(indent);
    } else if (!empty && indent == 0 && previousOpen && LeadingSpaces(lines.back()) == 0 &&
               lines.back().back() != ':' && lines.back().rfind("Usage:", 0) != 0) {
      lines.back() += " " + line;
    } else {
      // The line that opens an entry sets the depth for those after it: "--log FILE" sets 2, so
      // the next line at 26 joins it, and "--expect-sha256 HEX" at 2 starts anew.
      if (!empty) entryIndent = indent;
      lines.push_back(empty ? "" : WithoutColumnPadding(line.substr(indent)));
    }
  }
  std::string box;
  for (const std::string& line : lines) box += line + "\n";
  return box;
}

}  // namespace varnel
