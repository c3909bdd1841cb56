#pragma once

#include <cstdio>
#include <optional>
#include <string>

// What a gang worker (varnel-cli started by a --gang run for one adapter) tells the run that
// started it, one line each on its standard output:
//
//   #gang step TEXT            the job's status text ("Program...", "Verify...", "Program OK!")
//   #gang percent N            the gauge's whole percent, each time it changes
//   #gang alive                nothing else for a second: the worker is not hung
//   #gang detail TEXT          a line that explains the outcome (the first difference, ...)
//   #gang problem TEXT         a line of what went wrong ("interrupted by SIGINT: ...")
//   #gang record LINE          the job's log line (JSON, one line): the gang appends it to the
//                              --log, so that the gang is the log's only writer for its set
//   #gang adapter ID           an attached adapter's ID, from a worker that lists them
//   #gang result EXIT NAME SHORT
//                              the last line: the exit status the job alone would give, the
//                              outcome's log name ("verify-false") and its short text
//                              ("Verify false! 1"); for "not-started" the problem lines
//                              before it are the reason
//
// A worker says nothing before the image is loaded (its first line is an alive), so that the
// gang's silence limit does not count a slow load. Texts are on one line. Anything else on the
// worker's output (a link library's message on its standard error) is not of the protocol and is
// shown as it is.
namespace varnel::gang {

// How a gang starts the job of one of its adapters: --gang-worker=SET; and the worker that lists
// its adapters: --gang-worker=list.
inline constexpr const char* kGangWorkerOption = "--gang-worker";
inline constexpr const char* kGangListerValue = "list";
// How a gang hands one of its adapters the serial number it reserved for it: --serial-number=N.
inline constexpr const char* kSerialNumberOption = "--serial-number";
// The tool a worker's log line names, when the gang is another program than the worker (the
// window, whose lines say "varnel"): --gang-tool=TEXT.
inline constexpr const char* kGangToolOption = "--gang-tool";

struct GangMessage {
  enum class Kind { kStep, kPercent, kAlive, kDetail, kProblem, kRecord, kAdapter, kResult };
  Kind kind = Kind::kAlive;
  int number = 0;    // percent, or the exit status of a result
  std::string name;  // a result's outcome name
  std::string text;  // a step, detail, problem, record or adapter text, or a result's short text
};

// The protocol line of a message, its line end included.
std::string GangLine(const GangMessage& message);

// The message a line (without its line end) carries; nothing for a line not of the protocol.
std::optional<GangMessage> ParseGangLine(const std::string& line);

}  // namespace varnel::gang
