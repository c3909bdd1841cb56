#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "job/front_end.h"
#include "job/job.h"
#include "job/job_report.h"
#include "recording_view.h"
#include "shared_virtual_bus.h"
#include "temp_folder.h"

// Whole jobs of the real front end core through the real link library core, loaded by file name
// and released for every step as in the product. The library's HID layer is the process-wide
// virtual bus, which the test configures and inspects directly.
class VirtualJobTest : public ::testing::Test {
 protected:
  struct Result {
    std::vector<std::string> labels;
    varnel::JobReport report;
    std::string LastLabel() const { return labels.empty() ? std::string() : labels.back(); }
  };

  void SetUp() override {
    Bus().Configure({});
    // This program's run path holds the virtual library, so the ordinary search would take it as
    // the system's: its jobs must still leave the system's adapter lock alone.
    frontEnd_.SystemAdapter.reset();
    frontEnd_.CreateStreams();
  }

  static sim::VirtualBus& Bus() { return sim::SharedVirtualBus(); }
  static sim::AdapterEmulator& Adapter(std::size_t index = 0) { return Bus().Adapter(index); }

  // A bus with one adapter, changed by `change`.
  static void ConfigureAdapter(const std::function<void(sim::AdapterSetup&)>& change) {
    sim::VirtualBusSetup setup;
    change(setup.adapters.front());
    Bus().Configure(setup);
  }

  // Runs one job on `fileBytes` written as `name`. Once it is over, the link library is unloaded
  // and holds nothing (no handle, no listing), also after a DeviceIni that failed, and it never
  // used a handle it did not hold.
  Result Run(const std::vector<uint8_t>& fileBytes, const std::string& name = "image.bin",
             const varnel::SerialOverlay* serial = nullptr) {
    RecordingView view;
    varnel::LoadAndRunJob(frontEnd_, view, folder_.Write(name, fileBytes), serial);
    ExpectNothingHeld();
    EXPECT_EQ(Bus().Platform().LiveInterfaceSets(), 0u);
    EXPECT_EQ(Bus().Platform().InvalidHandleUses(), 0u);
    return {view.labels, frontEnd_.LastJob};
  }

  static bool LinkLibraryLoaded() {
    void* module = dlopen(VIRTUAL_QUORLINK, RTLD_NOW | RTLD_NOLOAD);
    if (module != nullptr) dlclose(module);
    return module != nullptr;
  }

  // The library is unloaded, and its unload closed everything.
  static void ExpectNothingHeld() {
    EXPECT_FALSE(LinkLibraryLoaded());
    EXPECT_EQ(Bus().Platform().OpenHandles() + Bus().Platform().StaleHandles(), 0u);
    EXPECT_EQ(Bus().Platform().LivePreparsedData(), 0u);
  }

  // The target holds `image` from address 0 (the fill of its last word is FF) and is erased
  // after it.
  static void ExpectMemoryHolds(const std::vector<uint8_t>& image, std::size_t adapter = 0) {
    const auto memory = Adapter(adapter).Memory().Bytes();
    ASSERT_GE(memory.size(), image.size());
    const auto differs = std::mismatch(image.begin(), image.end(), memory.begin());
    EXPECT_EQ(differs.first, image.end())
        << "first difference at " << differs.first - image.begin();
    const auto written = std::find_if(memory.begin() + static_cast<std::ptrdiff_t>(image.size()),
                                      memory.end(), [](uint8_t b) { return b != 0xFF; });
    EXPECT_EQ(written, memory.end()) << "byte written at " << written - memory.begin();
  }

  static void ExpectNoProtocolErrors(std::size_t adapter = 0) {
    EXPECT_TRUE(Adapter(adapter).Log().Empty()) << Adapter(adapter).Log().Text();
  }

  TempFolder folder_;
  varnel::FrontEnd frontEnd_{VIRTUAL_QUORLINK};
};

inline std::vector<std::string> SuccessLabels(std::size_t imageSize) {
  if (imageSize == 0) return {"Program...", "Program OK!"};
  char total[24];
  std::snprintf(total, sizeof total, "%06zX", (imageSize + 3) / 4 * 4);
  return {"Program...", "Program OK!", "Verify...", total, "Verify Successfully!"};
}
