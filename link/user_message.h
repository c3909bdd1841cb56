#pragma once

namespace quorlink {

// Where the library's user messages go. The box (or line) must be done with before it returns:
// the exports return only after the user has seen the message.
using UserMessageSink = void (*)(const char* text);

// Tells the user `text` through the current sink.
void ShowUserMessage(const char* text);

// Replaces the sink and returns the one before; nullptr restores the platform's own.
UserMessageSink SetUserMessageSink(UserMessageSink sink);

// The platform's own way of telling the user: one file per platform defines it.
void ShowPlatformUserMessage(const char* text);

}  // namespace quorlink
