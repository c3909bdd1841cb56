#pragma once

#include <cstdint>
#include <string>

#include "hid_channel.h"
#include "hid_platform.h"

namespace quorlink {

// Walks the present HID interfaces and opens DataChannel and CommandChannel of the adapter.
// 1 when both were opened during this call, else 0. Whatever an earlier call held is released
// first.
int FindAdapter(HidNotifyRecipient hRecipient);

// FindAdapter limited to the collections of the adapter with the ID `portId`: the collections of
// every other adapter are passed over unopened. An empty ID names no adapter.
int FindAdapterAt(HidNotifyRecipient hRecipient, const std::string& portId);

// What kept the last FindAdapter or FindAdapterAt from opening both channels.
enum class DiscoveryMiss { kNone, kNoAdapter, kAdapterNotOpened };
DiscoveryMiss LastDiscoveryMiss();

// Opens `path` into `channel` if it is a collection of the adapter with the wanted usage page and
// usage. A failed attempt releases everything it acquired and leaves the record closed.
bool OpenChannel(const char* path, bool bRead, bool bWrite, bool bOverlapped, bool bExclusive,
                 HidChannel& channel, HidNotifyRecipient hRecipient, std::uint16_t usagePage,
                 std::uint16_t usage);

// Allocates the record's zero-filled output report buffer. False when the collection's output
// reports cannot carry data (length below 2) or the buffer cannot be had.
bool PrepareReportBuffers(HidChannel& channel);

}  // namespace quorlink
