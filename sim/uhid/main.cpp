// varnel-uhid-adapter: the programming adapter as virtual HID devices on a real kernel, for the
// system test of the link library's hidraw backend; one or several adapters. Serves until
// SIGTERM/SIGINT or until an unplug fault has fired on every adapter, then writes each target
// memory to its dump file and a summary to standard error. Exit status 0 when the host spoke the
// protocol cleanly and never touched the foreign device, 1 when it did not, 2 on a usage or system
// error.
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "adapter_options.h"
#include "foreign_device.h"
#include "several_adapters.h"
#include "virtual_adapter.h"

namespace {

using varnel::uhid::AdapterOptions;
using varnel::uhid::ForeignDevice;
using varnel::uhid::VirtualAdapter;
using Adapters = std::vector<std::unique_ptr<VirtualAdapter>>;

int BlockStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) {
    throw std::system_error(errno, std::generic_category(), "sigprocmask");
  }
  const int fd = signalfd(-1, &signals, SFD_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "signalfd");
  return fd;
}

void RaisePriority() {
  sched_param parameter{};
  parameter.sched_priority = 50;
  if (sched_setscheduler(0, SCHED_FIFO, &parameter) != 0) {
    throw std::system_error(errno, std::generic_category(), "real-time priority");
  }
}

bool AllUnplugged(const Adapters& adapters) {
  for (const auto& adapter : adapters) {
    if (!adapter->Unplugged()) return false;
  }
  return !adapters.empty();
}

void Serve(int stopFd, ForeignDevice* foreign, const Adapters& adapters) {
  std::vector<pollfd> fds{{stopFd, POLLIN, 0}};
  const auto addAll = [&fds](const std::vector<int>& descriptors) {
    for (int fd : descriptors) fds.push_back({fd, POLLIN, 0});
  };
  const std::size_t foreignFirst = fds.size();
  if (foreign) addAll(foreign->Descriptors());
  const std::size_t adaptersFirst = fds.size();
  for (const auto& adapter : adapters) addAll(adapter->Descriptors());

  while (!AllUnplugged(adapters)) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "poll");
    }
    if (fds[0].revents != 0) return;
    if (foreign && (fds[foreignFirst].revents | fds[foreignFirst + 1].revents) != 0) {
      foreign->ServePending();
    }
    for (std::size_t index = 0; index < adapters.size(); ++index) {
      // Descriptors() lists the command collection first, then the data collection.
      pollfd* own = &fds[adaptersFirst + 2 * index];
      const bool commandReady = own[0].revents != 0;
      const bool dataReady = own[1].revents != 0;
      if (commandReady || dataReady) adapters[index]->ServePending(commandReady, dataReady);
      // An unplugged adapter is served no more; the others go on.
      if (adapters[index]->Unplugged()) own[0].fd = own[1].fd = -1;
    }
  }
}

void Dump(const std::string& path, const VirtualAdapter& adapter) {
  const auto bytes = adapter.Emulator().Memory().Bytes();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write the memory dump to " + path);
}

// The summary on standard error; true when nothing went wrong on the wire.
bool Report(const ForeignDevice* foreign, const Adapters& adapters) {
  bool clean = true;
  for (std::size_t index = 0; index < adapters.size(); ++index) {
    const VirtualAdapter* adapter = adapters[index].get();
    const auto& emulator = adapter->Emulator();
    const std::string name =
        adapters.size() == 1 ? std::string("adapter") : "adapter " + std::to_string(index + 1);
    std::fprintf(stderr, "%s: %llu packets written, %llu read, %llu resets%s\n", name.c_str(),
                 static_cast<unsigned long long>(emulator.PacketsWritten()),
                 static_cast<unsigned long long>(emulator.PacketsRead()),
                 static_cast<unsigned long long>(emulator.Resets()),
                 adapter->Unplugged() ? ", unplugged" : "");
    // The first errors tell what went wrong; the rest are usually the same one repeated.
    constexpr std::size_t kShownErrors = 5;
    const auto& errors = emulator.Log().Entries();
    for (std::size_t i = 0; i < errors.size() && i < kShownErrors; ++i) {
      std::fprintf(stderr, "protocol error: %s\n", errors[i].c_str());
    }
    if (errors.size() > kShownErrors) {
      std::fprintf(stderr, "... and %zu more protocol errors\n", errors.size() - kShownErrors);
    }
    clean = clean && emulator.Log().Empty();
  }
  if (foreign) {
    std::fprintf(stderr, "foreign device: %llu reports\n",
                 static_cast<unsigned long long>(foreign->Traffic()));
    clean = clean && foreign->Traffic() == 0;
  }
  return clean;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = varnel::uhid::ParseAdapterOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "varnel-uhid-adapter: %s\n%s", error.c_str(), varnel::uhid::kAdapterUsage);
    return 2;
  }
  try {
    const int stopFd = BlockStopSignals();
    if (options->realtime) RaisePriority();
    std::unique_ptr<ForeignDevice> foreign;
    if (options->foreignDevice) {
      foreign = std::make_unique<ForeignDevice>(options->reportLength);
      foreign->WaitUntilStarted();
    }
    Adapters adapters;
    for (std::uint64_t number = 1; options->adapterPresent && number <= options->adapterCount;
         ++number) {
      adapters.push_back(std::make_unique<VirtualAdapter>(
          varnel::uhid::OptionsOfAdapter(*options, number), number));
    }

    Serve(stopFd, foreign.get(), adapters);

    for (std::uint64_t number = 1; number <= adapters.size(); ++number) {
      const std::string dumpPath = varnel::uhid::DumpPathOfAdapter(*options, number);
      if (!dumpPath.empty()) Dump(dumpPath, *adapters[number - 1]);
    }
    return Report(foreign.get(), adapters) ? 0 : 1;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "varnel-uhid-adapter: %s\n", failure.what());
    return 2;
  }
}
