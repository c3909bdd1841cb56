#pragma once

// The link library shows its messages through this function when it runs inside this program: it
// looks the name up in the process. Shows a modal box with the text and one OK button, and
// returns once the user has dismissed it; meanwhile the window keeps handling its own events.
extern "C" void QuorlinkHostShowMessage(const char* text);
