// The keyboard layer over the type-ahead queue.
#include "input/keyboard.h"

#include "input/key_table.h"
#include "platform/quit_program.h"

namespace vellumar {

KeyCode ReadKeyCode(Platform& platform) {
  while (platform.keys().empty()) platform.WaitForKey();
  return platform.TakeKey();
}

KeyCode PeekKeyCode(Platform& platform) {
  platform.PollKeys();
  return platform.keys().Peek();
}

bool KeyAvailable(Platform& platform) {
  return PeekKeyCode(platform) != kNoKey;
}

void WaitKey(Platform& platform, KeyCode& key) {
  KeyCode next;
  do {
    key = ReadKeyCode(platform);
    next = PeekKeyCode(platform);
  } while (next != kNoKey && next == key);  // swallow the copies auto-repeat queued behind it
  if (IsQuitKey(key)) QuitProgram(platform);
}

}  // namespace vellumar
