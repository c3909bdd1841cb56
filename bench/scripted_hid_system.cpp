/*
 * Plays a HID system by computing its answers from an interface index, with no device behind them.
 * GetInterfacePath turns an index into a path, Open parses that path back into a handle, and
 * attributes and capabilities are worked out from the handle. Which interfaces count as the
 * adapter's follows from the current count, so call Present before discovery and leave the count
 * alone while handles are open.
 */
#include "scripted_hid_system.h"

#include <charconv>
#include <cstring>

namespace bench {

namespace {

constexpr const char* kPathPrefix = "bench-hid/";
constexpr quorlink::HidHandle kFirstHandle = 100;
constexpr std::uint16_t kOutputReportLength = 65;

// Handles are the interface index plus kFirstHandle, so that no look-up grows with the count.
quorlink::HidHandle HandleOf(std::size_t index) {
  return kFirstHandle + static_cast<quorlink::HidHandle>(index);
}

// Inverse of HandleOf: handle 103 gives index 3. Nothing checks the range, so pass only handles
// that Open gave out.
std::size_t IndexOf(quorlink::HidHandle handle) {
  return static_cast<std::size_t>(handle - kFirstHandle);
}

}  // namespace

void ScriptedHidSystem::Present(std::size_t interfaceCount) {
  // Fewer than 2 would leave no room for both collections, so Present(0) acts as Present(2) and
  // both interfaces are the adapter's.
  interfaceCount_ = interfaceCount < 2 ? 2 : interfaceCount;
}

quorlink::HidNotifyHandle ScriptedHidSystem::RegisterInterfaceClassNotification(
    quorlink::HidNotifyRecipient) {
  return &token_;
}

quorlink::HidNotifyHandle ScriptedHidSystem::RegisterHandleNotification(
    quorlink::HidNotifyRecipient, quorlink::HidHandle) {
  return &token_;
}

quorlink::HidInterfaceSet ScriptedHidSystem::OpenInterfaceSet() {
  return &token_;
}

bool ScriptedHidSystem::EnumerateInterface(quorlink::HidInterfaceSet, std::uint32_t index) {
  return index < interfaceCount_;
}

bool ScriptedHidSystem::GetInterfacePath(quorlink::HidInterfaceSet, std::uint32_t index,
                                         std::string& path) {
  path = kPathPrefix + std::to_string(index);
  return index < interfaceCount_;
}

// Every scripted collection belongs to the one adapter.
std::string ScriptedHidSystem::InterfaceDevice(quorlink::HidInterfaceSet, std::uint32_t) {
  return "scripted-adapter";
}

// Only the last two interfaces are the adapter's; the listing names the others as foreign.
std::string ScriptedHidSystem::AdapterPortId(quorlink::HidInterfaceSet, std::uint32_t index) {
  // Adding 2 to the index, not subtracting it from the count, avoids unsigned wrap-around while
  // the count is still 0. With 5 interfaces, 3 and 4 pass.
  return index + 2 >= interfaceCount_ && index < interfaceCount_ ? "scripted-adapter" : "";
}

void ScriptedHidSystem::DestroyInterfaceSet(quorlink::HidInterfaceSet) {}

quorlink::HidHandle ScriptedHidSystem::Open(const char* path, const quorlink::HidOpenOptions&) {
  const std::size_t prefixLength = std::strlen(kPathPrefix);
  if (std::strncmp(path, kPathPrefix, prefixLength) != 0) return quorlink::kInvalidHidHandle;
  const char* digits = path + prefixLength;
  std::size_t index = 0;
  // Parsing stops at the first non-digit, so the test of *end is what turns down bench-hid/7x; an
  // empty or overflowing number sets error.
  const auto [end, error] = std::from_chars(digits, digits + std::strlen(digits), index);
  if (error != std::errc() || *end != '\0' || index >= interfaceCount_) {
    return quorlink::kInvalidHidHandle;
  }
  ++openHandles_;
  return HandleOf(index);
}

void ScriptedHidSystem::Close(quorlink::HidHandle) {
  --openHandles_;
}

bool ScriptedHidSystem::GetAttributes(quorlink::HidHandle handle,
                                      quorlink::HidAttributes& attributes) {
  const bool adapter = IndexOf(handle) + 2 >= interfaceCount_;
  attributes.size = sizeof attributes;
  attributes.vendorId = adapter ? 0x1130 : 0x1234;
  attributes.productId = adapter ? 0x0202 : 0x0001;
  attributes.versionNumber = 0x0100;
  return true;
}

bool ScriptedHidSystem::GetPreparsedData(quorlink::HidHandle handle,
                                         quorlink::HidPreparsedData& preparsed) {
  // The preparsed data of the adapter's collections is told apart by the role it stands for.
  preparsed = reinterpret_cast<quorlink::HidPreparsedData>(handle);
  return true;
}

std::uint32_t ScriptedHidSystem::GetCaps(quorlink::HidPreparsedData preparsed,
                                         quorlink::HidCaps& caps) {
  // Undoes the cast in GetPreparsedData: the handle itself travels as the pointer, so nothing is
  // allocated and FreePreparsedData can be empty.
  const std::size_t index = IndexOf(reinterpret_cast<quorlink::HidHandle>(preparsed));
  caps = quorlink::HidCaps{};
  caps.usagePage = 1;
  // With 5 interfaces, index 3 gets usage 0 and index 4 gets 3; foreign ones get 3 too and differ
  // by their ids.
  caps.usage = index + 2 == interfaceCount_ ? 0 : 3;  // data collection first, then command
  caps.outputReportByteLength = kOutputReportLength;
  caps.featureReportByteLength = kOutputReportLength;
  return quorlink::kHidpStatusSuccess;
}

void ScriptedHidSystem::FreePreparsedData(quorlink::HidPreparsedData) {}

std::ptrdiff_t ScriptedHidSystem::WriteReport(quorlink::HidHandle, const std::uint8_t*,
                                              std::size_t length) {
  return static_cast<std::ptrdiff_t>(length);
}

bool ScriptedHidSystem::GetFeatureReport(quorlink::HidHandle, std::uint8_t*, std::size_t) {
  return true;
}

ScriptedHidSystem& TheScriptedHidSystem() {
  // Never deleted, so calls made while other static objects are destroyed at exit still find it.
  static ScriptedHidSystem* const system = new ScriptedHidSystem();
  return *system;
}

}  // namespace bench

namespace quorlink {

HidPlatform& ActivePlatform() {
  return bench::TheScriptedHidSystem();
}

}  // namespace quorlink
