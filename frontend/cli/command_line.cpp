/*
 * Turns the argument list into one CommandLine whose action tells the caller what to run, or into
 * kUsageError with the text to show. ParseCommandLine works in three steps: it refuses repeated
 * options, reads the arguments one by one into fields and local flags, then checks which of them
 * may go together. Since the combinations are judged only after the loop, the order of the options
 * doesn't matter there. The mode that needs no image is settled before the image is asked for.
 * UsageText is a separate fixed text that has to be kept in step with the parser by hand.
 */
#include "cli/command_line.h"

#include <charconv>
#include <string_view>

#include "gang/gang_protocol.h"
#include "option_syntax.h"
#include "printable_text.h"

namespace varnel::cli {

namespace {

using gang::kGangListerValue;
using gang::kGangToolOption;
using gang::kGangWorkerOption;
using gang::kSerialNumberOption;

// Starts from a fresh CommandLine, so no field read before the error reaches the caller along with
// kUsageError.
CommandLine UsageError(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::kUsageError;
  line.error = std::move(error);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  // Checked before the loop, where a second value would silently replace the first: of two --log
  // files only the last would be kept. Options without a value, such as --series or --gang, are
  // not in the list, as giving them again just sets the same flag. Because this comes first, a
  // repeated option is reported even when --help is given too. A new option that takes a value
  // belongs in this list as well as in the loop.
  const std::string_view repeated =
      RepeatedOption(arguments, {"--link", "--adapter", "--log", "--format", "--expect-sha256",
                                 "--expect-adapters", kGangWorkerOption, "--serial-status",
                                 "--serial", kSerialNumberOption, kGangToolOption});
  if (!repeated.empty()) return UsageError(std::string(repeated) + " is given twice");
  CommandLine line;
  bool optionsEnded = false;
  std::vector<std::string> images;
  std::string value;
  bool listAdapters = false;
  bool gang = false;
  bool gangLister = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An empty argument and a lone "-" count as image names, and so does everything after "--":
    // with `-- -fw.hex` the image is "-fw.hex". The names are collected here and counted only
    // after the loop, so that a mode that takes no image can refuse them with its own message.
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      images.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      // Ends the parse at once: later arguments are not read and the checks on combinations don't
      // run, so `--gang --list-adapters --help` still shows the help. An error in an argument
      // before it has already been returned.
      line.action = CommandLine::Action::kShowHelp;
      return line;
    } else if (argument == "--version") {
      line.action = CommandLine::Action::kShowVersion;
      return line;
    } else if (TakeOptionValue(arguments, i, "--link", value)) {
      if (value.empty()) return UsageError("--link needs a library file");
      line.linkLibraryFile = value;
    } else if (TakeOptionValue(arguments, i, "--adapter", value)) {
      if (value.empty()) return UsageError("--adapter needs an adapter ID (see --list-adapters)");
      line.adapterId = value;
    } else if (argument == "--list-adapters") {
      listAdapters = true;
    } else if (argument == "--gang") {
      gang = true;
    } else if (TakeOptionValue(arguments, i, kGangWorkerOption, value)) {
      // Not in the usage text: only a gang starts its workers so.
      if (value == kGangListerValue) {
        // Leaves gangWorkerSet at 0, so the checks on a worker, which demand an adapter ID, don't
        // apply to the lister, which may not have one.
        gangLister = true;
        continue;
      }
      int set = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), set);
      // from_chars stops at the first character that is no digit, so the end has to be compared
      // too: "3x" reads as 3 with "x" left over and is refused. An empty value or a number too
      // large for an int comes back as an error. Set 0 is refused because gangWorkerSet uses 0 for
      // "not a worker".
      if (error != std::errc() || end != value.data() + value.size() || set < 1) {
        return UsageError(std::string(kGangWorkerOption) + " needs a set number");
      }
      line.gangWorkerSet = set;
    } else if (TakeOptionValue(arguments, i, "--serial", value)) {
      if (value.empty()) return UsageError("--serial needs a serial store file");
      line.serialStore = value;
    } else if (TakeOptionValue(arguments, i, kSerialNumberOption, value)) {
      // Not in the usage text: only a gang hands its workers their numbers.
      uint64_t number = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
      // Unlike a set number, 0 is a valid serial number, which is why the field is an optional and
      // not a number with a reserved value. from_chars accepts no minus sign for an unsigned type,
      // so "-1" is refused instead of wrapping round; 18446744073709551615 is the largest number
      // that passes, and one more is reported as out of range.
      if (error != std::errc() || end != value.data() + value.size() || value.empty()) {
        return UsageError(std::string(kSerialNumberOption) + " needs a number");
      }
      line.serialNumber = number;
    } else if (TakeOptionValue(arguments, i, kGangToolOption, value)) {
      // Not in the usage text: only a gang started by the window names it.
      if (value.empty()) return UsageError(std::string(kGangToolOption) + " needs a text");
      line.gangTool = value;
    } else if (TakeOptionValue(arguments, i, "--serial-status", value)) {
      if (value.empty()) return UsageError("--serial-status needs a serial store file");
      line.serialStatusStore = value;
    } else if (argument == "--series") {
      line.series = true;
    } else if (TakeOptionValue(arguments, i, "--log", value)) {
      if (value.empty()) return UsageError("--log needs a file");
      line.logFile = value;
    } else if (TakeOptionValue(arguments, i, "--format", value)) {
      // "auto" is let through without being a format of its own: line.format then stays empty,
      // which leaves the choice to the image's extension. Any other name that ImageFormatNamed
      // doesn't know is an error.
      const auto format = ImageFormatNamed(value);
      if (!format && value != "auto") {
        return UsageError("unknown image format '" + PrintableText(value) +
                          "' (auto, raw, ihex or srec)");
      }
      line.format = format;
    } else if (TakeOptionValue(arguments, i, "--expect-sha256", value)) {
      // Refused here, while parsing, so that a mistyped digest is told as a usage error and not as
      // an image that doesn't match.
      if (!IsSha256Text(value)) return UsageError("--expect-sha256 needs 64 hexadecimal digits");
      line.expectedSha256 = value;
    } else if (TakeOptionValue(arguments, i, "--expect-adapters", value)) {
      std::string error;
      // An empty result means that the value could not be read, and the text in `error` then
      // becomes the usage error. It must not be left in place as it is: an empty expectedAdapters
      // means that whatever is attached will do.
      line.expectedAdapters = ParseExpectedAdapters(value, error);
      if (!line.expectedAdapters) return UsageError(error);
    } else {
      return UsageError("unknown option " + PrintableText(argument));
    }
  }
  // From here on, pairs of options are judged with all arguments read, so `--adapter X --gang` and
  // `--gang --adapter X` get the same answer. When several rules are broken, the first one in this
  // order gives the message.
  if (gang && listAdapters) return UsageError("--gang takes no --list-adapters");
  if (gang && !line.adapterId.empty()) {
    return UsageError("--gang programs a chip on every adapter: no --adapter");
  }
  // A worker does one job on one named adapter, so it needs an adapter ID, and the options that
  // concern several jobs or several adapters are refused. --expect-adapters is among them: a
  // worker that was handed it would judge the whole set from inside a single job.
  if (line.gangWorkerSet != 0 &&
      (gang || listAdapters || line.series || line.adapterId.empty() || line.expectedAdapters)) {
    return UsageError(std::string(kGangWorkerOption) + " is for one adapter's job of a gang");
  }
  if (!line.gangTool.empty() && line.gangWorkerSet == 0) {
    return UsageError(std::string(kGangToolOption) + " is for one adapter's job of a gang");
  }
  // The number needs both a worker's set and the store it belongs to; a number without --serial is
  // refused, as is one given to an ordinary job.
  if (line.serialNumber && (line.gangWorkerSet == 0 || line.serialStore.empty())) {
    return UsageError(std::string(kSerialNumberOption) + " is for one adapter's job of a gang");
  }
  if (listAdapters && !line.serialStore.empty()) {
    return UsageError("--list-adapters takes no --serial");
  }
  // Has to return before the image checks at the end, which would refuse the lister for having no
  // image.
  if (gangLister) {
    if (gang || listAdapters || line.series || !line.adapterId.empty() || !images.empty()) {
      return UsageError(std::string(kGangWorkerOption) + "=" + kGangListerValue +
                        " lists the adapters for a gang");
    }
    line.action = CommandLine::Action::kGangAdapterLister;
    return line;
  }
  // Like the lister, this mode returns before an image is asked for. The gang's tool and serial
  // number need no test of their own: the checks above let them pass only with a nonzero
  // gangWorkerSet, which is refused here. A new option needs a test in this condition, or it would
  // be accepted and ignored.
  if (!line.serialStatusStore.empty()) {
    // Only --link may go with it (it changes nothing), as with --list-adapters.
    if (!images.empty() || listAdapters || gang || line.series || !line.logFile.empty() ||
        line.format || !line.expectedSha256.empty() || !line.adapterId.empty() ||
        line.gangWorkerSet != 0 || !line.serialStore.empty() || line.expectedAdapters) {
      return UsageError("--serial-status takes no image file nor other option");
    }
    line.action = CommandLine::Action::kSerialStatus;
    return line;
  }
  // --gang, a worker's set and --serial were already refused together with --list-adapters above,
  // so only the image, the expected adapters and the adapter ID are left to test here.
  if (listAdapters) {
    if (!images.empty()) return UsageError("--list-adapters takes no image file");
    if (line.expectedAdapters) return UsageError("--list-adapters takes no --expect-adapters");
    if (!line.adapterId.empty())
      return UsageError("--list-adapters lists every adapter: no --adapter");
    line.action = CommandLine::Action::kListAdapters;
    return line;
  }
  // Only the modes that program a chip get this far, and each of them takes exactly one image.
  if (images.empty()) return UsageError("no image file given");
  if (images.size() > 1) return UsageError("only one image file can be programmed at a time");
  // A gang and a worker's set can't both be given at this point, as the check on gangWorkerSet
  // refused that pair, so the order of the two tests decides nothing.
  line.action = gang                      ? CommandLine::Action::kRunGang
                : line.gangWorkerSet != 0 ? CommandLine::Action::kGangWorker
                                          : CommandLine::Action::kRunJob;
  line.imageFile = images.front();
  return line;
}

// The options a gang passes to its own processes are left out on purpose, as the notes in the
// parser say. The sample log line is meant to agree with itself: address 0x000064 in "detail" is
// the same place as "first_difference":100, since 6 * 16 + 4 = 100. Change the two together. The
// exit statuses are written out as numbers, so a change to an ExitStatus value has to be repeated
// here.
std::string UsageText() {
  return "Usage: varnel-cli [OPTIONS] IMAGE\n"
         "       varnel-cli --gang [OPTIONS] IMAGE\n"
         "       varnel-cli [--link FILE] --list-adapters\n"
         "       varnel-cli [--link FILE] --serial-status STORE\n"
         "Programs IMAGE into the target chip through the programming adapter, reads it back and\n"
         "verifies it. Before that it prints the image's length, CRC-32 and SHA-256.\n"
         "\n"
         "  --format FORMAT         how IMAGE is read: auto (the default) by its extension,\n"
         "                          .hex and .ihx as ihex, .srec .s19 .s28 .s37 .mot as srec,\n"
         "                          any other as raw; raw: an \".obj\" file from its byte 256\n"
         "                          on, any other file whole; ihex: Intel HEX; srec: Motorola\n"
         "                          S-records; both decoded into one image from address 0,\n"
         "                          gaps filled with FF. The fingerprint line names the format\n"
         "                          taken\n"
         "  --expect-sha256 HEX     program only an image whose SHA-256 is HEX (64 hex digits)\n"
         "  --series                program chip after chip with the image loaded once: after\n"
         "                          each chip its result and the tally, then Enter for the next\n"
         "                          chip, q or the end of input to stop; stops if IMAGE changes\n"
         "  --log FILE              append one JSON line per job to FILE (every member is\n"
         "                          explained in the README), e.g.\n"
         "    {\"time\":\"2026-12-16T20:31:05.123Z\",\"host\":\"bench-3\",\n"
         "     \"tool\":\"varnel-cli 1.0.0\",\"image\":\"fw.hex\",\"format\":\"ihex\",\n"
         "     \"size\":65536,\"crc32\":\"1c2a7f03\",\"sha256\":\"9f86...\",\"chip\":2,\n"
         "     \"outcome\":\"verify-false\",\n"
         "     \"detail\":\"First difference at address 0x000064: sent FA, read back FE\",\n"
         "     \"program\":\"ok\",\"verified\":true,\"mismatches\":1,\"first_difference\":100,\n"
         "     \"not_sent\":0,\"not_read_back\":0,\"exit\":1,\"duration_s\":4.213}\n"
         "  --serial STORE          give every chip the next serial number of the serial store\n"
         "                          STORE (a text file, described in the README), laid into\n"
         "                          the image at the store's address before the chip is\n"
         "                          programmed and verified with it; \"Serial number N\" is\n"
         "                          printed before the job's lines (with --gang, one line per\n"
         "                          adapter) and the log line gets \"serial\":N\n"
         "  --adapter ID            program the chip on the adapter with this ID (the USB port\n"
         "                          it is plugged into, as --list-adapters shows it); without\n"
         "                          it, the first adapter in port order\n"
         "  --gang                  program a chip on every attached adapter at once, each in a\n"
         "                          process of its own: a row per adapter with its step and\n"
         "                          percent, then a result line per adapter (its ID, outcome,\n"
         "                          short text and the first difference); with --series, Enter\n"
         "                          starts the next set of chips; with --log, a line per chip\n"
         "                          with its adapter and set. Not with --adapter or\n"
         "                          --list-adapters\n"
         "  --expect-adapters N|ID,ID,...\n"
         "                          start a job (with --series: each job; with --gang: each\n"
         "                          set) only when exactly N adapters, or exactly the adapters\n"
         "                          with these IDs, are attached; otherwise nothing is sent,\n"
         "                          a line names the adapters missing or extra, exit status 3\n"
         "  --link FILE             load this link library file instead of the default one\n"
         "  --list-adapters         list the attached adapters, one line each: its ID (the USB\n"
         "                          port it is plugged into) and, on Linux, its hidraw nodes;\n"
         "                          exit status 3 when none is attached\n"
         "  --serial-status STORE   show a serial store: its settings, the next number, how\n"
         "                          many are left, and how many numbers passed, failed and\n"
         "                          never finished; exit status 2 when it cannot be read\n"
         "  -h, --help              show this text\n"
         "  --version               show the version\n"
         "\n"
         "Exit status:\n"
         "  0    programmed and verified; with --series: at least one chip ran and every chip\n"
         "       passed; with --gang: every adapter's chip passed\n"
         "  1    program, verify or another step of the job failed (a line says which), or an\n"
         "       unexpected error (such as memory running out) stopped it; with --series: a\n"
         "       chip failed; with --gang: a chip failed, unless all failed the same way, which\n"
         "       then gives the status they share\n"
         "  2    usage or image file error, or an image other than --expect-sha256; nothing\n"
         "       was sent. Also: the log cannot be written, IMAGE changed during a series,\n"
         "       or with --gang a chip was not started (not-started); with --serial: the store\n"
         "       is refused, used up or cannot be written\n"
         "  3    no adapter found (or none with the --adapter ID: a line lists the IDs\n"
         "       attached), not the adapters --expect-adapters names, the link library cannot\n"
         "       be loaded, or the adapter refused its reset\n"
         "  4    adapter busy: another job is using it; nothing was sent\n"
         "  5    adapter found but not accessible to this user; nothing was sent\n"
         "  129  interrupted by SIGHUP (its terminal closed), 130 by SIGINT (Ctrl-C), 143 by\n"
         "       SIGTERM: the chip may be partly programmed\n";
}

}  // namespace varnel::cli
