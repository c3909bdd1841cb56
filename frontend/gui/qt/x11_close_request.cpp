/*
 * Picks out, among Qt's native events, the WM_DELETE_WINDOW client message meant for one given
 * window. The event type is checked first, since only then may the message be read as an xcb
 * event.
 */
#include "x11_close_request.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>

namespace varnel {
namespace {

xcb_atom_t DeleteWindowAtom(xcb_connection_t* connection) {
  // Looked up on the first call only; later calls reuse the result without another server round
  // trip.
  static const xcb_atom_t atom = [connection] {
    static const char kName[] = "WM_DELETE_WINDOW";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr);
    const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
  }();
  return atom;
}

}  // namespace

bool IsX11CloseRequest(const QByteArray& event_type, void* message, WId window) {
  if (event_type != "xcb_generic_event_t") return false;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks events sent through SendEvent, so it is masked off before comparing.
  if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = static_cast<const xcb_client_message_event_t*>(message);
  return client->window == window && client->format == 32 &&
         client->data.data32[0] == DeleteWindowAtom(x11->connection());
}

}  // namespace varnel
