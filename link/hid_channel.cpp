#include "hid_channel.h"

namespace quorlink {

HidChannel DataChannel;
HidChannel CommandChannel;

namespace {

// The library has no close operation, so whatever the last discovery opened is closed when the
// library is unloaded (or the process ends): descriptors stay flat over any number of load/unload
// cycles.
struct ChannelsClosedAtUnload {
  ~ChannelsClosedAtUnload() { ReleaseAllChannels(); }
};

}  // namespace

void CloseChannelsAtUnload() {
  // Constructed on the first open, after ActivePlatform()'s object came to life, so that it is
  // destroyed (and closes the channels) before that object is.
  static ChannelsClosedAtUnload closer;
}

bool IsChannelOpen(const HidChannel& channel) {
  return channel.pOutReport != nullptr;
}

bool BothChannelsOpen() {
  return IsChannelOpen(DataChannel) && IsChannelOpen(CommandChannel);
}

void ReleaseChannel(HidChannel& channel) {
  if (IsChannelOpen(channel)) {
    HidPlatform& platform = ActivePlatform();
    platform.Close(channel.hDevice);
    if (channel.pPreparsed != nullptr) platform.FreePreparsedData(channel.pPreparsed);
    delete[] channel.szPath;
    delete[] channel.pOutReport;
  }
  channel = HidChannel{};
}

void ReleaseAllChannels() {
  ReleaseChannel(DataChannel);
  ReleaseChannel(CommandChannel);
}

}  // namespace quorlink
