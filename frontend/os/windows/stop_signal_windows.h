#pragma once

namespace varnel::process {

// Returns once the console control handler has noted a stop signal (Ctrl-C, Ctrl-Break): right
// away when one is pending. For a console read that a Ctrl-C cut short, whose handler the system
// runs on a thread of its own, maybe only after the read has returned.
void WaitForStopSignal();

}  // namespace varnel::process
