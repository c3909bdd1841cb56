#pragma once

#include <cstdint>
#include <string>

#include "adapter_options.h"

namespace varnel::uhid {

// What adapter `number` (1 = the first) of the program is made with: all of `options` when the
// faults hit every adapter or this one; else the same report length and no fault at all.
AdapterOptions OptionsOfAdapter(const AdapterOptions& options, std::uint64_t number);

// Where adapter `number`'s target memory goes; empty: nowhere.
std::string DumpPathOfAdapter(const AdapterOptions& options, std::uint64_t number);

}  // namespace varnel::uhid
