// Whether a job drives the system's adapter (takes the adapter lock, looks for an adapter that was
// not found) goes by the identity of the link library file, not by how its name is spelt. This
// program's run path holds the recording fake, so the ordinary search finds it as the system's
// library.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "job/front_end.h"
#include "os/link_loader.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(LinkLibraryIdentity, TheSystemsLibraryByAnyNameDrivesTheSystemsAdapter) {
  TempFolder folder;
  const fs::path system = FAKE_LINK_RECORDING;
  fs::create_symlink(system, folder.File("link-to-libquorlink.so"));
  fs::copy_file(system, folder.File("copy-of-libquorlink.so"));
  const struct {
    std::string file;
    bool system;
  } cases[] = {
      {varnel::link_loader::DefaultLinkLibraryName(), true},
      {system.string(), true},
      {(system.parent_path() / "." / system.filename()).string(), true},
      {fs::relative(system).string(), true},
      {folder.File("link-to-libquorlink.so"), true},
      // The same bytes in another file, and other libraries of the same name, are not it.
      {folder.File("copy-of-libquorlink.so"), false},
      {FAKE_LINK_WITHOUT_DEVICE_INI, false},
      {folder.File("missing/libquorlink.so"), false},
      {"libquorlink-other.so", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(varnel::link_loader::IsDefaultLinkLibrary(c.file), c.system);
    EXPECT_EQ(varnel::FrontEnd(c.file).SystemAdapter.has_value(), c.system);
  }
}

}  // namespace
