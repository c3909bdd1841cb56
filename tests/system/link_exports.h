#pragma once

#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

// The link library as the front end sees it: loaded by file name at run time, three exports.
class LinkExports {
 public:
  explicit LinkExports(const std::string& file) : module_(dlopen(file.c_str(), RTLD_NOW)) {
    if (module_ == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    DeviceIni = Find<int (*)()>("DeviceIni");
    WriteBuffer = Find<int (*)(unsigned char*, int, int)>("WriteBuffer");
    ReadBuffer = Find<unsigned char* (*)(unsigned char*, int, int)>("ReadBuffer");
  }
  ~LinkExports() { dlclose(module_); }
  LinkExports(const LinkExports&) = delete;
  LinkExports& operator=(const LinkExports&) = delete;

  int (*DeviceIni)() = nullptr;
  int (*WriteBuffer)(unsigned char* pData, int nWriteLength, int bReset) = nullptr;
  unsigned char* (*ReadBuffer)(unsigned char* pData, int nReadLength, int bReset) = nullptr;

 private:
  template <typename Function>
  Function Find(const char* name) {
    void* entry = dlsym(module_, name);
    if (entry == nullptr) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<Function>(entry);
  }

  void* module_;
};

using Packet = std::array<unsigned char, 64>;

// A command packet of the adapter: command word most significant byte first, the count of
// 32-bit words minus one least significant byte first, 0xFF fill. Opcode 0x1 programs, 0x0 reads.
inline Packet CommandPacket(std::uint32_t opcode, std::uint32_t wordCount) {
  Packet packet;
  packet.fill(0xFF);
  const std::uint32_t word = opcode << 28;
  const std::uint32_t count = wordCount - 1;
  for (int i = 0; i < 4; ++i) {
    packet[i] = static_cast<unsigned char>(word >> (24 - 8 * i));
    packet[4 + i] = static_cast<unsigned char>(count >> (8 * i));
  }
  return packet;
}
