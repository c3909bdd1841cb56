#pragma once

namespace varnel::process {

// How a gang's worker learns the event that asks it to stop: an environment variable set around
// its start, whose value is the handle's number (the worker inherits the handle under the same
// number). A worker started by a program without a console shares no console whose Ctrl-C
// would reach it, so the event is the one way its gang asks, from a console or a window.
inline constexpr wchar_t kStopEventVariable[] = L"VARNEL_GANG_STOP_EVENT";

// Returns once the console control handler has noted a stop signal (Ctrl-C, Ctrl-Break): right
// away when one is pending. For a console read that a Ctrl-C cut short, whose handler the system
// runs on a thread of its own, maybe only after the read has returned.
void WaitForStopSignal();

}  // namespace varnel::process
