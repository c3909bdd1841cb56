#pragma once

#include <QByteArray>
#include <QWindow>

namespace varnel {

// True when a native event is the window manager's request to close the window (the close box,
// the system menu, Alt+F4 on X11). Qt drops such a request while a modal box blocks the window;
// the window catches it here so that a close during a click is deferred, never lost.
bool IsX11CloseRequest(const QByteArray& event_type, void* message, WId window);

}  // namespace varnel
