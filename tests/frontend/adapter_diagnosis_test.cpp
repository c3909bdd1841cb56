/*
 * Checks how the state of an adapter's hidraw nodes is diagnosed, without a real device. Each test
 * builds a small sysfs-like tree and ordinary files as nodes in a temporary folder, puts a node
 * into some state by locking it or taking away its permissions, and then compares the finding, the
 * node named and the reason.
 */
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "os/linux/adapter_diagnosis_linux.h"
#include "temp_folder.h"

namespace varnel {
namespace {

using Finding = AdapterDiagnosis::Finding;

// A sysfs class folder and a device folder whose "nodes" are plain files.
class FakeHidraw : public ::testing::Test {
 protected:
  std::string ClassFolder() const { return folder_.File("class"); }
  std::string DeviceFolder() const { return folder_.File("dev"); }
  std::string Node(const std::string& name) const { return DeviceFolder() + "/" + name; }

  // Mirrors sysfs: the class entry's "device" is a link to the folder whose uevent carries the
  // HID_ID, while the node to open lies apart under the same name.
  void AddNode(const std::string& name, const std::string& hidId) {
    const std::filesystem::path device = folder_.File("devices/uhid/" + name);
    std::filesystem::create_directories(device);
    std::ofstream(device / "uevent") << "HID_ID=" << hidId << "\n";
    std::filesystem::create_directories(ClassFolder() + "/" + name);
    std::filesystem::create_directory_symlink(device, ClassFolder() + "/" + name + "/device");
    std::filesystem::create_directories(DeviceFolder());
    std::ofstream(Node(name)).put('\n');
  }
  void AddAdapterNode(const std::string& name) { AddNode(name, "0003:00001130:00000202"); }

  AdapterDiagnosis Diagnose() const { return DiagnoseHidrawAdapter(ClassFolder(), DeviceFolder()); }

  TempFolder folder_;
};

TEST_F(FakeHidraw, NoNodeOfTheAdapterMeansNoAdapter) {
  AddNode("hidraw0", "0003:0000046D:0000C077");
  const AdapterDiagnosis diagnosis = Diagnose();
  EXPECT_EQ(diagnosis.finding, Finding::kNoAdapter);
  EXPECT_EQ(diagnosis.node, "");
}

TEST_F(FakeHidraw, FreeNodesAreAvailableAndStayFree) {
  AddAdapterNode("hidraw1");
  AddAdapterNode("hidraw2");
  EXPECT_EQ(Diagnose().finding, Finding::kAvailable);
  // A lock left behind by the first look would make this one find the node busy.
  EXPECT_EQ(Diagnose().finding, Finding::kAvailable) << "the look must not leave a node locked";
}

TEST_F(FakeHidraw, ANodeLockedByAnotherJobIsBusyAndNamed) {
  AddAdapterNode("hidraw1");
  AddAdapterNode("hidraw2");
  // An flock belongs to the open file, not to the process, so this one conflicts with the
  // diagnosis's own open even in the same process. The descriptor must stay open until Diagnose
  // returns.
  const int held = open(Node("hidraw2").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

  const AdapterDiagnosis diagnosis = Diagnose();
  close(held);
  EXPECT_EQ(diagnosis.finding, Finding::kBusy);
  EXPECT_EQ(diagnosis.node, Node("hidraw2"));
}

TEST_F(FakeHidraw, ANodeThisUserMayNotOpenIsNotAccessibleAndNamedWithTheReason) {
  AddAdapterNode("hidraw3");
  ASSERT_EQ(chmod(Node("hidraw3").c_str(), 0), 0);
  // File modes do not stop root, so the direct check only means something for an ordinary user.
  if (geteuid() != 0) {
    const AdapterDiagnosis diagnosis = Diagnose();
    EXPECT_EQ(diagnosis.finding, Finding::kNotAccessible);
    EXPECT_EQ(diagnosis.node, Node("hidraw3"));
    EXPECT_EQ(diagnosis.reason, "Permission denied");
    return;
  }
  // Root opens anything: look as an ordinary user, in a child process.
  std::filesystem::permissions(folder_.File(""), std::filesystem::perms::all);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: once the user is changed, the process may no longer change its group.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    // A failed expectation in the child would not reach the parent's results, so the outcome
    // travels as the exit status.
    const AdapterDiagnosis diagnosis = Diagnose();
    const bool expected = diagnosis.finding == Finding::kNotAccessible &&
                          diagnosis.node == Node("hidraw3") &&
                          diagnosis.reason == "Permission denied";
    // Leaves without running destructors or exit handlers, which belong to the parent's test run.
    _exit(expected ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit status to compare.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not become another user";
}

}  // namespace
}  // namespace varnel
