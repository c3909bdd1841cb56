#include <dlfcn.h>

#include <cstdio>

#include "../user_message.h"

namespace quorlink {

namespace {

// A host program with a GUI (varnel) exports this to show a modal box with one OK button.
using HostShowMessage = void (*)(const char* text);
constexpr const char* kHostShowMessageName = "QuorlinkHostShowMessage";

}  // namespace

void ShowPlatformUserMessage(const char* text) {
  // Looked up on every message: the library may be loaded into hosts with and without a GUI.
  const auto hostShowMessage =
      reinterpret_cast<HostShowMessage>(dlsym(RTLD_DEFAULT, kHostShowMessageName));
  if (hostShowMessage != nullptr) {
    hostShowMessage(text);
    return;
  }
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
}

}  // namespace quorlink
