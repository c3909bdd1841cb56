#pragma once

#include <string>
#include <string_view>

// An adapter's ID names the port it is plugged into, so that it stays the same across replugs and
// reboots: operators label sockets with it, and jobs, locks and log lines name the adapter by it.
namespace adapter {

// `text` as an ID: letters, digits, '.', '_' and '-' stay, every other byte becomes '_', so that
// an ID can be typed, printed and used in file and object names as it is.
std::string PortIdFrom(std::string_view text);

// Port order: IDs compared piece by piece, runs of digits by their value, so that "1-1.2" comes
// before "1-1.10" and "virtual-2" before "virtual-10".
bool PortIdLess(std::string_view a, std::string_view b);

}  // namespace adapter
