/*
 * Opens the fake with dlopen, turns each control function into a typed call by looking up its name
 * when it is used, and copies the fake's records into vectors. Construction ends with a reset,
 * because the fake stays loaded after its handle is closed and would otherwise carry scripts and
 * records over from an earlier client.
 */
#pragma once

// In-process access to a fake link library's control functions (fake_link_control.h), looked up
// with dlsym in the very file that the front end loads. Holding the client keeps the fake loaded.

#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class FakeLinkClient {
 public:
  using Packet = std::array<uint8_t, 64>;

  // Loads the fake and resets it.
  explicit FakeLinkClient(std::string libraryFile)
      : libraryFile_(std::move(libraryFile)), handle_(dlopen(libraryFile_.c_str(), RTLD_NOW)) {
    // Throwing here means the destructor never runs, so dlclose is not handed a null handle.
    if (handle_ == nullptr) throw std::runtime_error("cannot load fake link " + libraryFile_);
    Reset();
  }
  ~FakeLinkClient() { dlclose(handle_); }
  // A copy would close the same handle a second time.
  FakeLinkClient(const FakeLinkClient&) = delete;
  FakeLinkClient& operator=(const FakeLinkClient&) = delete;

  const std::string& LibraryFile() const { return libraryFile_; }

  void Reset() { Call<void (*)()>("FakeLinkReset")(); }
  void ScriptDeviceIni(const std::string& s) { Script("FakeLinkScriptDeviceIni", s); }
  void ScriptWrites(const std::string& s) { Script("FakeLinkScriptWrites", s); }
  void ScriptReads(const std::string& s) { Script("FakeLinkScriptReads", s); }
  void CorruptReadBack(long long address) {
    Call<void (*)(long long)>("FakeLinkCorruptReadBack")(address);
  }

  int DeviceIniCalls() { return Call<int (*)()>("FakeLinkDeviceIniCalls")(); }
  int WriteCalls() { return Call<int (*)()>("FakeLinkWriteCalls")(); }
  int ReadCalls() { return Call<int (*)()>("FakeLinkReadCalls")(); }
  int ReadCallLength(int index) { return Call<int (*)(int)>("FakeLinkReadCallLength")(index); }
  bool WriteCallSucceeded(int index) {
    return Call<int (*)(int)>("FakeLinkWriteCallSucceeded")(index) != 0;
  }

  // The bytes handed over by every WriteBuffer call, failed attempts included.
  std::vector<std::vector<uint8_t>> WriteCallData() {
    std::vector<std::vector<uint8_t>> calls;
    // The function returns the full length of the call but copies at most the given capacity, so
    // the buffer starts at 4096 bytes and is then cut to the length: a 64-byte write ends as 64
    // bytes. A call must hand over no more than 4096 bytes to come back whole.
    const auto data = Call<int (*)(int, unsigned char*, int)>("FakeLinkWriteCallData");
    for (int i = 0; i < WriteCalls(); ++i) {
      std::vector<uint8_t> bytes(4096);
      const int length = data(i, bytes.data(), static_cast<int>(bytes.size()));
      bytes.resize(static_cast<size_t>(length));
      calls.push_back(std::move(bytes));
    }
    return calls;
  }

  // The packets that went through, in order.
  std::vector<std::vector<uint8_t>> SentPackets() {
    std::vector<std::vector<uint8_t>> sent;
    const auto calls = WriteCallData();
    for (size_t i = 0; i < calls.size(); ++i) {
      // Both functions number the calls alike, so with the write script "101" three calls yield
      // packets 0 and 2.
      if (WriteCallSucceeded(static_cast<int>(i))) sent.push_back(calls[i]);
    }
    return sent;
  }

 private:
  // Function must match the declaration in fake_link_control.h exactly: a C symbol carries no
  // types, so neither the compiler nor dlsym notices a mismatch.
  template <typename Function>
  Function Call(const char* name) {
    void* symbol = dlsym(handle_, name);
    if (symbol == nullptr) throw std::runtime_error(std::string("fake link lacks ") + name);
    return reinterpret_cast<Function>(symbol);
  }
  void Script(const char* name, const std::string& script) {
    Call<void (*)(const char*)>(name)(script.c_str());
  }

  // Declared before handle_ because members are initialised in this order and dlopen reads the
  // path from here.
  std::string libraryFile_;
  void* handle_;
};
