/*
 * Passes each user message to the sink held in currentSink, or to the platform's own function
 * while that is null.
 */
#include "user_message.h"

namespace quorlink {

namespace {

UserMessageSink currentSink = nullptr;

}  // namespace

void ShowUserMessage(const char* text) {
  if (currentSink != nullptr) {
    currentSink(text);
  } else {
    ShowPlatformUserMessage(text);
  }
}

UserMessageSink SetUserMessageSink(UserMessageSink sink) {
  const UserMessageSink previous = currentSink;
  currentSink = sink;
  return previous;
}

}  // namespace quorlink
