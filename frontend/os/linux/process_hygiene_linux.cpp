#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "os/process_hygiene.h"

namespace varnel::process {

namespace {

volatile sig_atomic_t pendingStopSignal = 0;
volatile sig_atomic_t repeatsAreOneStop = 0;

// Only async-signal-safe work here: note the signal, or on the second one go the default way.
extern "C" void OnStopSignal(int signal) {
  if (pendingStopSignal != 0) {
    if (repeatsAreOneStop != 0) return;
    ::signal(signal, SIG_DFL);
    raise(signal);
    return;
  }
  pendingStopSignal = signal;
}

}  // namespace

void KeepStandardDescriptorsOpen() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is this one: the lower ones are open by now.
    const int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
    if (opened == -1) _exit(125);  // without /dev/null no descriptor can be kept safe
    if (opened != descriptor) {
      dup2(opened, descriptor);
      close(opened);
    }
  }
}

void IgnoreBrokenPipes() {
  struct sigaction action = {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

void CatchStopSignals() {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // A closed terminal stops the job like any other stop signal, unless the program was started to
  // outlive its terminal (nohup): a SIGHUP ignored on entry stays ignored.
  struct sigaction onEntry = {};
  if (sigaction(SIGHUP, nullptr, &onEntry) == 0 && onEntry.sa_handler != SIG_IGN) {
    sigaction(SIGHUP, &action, nullptr);
  }
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void TakeRepeatedStopSignalsAsOne() {
  repeatsAreOneStop = 1;
}

int PendingStopSignal() {
  return pendingStopSignal;
}

// A fault is the signal's to report (SIGSEGV ends the process, the shell says so); no system
// box can open here.
void EndFaultsWithoutABox(const char*, int) {}

// A fault ends the process by its signal: there is no moment left for last words.
void SetFaultLastWords(FaultLastWords, void*) {}

}  // namespace varnel::process
