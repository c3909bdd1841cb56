#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorlink {

// The IDs of the attached adapters, each once, in port order (adapter/port_id.h), as the listing
// of HID interfaces tells them: nothing is opened, so an adapter that another job holds is
// listed too. A member whose path cannot be had is passed over. Nothing when the system gives no
// listing.
std::optional<std::vector<std::string>> ListAdapterPortIds();

}  // namespace quorlink
