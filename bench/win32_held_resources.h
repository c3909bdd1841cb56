#pragma once

#include "shift_record.h"

namespace bench {

// What this Windows process holds now: its working set, its kernel handles, and its GDI and USER
// objects. The counters newer than the oldest Windows the window runs on are looked up at run
// time. Where the system answers a count with nothing (wine answers GetProcessHandleCount and
// GetGuiResources with 0), it is counted another way: the handles from the system's handle list,
// the GDI objects from the process's GDI handle table, and in place of USER objects the windows
// of this thread and their children, named so.
HeldResources Win32HeldResources();

}  // namespace bench
