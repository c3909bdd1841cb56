/*
 * Runs the registered benchmarks and boils their repetitions down to medians, from which the
 * caller's function makes table rows. RunAndTabulate takes its own option out of the arguments,
 * hands the rest to Google Benchmark and lets CollectingReporter gather the runs. Only when no run
 * failed are they condensed and passed on. Rows go to the console first, then to the table file if
 * one was named.
 */
#include "figure_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace bench {

namespace {

// Sorts its own copy. An odd count gives the middle value, an even one the mean of the middle two:
// {5, 1, 4, 2} gives 3. The list must not be empty; Collected keeps to that because a name or
// counter is entered only together with a value.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// "BM_Job/64/1000": the function and its arguments, without the run options that Google
// Benchmark appends (repetitions, manual time, ...).
std::string InstanceName(const benchmark::BenchmarkReporter::Run& run) {
  const benchmark::BenchmarkName& name = run.run_name;
  return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
}

// Shows every run as the console reporter does and keeps the single runs of each instance.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) {
        failed_ = true;
        continue;
      }
      // With repetitions the library also reports aggregates such as mean and standard deviation;
      // counted as runs, they would distort the median.
      if (run.run_type == Run::RT_Iteration) runs_[InstanceName(run)].push_back(run);
    }
  }

  bool Failed() const { return failed_; }

  Measurements Collected() const {
    Measurements measurements;
    for (const auto& [name, runs] : runs_) {
      std::vector<double> nanoseconds;
      std::vector<double> cpuNanoseconds;
      std::map<std::string, std::vector<double>> counters;
      for (const Run& run : runs) {
        // The multiplier is units per second, so a run in milliseconds gives 1e9 / 1e3 = 1e6
        // nanoseconds per unit.
        const double toNanoseconds = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        nanoseconds.push_back(run.GetAdjustedRealTime() * toNanoseconds);
        cpuNanoseconds.push_back(run.GetAdjustedCPUTime() * toNanoseconds);
        for (const auto& [counter, value] : run.counters) counters[counter].push_back(value);
      }
      Measurement& measurement = measurements[name];
      measurement.nanoseconds = Median(nanoseconds);
      measurement.cpuNanoseconds = Median(cpuNanoseconds);
      for (auto& [counter, values] : counters) measurement.counters[counter] = Median(values);
    }
    return measurements;
  }

 private:
  std::map<std::string, std::vector<Run>> runs_;
  bool failed_ = false;
};

// Takes --table=FILE out of the arguments; the rest are Google Benchmark's.
std::string TakeTableOption(int& argc, char** argv) {
  constexpr const char* kOption = "--table=";
  std::string table;
  // Kept arguments move down in place over the removed ones, beginning after the program name. If
  // the option is repeated, the last one wins.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kOption, std::strlen(kOption)) == 0) {
      table = argv[i] + std::strlen(kOption);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return table;
}

void PrintFigures(std::FILE* out, const std::vector<Figure>& figures) {
  for (const Figure& figure : figures) {
    std::fprintf(out, "| %s | %s | %s | %s |\n", figure.name.c_str(), figure.value.c_str(),
                 figure.target.c_str(), figure.met ? "PASS" : "MISS");
  }
}

}  // namespace

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The reference points into measurements and is valid only as long as that map is.
const Measurement& Get(const Measurements& measurements, const std::string& name) {
  const auto found = measurements.find(name);
  if (found == measurements.end()) throw std::out_of_range("no measurement of " + name);
  return found->second;
}

int RunAndTabulate(int argc, char** argv, const FigureMaker& makeFigures) {
  const std::string table = TakeTableOption(argc, argv);
  std::vector<char*> arguments(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  // Placed ahead of the user's options, so that the same flag given on the command line is parsed
  // later and overrides it.
  arguments.insert(arguments.begin() + 1, interleave);
  int count = static_cast<int>(arguments.size());
  // Added after count is taken, so the terminating null isn't counted as an argument.
  arguments.push_back(nullptr);
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 2;

  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.Failed()) {
    std::fprintf(stderr, "a benchmark failed; no figures are made from this run\n");
    return 1;
  }

  std::vector<Figure> figures;
  // An exception from Get inside makeFigures ends here, before any row is printed, so no partial
  // table appears.
  try {
    figures = makeFigures(reporter.Collected());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "cannot make the figures: %s\n", error.what());
    return 1;
  }
  std::printf("\n");
  PrintFigures(stdout, figures);
  if (!table.empty()) {
    // Append mode keeps the rows already in the file.
    std::FILE* file = std::fopen(table.c_str(), "a");
    if (file == nullptr) {
      std::fprintf(stderr, "cannot append to %s\n", table.c_str());
      return 1;
    }
    PrintFigures(file, figures);
    std::fclose(file);
  }
  return 0;
}

}  // namespace bench
