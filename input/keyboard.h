// The keyboard layer: key words from the type-ahead queue, and WaitKey with its quit keys.
#pragma once

#include "platform/key_code.h"
#include "platform/platform.h"

namespace vellumar {

// Waits until the queue holds a key, removes the oldest and returns it.
KeyCode ReadKeyCode(Platform& platform);
// The oldest waiting word without removing it, or kNoKey.
KeyCode PeekKeyCode(Platform& platform);
// True when a key other than kNoKey is waiting; removes nothing.
bool KeyAvailable(Platform& platform);
// Reads one key into `key` (callers pass LastKey), swallowing identical copies queued right
// behind it; F10, Ctrl-Q and Alt-X call QuitProgram and never return.
void WaitKey(Platform& platform, KeyCode& key);

}  // namespace vellumar
