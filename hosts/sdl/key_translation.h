// From SDL key-down and text-input events to the key words of the PC BIOS keyboard service.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/key_code.h"
#include "shell/pc_keyboard.h"

namespace vellumar {

// The word one key-down gives: the scan code of the physical key, and the code page 866 character
// the keyboard layout typed with it (`typed`, the first code point of its text-input event; none
// when no text came). Nothing for keys the standard BIOS service does not deliver (modifiers
// alone, F11, F12, keys of newer keyboards) and for combinations it has no word for.
[[nodiscard]] std::optional<KeyCode> TranslateKeyDown(const SDL_Keysym& key,
                                                      std::optional<char32_t> typed);

// Pairs each key-down with the text input that belongs to it. A key-down is held until its text
// arrives or the next event shows there is none; Flush says the queue is empty for now.
class KeyTranslator {
 public:
  // Takes one event and appends the key words it completes to `words`.
  void Feed(const SDL_Event& event, std::vector<KeyCode>& words);
  // No further events are waiting: a key-down still held typed no text.
  void Flush(std::vector<KeyCode>& words);

 private:
  void ResolvePending(std::optional<char32_t> typed, std::vector<KeyCode>& words);
  void KeyDown(const SDL_KeyboardEvent& key, std::vector<KeyCode>& words);
  void KeyUp(const SDL_KeyboardEvent& key, std::vector<KeyCode>& words);
  void TextInput(const SDL_TextInputEvent& text, std::vector<KeyCode>& words);

  struct PendingKey {
    SDL_Keysym keysym;
    bool gives_word;  // false for a digit of an Alt code, whose text is swallowed
  };
  std::optional<PendingKey> pending_;
  AltCodeEntry alt_code_;
};

}  // namespace vellumar
