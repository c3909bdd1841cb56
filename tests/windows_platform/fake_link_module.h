#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

// One load of a fake link library (tests/frontend/fakes) with access to its control functions.
// A DLL cannot be kept loaded at link time, so holding this object is what keeps the fake's
// records and target memory alive across the releases between job steps.
class FakeLinkModule {
 public:
  explicit FakeLinkModule(const std::string& file) : module_(LoadLibraryA(file.c_str())) {
    if (module_ == nullptr) throw std::runtime_error("cannot load fake link " + file);
    Call<void (*)()>("FakeLinkReset")();
  }
  ~FakeLinkModule() { FreeLibrary(module_); }
  FakeLinkModule(const FakeLinkModule&) = delete;
  FakeLinkModule& operator=(const FakeLinkModule&) = delete;

  void Reset() { Call<void (*)()>("FakeLinkReset")(); }
  void ScriptDeviceIni(const char* script) { Script("FakeLinkScriptDeviceIni", script); }
  void ScriptWrites(const char* script) { Script("FakeLinkScriptWrites", script); }
  void ScriptReads(const char* script) { Script("FakeLinkScriptReads", script); }
  void CorruptReadBack(long long address) {
    Call<void (*)(long long)>("FakeLinkCorruptReadBack")(address);
  }
  int DeviceIniCalls() { return Call<int (*)()>("FakeLinkDeviceIniCalls")(); }
  int WriteCalls() { return Call<int (*)()>("FakeLinkWriteCalls")(); }
  int ReadCalls() { return Call<int (*)()>("FakeLinkReadCalls")(); }

 private:
  template <typename Function>
  Function Call(const char* name) {
    void* entry = reinterpret_cast<void*>(GetProcAddress(module_, name));
    if (entry == nullptr) throw std::runtime_error(std::string("fake link lacks ") + name);
    return reinterpret_cast<Function>(entry);
  }
  void Script(const char* name, const char* script) { Call<void (*)(const char*)>(name)(script); }

  HMODULE module_;
};
