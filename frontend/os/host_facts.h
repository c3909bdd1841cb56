#pragma once

#include <ctime>
#include <string>

namespace varnel {

// This computer's name as the network knows it; "unknown" when the system does not tell.
std::string HostName();

// The broken-down UTC time of a time stamp (thread-safe, unlike std::gmtime).
std::tm UtcTime(std::time_t seconds);

}  // namespace varnel
