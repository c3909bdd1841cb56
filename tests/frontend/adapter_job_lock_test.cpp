#include "os/adapter_job_lock.h"

#include <gtest/gtest.h>

#include <string>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "temp_folder.h"
#endif

namespace varnel {
namespace {

using State = AdapterJobLock::State;

#if defined(_WIN32)
std::string TestLocation() {
  return "Local\\VarnelTestAdapterJob-" + std::to_string(_getpid());
}
#else
// One folder per test: its lock file stands for the system's.
class LockFolder {
 public:
  std::string Location() const { return folder_.File("adapter.lock"); }

 private:
  TempFolder folder_;
};
#endif

void ExpectOneJobAtATime(const std::string& location) {
  {
    AdapterJobLock first(location);
    ASSERT_EQ(first.state(), State::kHeld) << first.ErrorText();
    AdapterJobLock second(location);
    EXPECT_EQ(second.state(), State::kBusy);
    EXPECT_EQ(second.location(), location);
  }
  AdapterJobLock afterTheFirstJob(location);
  EXPECT_EQ(afterTheFirstJob.state(), State::kHeld) << "a finished job must leave the lock free";
}

#if defined(_WIN32)

TEST(AdapterJobLock, OneJobAtATimeAndFreeAgainAfterIt) {
  ExpectOneJobAtATime(TestLocation());
}

// Another thread stands for another process: it owns nothing of this thread's.
DWORD WINAPI TryToOwn(void* name) {
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, static_cast<const char*>(name));
  if (mutex == nullptr) return 2;
  const DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ReleaseMutex(mutex);
  CloseHandle(mutex);
  return waited == WAIT_TIMEOUT ? 1 : 0;
}

// A job that ends without letting go: its thread (or process) owned the mutex and is gone.
DWORD WINAPI OwnAndVanish(void* name) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, static_cast<const char*>(name));
  WaitForSingleObject(mutex, 0);
  return 0;  // the handle stays open, so the mutex survives, abandoned
}

DWORD RunThread(LPTHREAD_START_ROUTINE body, const std::string& name) {
  HANDLE thread = CreateThread(nullptr, 0, body, const_cast<char*>(name.c_str()), 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  DWORD result = 0;
  GetExitCodeThread(thread, &result);
  CloseHandle(thread);
  return result;
}

TEST(AdapterJobLock, TheHeldLockIsANamedMutexThatOthersCannotOwn) {
  const std::string location = TestLocation() + "-named";
  AdapterJobLock held(location);
  ASSERT_EQ(held.state(), State::kHeld) << held.ErrorText();
  EXPECT_EQ(RunThread(TryToOwn, location), 1u);
}

TEST(AdapterJobLock, ALockWhoseOwnerVanishedIsFreeForTheNextJob) {
  const std::string location = TestLocation() + "-abandoned";
  RunThread(OwnAndVanish, location);
  EXPECT_EQ(AdapterJobLock(location).state(), State::kHeld);
}

TEST(AdapterJobLock, TheDefaultIsVisibleToEverySession) {
  EXPECT_EQ(AdapterJobLock::DefaultLocation().rfind("Global\\", 0), 0u);
}

#else

TEST(AdapterJobLock, OneJobAtATimeAndFreeAgainAfterIt) {
  LockFolder folder;
  ExpectOneJobAtATime(folder.Location());
}

TEST(AdapterJobLock, AJobInAnotherProcessHoldsItUntilThatProcessDiesHowever) {
  LockFolder folder;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AdapterJobLock held(folder.Location());
    const char state = held.state() == State::kHeld ? 'H' : 'x';
    if (write(ready[1], &state, 1) != 1) _exit(1);
    pause();  // killed below, without a chance to release anything
    _exit(0);
  }
  close(ready[1]);
  char state = 0;
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  close(ready[0]);
  ASSERT_EQ(state, 'H');

  EXPECT_EQ(AdapterJobLock(folder.Location()).state(), State::kBusy);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(AdapterJobLock(folder.Location()).state(), State::kHeld);
}

// Runs body in a child process, with its standard error in a file, and gives what body wrote to
// the pipe, then "stderr:" and that file's text; "ended by signal N" for a child that did not
// end by itself (a hang ended by the alarm).
std::string InChild(const std::string& errorFile, const std::function<std::string()>& body) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    alarm(120);  // only a hang ever takes this long
    const int error = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(error, STDERR_FILENO);
    const std::string text = body();
    _exit(write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0
                                                                                            : 1);
  }
  close(pipeEnds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
  }
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  std::ifstream in(errorFile);
  return text + "stderr:" + std::string(std::istreambuf_iterator<char>(in), {});
}

const char* StateName(State state) {
  switch (state) {
    case State::kHeld:
      return "held";
    case State::kBusy:
      return "busy";
    case State::kUnavailable:
      return "unavailable";
  }
  return "?";
}

// Whatever another user plants at the lock's place, or wherever the lock file cannot be made, a
// job neither waits nor is refused for good, and a second job still finds the adapter busy. A
// lock held without its file is said once on standard error.
TEST(AdapterJobLock, NoLockPathMakesAJobWaitOrRefusesItAndJobsStayApart) {
  const std::string program = program_invocation_short_name;
  const struct {
    const char* name;
    std::function<void(const std::string& folder, const std::string& location)> plant;
    bool asAnotherUser;
    const char* why;  // why the file cannot be used; empty: the job holds the file
  } cases[] = {
      {"no file yet", [](auto&, auto&) {}, false, ""},
      {"the package's file", [](auto&, auto& location) { close(creat(location.c_str(), 0644)); },
       true, ""},
      {"a FIFO", [](auto&, auto& location) { mkfifo(location.c_str(), 0666); }, false,
       "not a regular file"},
      {"a symbolic link",
       [](auto& folder, auto& location) {
         ASSERT_EQ(symlink((folder + "/elsewhere").c_str(), location.c_str()), 0);
       },
       false, "Too many levels of symbolic links"},
      {"a file only its owner may read",
       [](auto&, auto& location) { close(creat(location.c_str(), 0000)); }, true,
       "Permission denied"},
      {"a folder only its owner may write",
       [](auto& folder, auto&) { chmod(folder.c_str(), 0555); }, true, "Permission denied"},
      {"no folder", [](auto& folder, auto&) { rmdir(folder.c_str()); }, false,
       "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    // Traversable by every user, as the system's lock folder is.
    chmod(temp.File("").c_str(), 0755);
    const std::string folder = temp.File("lock");
    mkdir(folder.c_str(), 0777);
    chmod(folder.c_str(), 0777);
    const std::string location = folder + "/adapter.lock";
    c.plant(folder, location);
    const std::string seen = InChild(temp.File("stderr"), [&] {
      if (c.asAnotherUser && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
        return std::string("cannot become another user");
      }
      AdapterJobLock first(location);
      const AdapterJobLock second(location);
      return std::string(StateName(first.state())) + " " + StateName(second.state()) + " [" +
             first.Note() + "]\n";
    });
    const std::string note = *c.why == '\0' ? ""
                                            : "the adapter lock file " + location +
                                                  " cannot be used (" + c.why +
                                                  "); jobs are kept apart by a lock without a file "
                                                  "instead";
    EXPECT_EQ(seen, "held busy [" + note +
                        "]\nstderr:" + (note.empty() ? "" : program + ": " + note + "\n"));
  }
}

// The abstract socket names this process has bound, from the kernel's table of its sockets.
std::vector<std::string> BoundAbstractNames() {
  std::ifstream table("/proc/net/unix");
  std::vector<std::string> names;
  for (std::string line; std::getline(table, line);) {
    const size_t at = line.find(" @varnel-adapter-job-");
    if (at != std::string::npos) names.push_back(line.substr(at + 2));
  }
  return names;
}

// Any local program may bind the name that stands in for the lock file. The busy job then says
// that name, not the free file, so that the user looks for the right holder.
TEST(AdapterJobLock, ABusyJobNamesWhatIsHeldTheFileOrTheSystemWideName) {
  LockFolder folder;
  const std::string location = folder.Location();
  std::string name;
  {
    // Other tests may hold names of their own meanwhile: this lock's is the one it added.
    const auto before = BoundAbstractNames();
    AdapterJobLock first(location);
    ASSERT_EQ(first.state(), State::kHeld);
    const AdapterJobLock second(location);
    EXPECT_EQ(second.BusyHolder(), location);
    std::vector<std::string> added;
    for (const auto& bound : BoundAbstractNames()) {
      if (std::find(before.begin(), before.end(), bound) == before.end()) added.push_back(bound);
    }
    ASSERT_EQ(added.size(), 1u);
    name = added.front();
  }
  const int squatter = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  ASSERT_EQ(bind(squatter, reinterpret_cast<const sockaddr*>(&address),
                 static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())),
            0);
  const AdapterJobLock job(location);
  EXPECT_EQ(job.state(), State::kBusy);
  EXPECT_EQ(job.BusyHolder(), "the system-wide lock name @" + name + " of " + location);
  close(squatter);
  EXPECT_EQ(AdapterJobLock(location).state(), State::kHeld);
}

TEST(AdapterJobLock, TheDefaultIsOneSharedFileForAllUsers) {
  const std::string location = AdapterJobLock::DefaultLocation();
  EXPECT_TRUE(location == "/run/lock/varnel-adapter.lock" || location == "/tmp/varnel-adapter.lock")
      << location;
}

#endif

}  // namespace
}  // namespace varnel

// Each adapter's lock is named after the first adapter's, so both platforms' locations keep
// their form, and no ID can reach outside the name (a folder, a namespace) or share another's.
TEST(AdapterLockLocation, OneNamePerAdapterId) {
  struct Case {
    const char* first;
    const char* id;
    const char* expected;
  };
  const Case cases[] = {
      {"/run/lock/varnel-adapter.lock", "", "/run/lock/varnel-adapter.lock"},
      {"/run/lock/varnel-adapter.lock", "1-1.2", "/run/lock/varnel-adapter-1-1.2.lock"},
      {"/run/lock/varnel-adapter.lock", "../x/y", "/run/lock/varnel-adapter-.._2Fx_2Fy.lock"},
      {"/run/lock/varnel-adapter.lock", "a_2F", "/run/lock/varnel-adapter-a_5F2F.lock"},
      {"Global\\VarnelAdapterJob", "PCIROOT(0)#USB(1)",
       "Global\\VarnelAdapterJob-PCIROOT_280_29_23USB_281_29"},
      {"Global\\VarnelAdapterJob", "a\\b", "Global\\VarnelAdapterJob-a_5Cb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(varnel::AdapterLockLocation(c.first, c.id), c.expected) << c.id;
  }
}
