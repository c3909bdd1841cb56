#pragma once

#include "virtual_bus.h"

namespace sim {

// The one virtual bus of the process, shared by every load of the virtual link library and by
// tests that drive a job through it.
//
// Why a library of its own: the front end loads and releases the link library for every job
// step, and a link library that really unloads must not take the target chip's memory with it.
// This state lives in libvarnel_virtual_bus.so, linked with -z nodelete: once loaded it stays
// for the life of the process, as a plugged-in device would, while libquorlink.so (which
// depends on it) comes and goes and closes its channels at every unload.
//
// Made on first use from the environment variable VARNEL_VIRTUAL_ADAPTER (keys in
// sim/README.md); a bad value is reported on standard error and leaves the bus empty. Never
// destroyed. When the process ends, the memory dumps and protocol logs named in the setup are
// written, and any protocol error is also reported on standard error.
VirtualBus& SharedVirtualBus();

}  // namespace sim
