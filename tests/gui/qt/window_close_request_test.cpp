#include <xcb/xcb.h>

#include <gtest/gtest.h>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "host_message.h"
#include "window_fixture.h"

namespace varnel::testing {
namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// Plays the window manager: sends a window the request to close (the close box, Alt+F4) over a
// connection of its own, and notes when the window's application has received it.
class X11CloseRequester : public QAbstractNativeEventFilter {
 public:
  explicit X11CloseRequester(WId window)
      : window_(static_cast<xcb_window_t>(window)), connection_(xcb_connect(nullptr, nullptr)) {
    protocols_ = Atom(connection_, "WM_PROTOCOLS");
    deleteWindow_ = Atom(connection_, "WM_DELETE_WINDOW");
    // Filters run newest first: this one sees the request before the window's own.
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~X11CloseRequester() override {
    QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_disconnect(connection_);
  }

  void Send() {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window_;
    event.type = protocols_;
    event.data.data32[0] = deleteWindow_;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
    sent_ = true;
  }
  bool Sent() const { return sent_; }
  bool Arrived() const { return arrived_; }

  bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr*) override {
    if (event_type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->window == window_ && client->data.data32[0] == deleteWindow_) arrived_ = true;
    return false;
  }

 private:
  xcb_window_t window_;
  xcb_connection_t* connection_;
  xcb_atom_t protocols_ = XCB_ATOM_NONE;
  xcb_atom_t deleteWindow_ = XCB_ATOM_NONE;
  bool sent_ = false;
  bool arrived_ = false;
};

// Shows a modal box with show_box, asks for the window's close while the box is up, and closes
// the box once the request has reached the application (or after a time-out that catches a hang).
void RequestCloseUnderModalBox(X11CloseRequester& requester,
                               const std::function<void()>& show_box) {
  QTimer poll;
  const QDeadlineTimer give_up(10000);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) return;
    if (!requester.Sent()) requester.Send();
    if (requester.Arrived() || give_up.hasExpired()) box->close();
  });
  poll.start(10);
  show_box();
}

void ShowModalDialog() {
  QDialog dialog(RCom);
  dialog.exec();
}

void ShowErrorBox() {
  QMessageBox::critical(RCom, "varnel", "Cannot open file.");
}

// On X11 Qt drops a close request for a window that a modal box blocks; the window catches it and
// defers it like any close during a click, carried out once the click is over.
class WindowCloseRequestTest : public WindowTest {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs X11";
    WindowTest::SetUp();
    RCom = window_.get();
  }
  void TearDown() override { RCom = nullptr; }
};

TEST_F(WindowCloseRequestTest, UnderAnyModalBoxOfAClickIsCarriedOutAfterIt) {
  enum class Box { kOpenDialog, kLinkLibraryBox, kErrorDisplay };
  struct Case {
    const char* whileUp;
    Box box;
  };
  const Case cases[] = {
      {"open dialog", Box::kOpenDialog},
      {"link library's box", Box::kLinkLibraryBox},
      {"error display", Box::kErrorDisplay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.whileUp);
    if (!window_) WindowTest::SetUp();
    RCom = window_.get();
    X11CloseRequester requester(window_->winId());
    switch (c.box) {
      case Box::kOpenDialog:
        dialog_->onExecute = [&] { RequestCloseUnderModalBox(requester, ShowModalDialog); };
        break;
      case Box::kLinkLibraryBox:
        dialog_->onExecute = [&] {
          RequestCloseUnderModalBox(requester, [] { QuorlinkHostShowMessage("No adapter"); });
        };
        break;
      case Box::kErrorDisplay:
        errors_->onShow = [&] { RequestCloseUnderModalBox(requester, ShowErrorBox); };
        break;
    }
    // The error display comes up for a file that cannot be opened; the others with a cancel.
    const bool ends_in_error = c.box == Box::kErrorDisplay;
    dialog_->answers = {ends_in_error ? std::optional<std::string>(folder_.File("missing.bin"))
                                      : std::nullopt};

    ClickProgram();

    EXPECT_TRUE(requester.Arrived());
    EXPECT_EQ(errors_->messages.size(), ends_in_error ? 1u : 0u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->isVisible(); }, 10000));
    EXPECT_FALSE(window_->Front().StreamsExist());
    RCom = nullptr;
    window_.reset();
  }
}

}  // namespace
}  // namespace varnel::testing
