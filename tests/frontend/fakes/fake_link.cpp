// A fake link library that acts as a minimal adapter and records every call; see
// fake_link_control.h. The variants that lack an entry point are built from this file with
// FAKE_LINK_WITHOUT_DEVICE_INI, FAKE_LINK_WITHOUT_WRITE_BUFFER or FAKE_LINK_WITHOUT_READ_BUFFER.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_link_control.h"

namespace {

constexpr size_t kPacketSize = 64;

// One WriteBuffer call. length is kept as it was passed, because data stays empty for a null
// pointer or a length that is not positive.
struct WriteRecord {
  std::vector<unsigned char> data;
  int length = 0;
  bool succeeded = false;
};

// The whole state of the fake: the calls recorded, the scripts that decide their outcome, and the
// memory behind the decoded packets. A single instance serves all entry points, and FakeLinkReset
// replaces it as a whole.
struct FakeAdapter {
  int deviceIniCalls = 0;
  std::vector<WriteRecord> writes;
  std::vector<int> readLengths;
  std::string deviceIniScript, writeScript, readScript;
  // Byte addresses that read back wrong; the stored memory itself is not changed.
  std::set<long long> corruptAddresses;

  std::vector<unsigned char> memory;
  uint64_t programAddress = 0;
  // While this is above zero, incoming packets are raw data, whatever their first bytes look like.
  uint64_t dataPacketsLeft = 0;
  uint64_t readAddress = 0;

  void Store(uint64_t address, const unsigned char* packet) {
    // Memory grows on demand, and gaps that were never written are filled with 0xFF, the value
    // Load also gives beyond the end.
    if (memory.size() < address + kPacketSize) memory.resize(address + kPacketSize, 0xFF);
    std::memcpy(memory.data() + address, packet, kPacketSize);
  }

  unsigned char Load(uint64_t address) const {
    const unsigned char byte = address < memory.size() ? memory[address] : 0xFF;
    // Inverting all the bits guarantees a difference from the stored byte: 0x12 reads as 0xED.
    return corruptAddresses.count(static_cast<long long>(address)) != 0 ? byte ^ 0xFF : byte;
  }

  void TakePacket(const unsigned char* packet) {
    // Has to come before the decoding, since data bytes could otherwise be taken for a command.
    if (dataPacketsLeft > 0) {
      Store(programAddress, packet);
      programAddress += kPacketSize;
      --dataPacketsLeft;
      return;
    }
    // The command word has its most significant byte first, the count its least significant byte
    // first.
    const uint32_t word = uint32_t{packet[0]} << 24 | uint32_t{packet[1]} << 16 |
                          uint32_t{packet[2]} << 8 | packet[3];
    const uint32_t count = uint32_t{packet[4]} | uint32_t{packet[5]} << 8 |
                           uint32_t{packet[6]} << 16 | uint32_t{packet[7]} << 24;
    // The low 28 bits carry the address shifted left by three, so 0x10 means address 2; the top
    // four bits select the command.
    const uint64_t address = (word & 0x0FFFFFFF) >> 3;
    switch (word >> 28) {
      case 0x0:  // read command (the lead-in looks like one, harmlessly)
        readAddress = address;
        break;
      case 0x1: {  // program header: count - 1 words follow
        // The sum is cut to 32 bits so that a count of 0xFFFFFFFF wraps to zero words and no data
        // packets. It is widened before the multiplication, which could overflow 32 bits. A count
        // of 24 means 25 words, or 100 bytes, rounded up to two packets.
        const uint64_t bytes = (uint64_t{static_cast<uint32_t>(count + 1)}) * 4;
        programAddress = address;
        dataPacketsLeft = (bytes + kPacketSize - 1) / kPacketSize;
        break;
      }
      default:
        break;
    }
  }
};

FakeAdapter& Adapter() {
  // Constructed on first use, so it is ready when the constructor of loadTimeScript needs it
  // during static initialization.
  static FakeAdapter adapter;
  return adapter;
}

// '1' (or no script left) succeeds, '0' fails, 'x' throws.
bool ScriptedSuccess(const std::string& script, size_t callIndex, const char* entryPoint) {
  const char step = callIndex < script.size() ? script[callIndex] : '1';
  // Callers record the call before they get here, so a call that throws is still counted.
  if (step == 'x') throw std::runtime_error(std::string("fake ") + entryPoint + " raised an error");
  return step != '0';
}

std::string EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// FAKE_QUORLINK_CALL_LOG: a file that gets a line for the load and for every entry-point call.
void LogCall(const char* what) {
  const std::string log = EnvironmentText("FAKE_QUORLINK_CALL_LOG");
  if (log.empty()) return;
  // Opened for appending and closed again for each line, so earlier lines are kept and each one is
  // written out before the call goes on. A log that cannot be opened is skipped silently.
  if (std::FILE* file = std::fopen(log.c_str(), "a")) {
    std::fprintf(file, "%s\n", what);
    std::fclose(file);
  }
}

#ifndef FAKE_LINK_WITHOUT_DEVICE_INI
// FAKE_QUORLINK_NODE: a file the first DeviceIni opens for reading and writing and keeps open, as
// a real library keeps its adapter's device nodes; whatever lands in it was not sent by the fake.
void OpenNodeOnce() {
  static std::FILE* openNode = nullptr;
  const std::string node = EnvironmentText("FAKE_QUORLINK_NODE");
  if (openNode != nullptr || node.empty()) return;
  // "r+b" neither creates nor truncates the file. If the open fails, openNode stays null and the
  // next DeviceIni tries again.
  openNode = std::fopen(node.c_str(), "r+b");
}
#endif

// The static object below runs this while the library is being loaded, so scripts from the
// environment are in place before the first entry-point call.
struct LoadTimeScript {
  LoadTimeScript() {
    LogCall("loaded");
    FakeAdapter& adapter = Adapter();
    adapter.deviceIniScript = EnvironmentText("FAKE_QUORLINK_DEVICE_INI");
    adapter.writeScript = EnvironmentText("FAKE_QUORLINK_WRITES");
    adapter.readScript = EnvironmentText("FAKE_QUORLINK_READS");
    const std::string corrupt = EnvironmentText("FAKE_QUORLINK_CORRUPT");
    for (const char* next = corrupt.c_str(); *next != '\0';) {
      char* end = nullptr;
      // Base 0 accepts decimal and 0x-prefixed hexadecimal: "0x40,100" marks addresses 64 and 100.
      const long long address = std::strtoll(next, &end, 0);
      // Nothing was converted, so next would not advance; stopping here prevents an endless loop
      // and ignores the rest of the text.
      if (end == next) break;
      adapter.corruptAddresses.insert(address);
      next = *end == ',' ? end + 1 : end;
    }
  }
} loadTimeScript;

}  // namespace

extern "C" {

#ifndef FAKE_LINK_WITHOUT_DEVICE_INI
int DeviceIni() {
  LogCall("DeviceIni");
  OpenNodeOnce();
  FakeAdapter& adapter = Adapter();
  const size_t call = static_cast<size_t>(adapter.deviceIniCalls++);
  return ScriptedSuccess(adapter.deviceIniScript, call, "DeviceIni") ? 1 : 0;
}
#endif

#ifndef FAKE_LINK_WITHOUT_WRITE_BUFFER
int WriteBuffer(unsigned char* pData, int nWriteLength, int /*bReset*/) {
  LogCall("WriteBuffer");
  FakeAdapter& adapter = Adapter();
  WriteRecord record;
  record.length = nWriteLength;
  if (pData != nullptr && nWriteLength > 0) record.data.assign(pData, pData + nWriteLength);
  // Recorded before the script is consulted, so failed and throwing writes show up in the history
  // too.
  adapter.writes.push_back(record);
  const size_t call = adapter.writes.size() - 1;
  if (!ScriptedSuccess(adapter.writeScript, call, "WriteBuffer")) return 0;
  // The vector holds a copy of record, so the flag has to be set on the stored element.
  adapter.writes[call].succeeded = true;
  // Only a write that succeeded is decoded. It is cut into 64-byte packets with the last one
  // padded with 0xFF: 130 bytes make three packets, the third with two bytes of its own.
  for (size_t offset = 0; offset < record.data.size(); offset += kPacketSize) {
    unsigned char packet[kPacketSize];
    std::memset(packet, 0xFF, sizeof packet);
    std::memcpy(packet, record.data.data() + offset,
                std::min(kPacketSize, record.data.size() - offset));
    adapter.TakePacket(packet);
  }
  return 1;
}
#endif

#ifndef FAKE_LINK_WITHOUT_READ_BUFFER
unsigned char* ReadBuffer(unsigned char* pData, int nReadLength, int /*bReset*/) {
  LogCall("ReadBuffer");
  FakeAdapter& adapter = Adapter();
  adapter.readLengths.push_back(nReadLength);
  const size_t call = adapter.readLengths.size() - 1;
  // A failed read leaves readAddress where it was, so a repeated read gets the same bytes.
  if (!ScriptedSuccess(adapter.readScript, call, "ReadBuffer")) return nullptr;
  for (int i = 0; i < nReadLength; ++i) pData[i] = adapter.Load(adapter.readAddress + i);
  // Successive reads continue where the last one ended; a negative length must not turn into a
  // huge unsigned step.
  adapter.readAddress += static_cast<uint64_t>(std::max(nReadLength, 0));
  return pData;
}
#endif

void FakeLinkReset(void) {
  // Also drops the scripts and corrupt addresses taken from the environment at load time; they are
  // not read again.
  Adapter() = FakeAdapter{};
}
void FakeLinkScriptDeviceIni(const char* script) {
  Adapter().deviceIniScript = script;
}
void FakeLinkScriptWrites(const char* script) {
  // The script is indexed by all the writes since the last reset: if three were already made, the
  // next one uses the fourth character.
  Adapter().writeScript = script;
}
void FakeLinkScriptReads(const char* script) {
  Adapter().readScript = script;
}
void FakeLinkCorruptReadBack(long long address) {
  // A negative address clears all the marks instead of adding one.
  if (address < 0) {
    Adapter().corruptAddresses.clear();
  } else {
    Adapter().corruptAddresses.insert(address);
  }
}

int FakeLinkDeviceIniCalls(void) {
  return Adapter().deviceIniCalls;
}
int FakeLinkWriteCalls(void) {
  return static_cast<int>(Adapter().writes.size());
}

int FakeLinkWriteCallData(int index, unsigned char* out, int capacity) {
  const WriteRecord& record = Adapter().writes.at(static_cast<size_t>(index));
  const size_t copied = std::min(record.data.size(), static_cast<size_t>(std::max(capacity, 0)));
  std::memcpy(out, record.data.data(), copied);
  // Returns the length the caller of WriteBuffer passed, not the number of bytes copied, so a
  // capacity of 0 can be used to ask for it.
  return record.length;
}

int FakeLinkWriteCallSucceeded(int index) {
  return Adapter().writes.at(static_cast<size_t>(index)).succeeded ? 1 : 0;
}

int FakeLinkReadCalls(void) {
  return static_cast<int>(Adapter().readLengths.size());
}
int FakeLinkReadCallLength(int index) {
  // As in the other lookups by index, at() throws std::out_of_range for a call that was never
  // made.
  return Adapter().readLengths.at(static_cast<size_t>(index));
}

}  // extern "C"
