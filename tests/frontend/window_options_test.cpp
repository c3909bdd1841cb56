// The window's command line, as both toolkits' programs read it. Runs natively and under wine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/window_options.h"

namespace {

using Action = varnel::WindowCommandLine::Action;

// Runs argument lists through the command line parser and compares the action, the error text and,
// where the window would open, the options. The table covers both spellings of an option, "--name
// value" and "--name=value", options given twice, values that are missing or malformed, and
// arguments that are no options. A second test checks the layout of the usage text for a message
// box. Neither needs a window or a link library: both work on plain strings.
TEST(WindowCommandLine, OptionsOrTheProblem) {
  const std::string hex(64, 'a');
  // 22 characters and 42 more make the 64 digits that are required. lowerHex is the same value in
  // lower case, the form in which the parser hands it on.
  const std::string mixedHex = "0123456789ABCDEFabcdef" + std::string(42, 'F');
  const std::string lowerHex = "0123456789abcdefabcdef" + std::string(42, 'f');
  // Rows that end in help or a usage error leave adapter, log and sha256 empty as fillers; the
  // loop does not compare them there.
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::string adapter;
    std::string log;
    std::string sha256;
    std::string error;
  };
  // An option takes the next argument as its value whatever it looks like, so "--log --log" is one
  // option with the value "--log". Names must match whole: "--adapterx" is unknown, not
  // "--adapter". The SHA-256 is tried with 63 digits and with 64 characters of which one is "g",
  // so length and digits are both checked. An escape byte in an unknown option is shown as the
  // text \x1B, which keeps it from acting on a terminal. A lone "-" counts as an argument, not an
  // option.
  const Case cases[] = {
      {{}, Action::kOpenWindow, "", "", "", ""},
      {{"--adapter", "1-1.2", "--log", "bench.log", "--expect-sha256", hex},
       Action::kOpenWindow,
       "1-1.2",
       "bench.log",
       hex,
       ""},
      {{"--adapter=14.0-2.1", "--log=C:\\logs\\a b.log", "--expect-sha256=" + hex},
       Action::kOpenWindow,
       "14.0-2.1",
       "C:\\logs\\a b.log",
       hex,
       ""},
      // Compared with the image's lower-case fingerprint.
      {{"--expect-sha256", mixedHex}, Action::kOpenWindow, "", "", lowerHex, ""},
      // An option added to a shortcut that already has it never quietly wins.
      {{"--log", "a.log", "--log", "b.log"},
       Action::kUsageError,
       "",
       "",
       "",
       "--log is given twice"},
      {{"--adapter=1-1", "--log", "a.log", "--adapter", "1-2"},
       Action::kUsageError,
       "",
       "",
       "",
       "--adapter is given twice"},
      {{"--expect-sha256", hex, "--expect-sha256=" + hex},
       Action::kUsageError,
       "",
       "",
       "",
       "--expect-sha256 is given twice"},
      {{"--expect-adapters", "4", "--expect-adapters=1-1,1-2"},
       Action::kUsageError,
       "",
       "",
       "",
       "--expect-adapters is given twice"},
      {{"--expect-adapters", "0"},
       Action::kUsageError,
       "",
       "",
       "",
       "--expect-adapters needs a number of adapters from 1 to 1000, or their IDs"},
      // The value of --log that is spelt like an option is no second --log.
      {{"--log", "--log"}, Action::kOpenWindow, "", "--log", "", ""},
      // A value that looks like an option is still the value.
      {{"--log", "--help"}, Action::kOpenWindow, "", "--help", "", ""},
      {{"--help"}, Action::kShowHelp, "", "", "", ""},
      {{"--adapter", "1-1", "-h"}, Action::kShowHelp, "", "", "", ""},
      {{"--adapter"},
       Action::kUsageError,
       "",
       "",
       "",
       "--adapter needs an adapter ID (see varnel-cli --list-adapters)"},
      {{"--adapter="},
       Action::kUsageError,
       "",
       "",
       "",
       "--adapter needs an adapter ID (see varnel-cli --list-adapters)"},
      {{"--log"}, Action::kUsageError, "", "", "", "--log needs a file"},
      {{"--expect-sha256", hex.substr(1)},
       Action::kUsageError,
       "",
       "",
       "",
       "--expect-sha256 needs 64 hexadecimal digits"},
      {{"--expect-sha256", hex.substr(1) + "g"},
       Action::kUsageError,
       "",
       "",
       "",
       "--expect-sha256 needs 64 hexadecimal digits"},
      {{"--expect-sha256"},
       Action::kUsageError,
       "",
       "",
       "",
       "--expect-sha256 needs 64 hexadecimal digits"},
      {{"--series"}, Action::kUsageError, "", "", "", "unknown option --series"},
      {{"--adapterx", "1"}, Action::kUsageError, "", "", "", "unknown option --adapterx"},
      {{"--log\x1b[2J"}, Action::kUsageError, "", "", "", "unknown option --log\\x1B[2J"},
      {{"image.bin"},
       Action::kUsageError,
       "",
       "",
       "",
       "unexpected argument image.bin: the image is picked in the window, or fixed by --image "
       "FILE"},
      {{"-"},
       Action::kUsageError,
       "",
       "",
       "",
       "unexpected argument -: the image is picked in the window, or fixed by --image FILE"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The brackets show where each argument ends, so "a b" as one argument and "a", "b" as two
    // look different in a failure message.
    for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
    SCOPED_TRACE(shown);
    const varnel::WindowCommandLine line = varnel::ParseWindowCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action);
    // Compared in every row, so a command line that opens the window or asks for help must also
    // leave the error empty.
    EXPECT_EQ(line.error, c.error);
    if (c.action != Action::kOpenWindow) continue;
    EXPECT_EQ(line.options.adapterId, c.adapter);
    EXPECT_EQ(line.options.logFile, c.log);
    EXPECT_EQ(line.options.expectedSha256, c.sha256);
  }
}

// A message box wraps its text in a proportional font: the terminal's columns must not reach it.
TEST(WindowCommandLine, TheUsageInABoxHasOneLineAnEntryAndNoColumns) {
  const std::string box = varnel::WindowUsageTextForBox();
  // The text searched for runs across what would be several lines in a terminal, so a line break
  // left inside the paragraph would make the search fail.
  EXPECT_NE(box.find("\nShows the window that programs an image into the target chip through the "
                     "programming adapter and verifies it. The options"),
            std::string::npos)
      << box;
  // The line breaks at both ends pin the entry to a single line of its own, with two spaces
  // between the option and its description.
  EXPECT_NE(box.find("\n--adapter ID  program the chip on the adapter with this ID (the USB port "
                     "it is plugged into, as varnel-cli --list-adapters shows it); without it, "
                     "the first adapter in port order\n"),
            std::string::npos)
      << box;
  EXPECT_NE(box.find("\n--help  show this text\n"), std::string::npos) << box;
  EXPECT_NE(box.find("Exit status:\n0  the window was closed\n"), std::string::npos) << box;
  // Two spaces are the separator within an entry; three in a row would be padding left over from
  // columns.
  EXPECT_EQ(box.find("   "), std::string::npos) << box;
  // Searching backwards from position 0 can match only at the very start, so the box must open
  // with the usage line.
  EXPECT_EQ(box.rfind("Usage: varnel [OPTIONS]\n", 0), 0u) << box;
}

}  // namespace
