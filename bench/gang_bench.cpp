// varnel-cli --gang on 2, 4 and 8 virtual adapters against one adapter's job, 64 KiB images at
// 1 ms per report: the adapters' jobs run side by side in processes of their own, so a gang
// should take hardly longer than a single job. Also the gang's peak memory: parent and workers
// together, their resident sets summed every few milliseconds while it runs.
//
// A timed program, not a Google Benchmark: each run is a whole process tree of several seconds.
// Prints a table; with --table=FILE it also appends its rows there (scripts/bench.sh).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_environment.h"
#include "figure_table.h"
#include "image_files.h"

namespace {

constexpr std::size_t kImageBytes = 64 * 1024;
constexpr int kMicrosecondsPerReport = 1000;
constexpr int kRepetitions = 3;
constexpr auto kSampleInterval = std::chrono::milliseconds(5);
constexpr double kGangOfFourTarget = 1.10;

struct RunFigures {
  double seconds = 0;
  double peakMiB = 0;
  int exitStatus = -1;
};

// Resident set of one process in KiB, 0 when it is gone.
long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// The process and its children (the gang's workers), as the kernel lists them.
long TreeResidentKiB(pid_t pid) {
  long total = ResidentKiB(pid);
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  for (pid_t child; children >> child;) total += ResidentKiB(child);
  return total;
}

RunFigures RunCli(int adapters, bool gang, const std::string& image) {
  // Every process that loads the virtual library holds a bus with all the adapters' target
  // memories: at the image's size, so that the figure is mostly the program's own.
  std::string setup = "adapters=" + std::to_string(adapters) +
                      ",memory=" + std::to_string(kImageBytes) +
                      ",delay-us=" + std::to_string(kMicrosecondsPerReport);
  bench::ChildEnvironment environment(setup);

  std::vector<std::string> arguments = {VARNEL_CLI, "--link", VIRTUAL_QUORLINK};
  if (gang) arguments.emplace_back("--gang");
  arguments.push_back(image);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  RunFigures figures;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int failure =
      posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environment.Variables());
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) return figures;
  long peakKiB = 0;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    peakKiB = std::max(peakKiB, TreeResidentKiB(child));
    std::this_thread::sleep_for(kSampleInterval);
  }
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.peakMiB = static_cast<double>(peakKiB) / 1024.0;
  figures.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return figures;
}

// The median run of kRepetitions; nothing when a run did not program and verify.
bool MedianRun(int adapters, bool gang, const std::string& image, RunFigures& median) {
  std::vector<RunFigures> runs;
  for (int i = 0; i < kRepetitions; ++i) {
    runs.push_back(RunCli(adapters, gang, image));
    if (runs.back().exitStatus != 0) {
      std::fprintf(stderr, "bench_gang: %s on %d adapters exited with %d\n",
                   gang ? "the gang" : "the job", adapters, runs.back().exitStatus);
      return false;
    }
  }
  std::sort(runs.begin(), runs.end(),
            [](const RunFigures& a, const RunFigures& b) { return a.seconds < b.seconds; });
  median = runs[runs.size() / 2];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tableFile;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--table=", 0) == 0) tableFile = argument.substr(8);
  }
  bench::ImageFiles images;
  const std::string image = images.Image(kImageBytes);

  RunFigures single;
  if (!MedianRun(1, false, image, single)) return 1;
  std::printf(
      "| adapters | wall time (s) | ÷ one adapter's job | peak memory, parent + workers (MiB) |\n");
  std::printf("|---|---|---|---|\n");
  std::printf("| 1 (no --gang) | %.2f | 1.00 | %.1f |\n", single.seconds, single.peakMiB);
  std::vector<bench::Figure> figures;
  for (const int adapters : {2, 4, 8}) {
    RunFigures gang;
    if (!MedianRun(adapters, true, image, gang)) return 1;
    const double ratio = gang.seconds / single.seconds;
    std::printf("| %d | %.2f | %.2f | %.1f |\n", adapters, gang.seconds, ratio, gang.peakMiB);
    std::fflush(stdout);
    bench::Figure time;
    time.name = "6. --gang on " + std::to_string(adapters) +
                " adapters, 64 KiB at 1 ms per report: wall time ÷ one adapter's job";
    time.value = bench::Fixed(ratio, 2) + " (" + bench::Fixed(gang.seconds, 2) + " s vs " +
                 bench::Fixed(single.seconds, 2) + " s)";
    time.target = adapters == 4 ? "≤ " + bench::Fixed(kGangOfFourTarget, 2) : "(shown)";
    time.met = adapters != 4 || ratio <= kGangOfFourTarget;
    figures.push_back(time);
    bench::Figure memory;
    memory.name = "6. --gang on " + std::to_string(adapters) +
                  " adapters: peak memory, parent + workers summed (MiB)";
    memory.value = bench::Fixed(gang.peakMiB, 1);
    memory.target = "(shown)";
    memory.met = true;
    figures.push_back(memory);
  }
  if (!tableFile.empty()) {
    std::ofstream table(tableFile, std::ios::app);
    for (const bench::Figure& figure : figures) {
      table << "| " << figure.name << " | " << figure.value << " | " << figure.target << " | "
            << (figure.met ? "PASS" : "MISS") << " |\n";
    }
  }
  return 0;
}
