#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

// What one benchmark instance measured, each the median over its repetitions: the real (wall
// clock) time of one iteration in nanoseconds, the CPU time of the thread that ran it (user and
// system, so what other processes on a loaded machine take is left out), and its user counters.
struct Measurement {
  double nanoseconds = 0;
  double cpuNanoseconds = 0;
  std::map<std::string, double> counters;
};

// Every instance that ran, by its full name ("BM_Job/64/1000").
using Measurements = std::map<std::string, Measurement>;

// One line of the table the bench script prints: a figure, what it came to, the bar it has to
// clear and whether it did.
struct Figure {
  std::string name;
  std::string value;
  std::string target;
  bool met = false;
};

// Builds the figures of one program from what its benchmarks measured. A missing measurement (a
// benchmark that was filtered out or failed) throws std::out_of_range.
using FigureMaker = std::function<std::vector<Figure>(const Measurements&)>;

// Runs the registered benchmarks with the console output Google Benchmark always gives, then
// prints the figures and, with --table=FILE, appends them to FILE as Markdown table rows.
// Repetitions of different benchmarks are interleaved at random, so that a ratio of two of them
// is taken under the same load. Returns the program's exit status: 1 when a benchmark failed or
// a figure could not be made, else 0 (a missed target is a result, not an error).
int RunAndTabulate(int argc, char** argv, const FigureMaker& makeFigures);

// "1.23" style formatting for the table.
std::string Fixed(double value, int decimals);

// The measurement of `name`; throws std::out_of_range naming it when it is missing.
const Measurement& Get(const Measurements& measurements, const std::string& name);

}  // namespace bench
