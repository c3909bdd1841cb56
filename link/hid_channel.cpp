#include "hid_channel.h"

namespace quorlink {

HidChannel DataChannel;
HidChannel CommandChannel;

namespace {

// The library has no close operation, so whatever the last discovery opened is closed when the
// library is unloaded (or the process ends); repeated load/unload cycles keep descriptors flat.
// ActivePlatform() must therefore return an object that outlives this destructor.
struct ChannelsClosedAtUnload {
  ~ChannelsClosedAtUnload() { ReleaseAllChannels(); }
} channelsClosedAtUnload;

}  // namespace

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
