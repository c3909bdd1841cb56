#include "os/adapter_job_lock.h"

#include <gtest/gtest.h>

#include <string>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(AdapterJobLock, AnExistingLockFileIsUsedAsItIsAndASymlinkIsNeverFollowed) {
  LockFolder folder;
  {
    AdapterJobLock creator(folder.Location());
    ASSERT_EQ(creator.state(), State::kHeld);
  }
  EXPECT_EQ(AdapterJobLock(folder.Location()).state(), State::kHeld);

  const std::string link = folder.Location() + ".link";
  ASSERT_EQ(symlink(folder.Location().c_str(), link.c_str()), 0);
  const AdapterJobLock throughLink(link);
  EXPECT_EQ(throughLink.state(), State::kUnavailable);
  EXPECT_FALSE(throughLink.ErrorText().empty());
}

TEST(AdapterJobLock, AFolderThatCannotHoldTheLockMakesItUnavailableWithTheReason) {
  const AdapterJobLock lock("/nonexistent-folder/adapter.lock");
  EXPECT_EQ(lock.state(), State::kUnavailable);
  EXPECT_EQ(lock.ErrorText(), "No such file or directory");
}

TEST(AdapterJobLock, TheDefaultIsOneSharedFileForAllUsers) {
  const std::string location = AdapterJobLock::DefaultLocation();
  EXPECT_TRUE(location == "/run/lock/varnel-adapter.lock" || location == "/tmp/varnel-adapter.lock")
      << location;
}

#endif

}  // namespace
}  // namespace varnel
