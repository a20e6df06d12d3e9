// Key translation: synthetic SDL events in, BIOS key words out.
#include "hosts/sdl/key_translation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vellumar {
namespace {

SDL_Event KeyEvent(Uint32 type, SDL_Scancode scancode, Uint16 mod, SDL_Keycode sym,
                   Uint8 repeat = 0) {
  SDL_Event event{};
  event.type = type;
  event.key.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event Down(SDL_Scancode scancode, Uint16 mod = KMOD_NONE, SDL_Keycode sym = SDLK_UNKNOWN,
               Uint8 repeat = 0) {
  return KeyEvent(SDL_KEYDOWN, scancode, mod, sym, repeat);
}

SDL_Event Up(SDL_Scancode scancode, Uint16 mod = KMOD_NONE, SDL_Keycode sym = SDLK_UNKNOWN) {
  return KeyEvent(SDL_KEYUP, scancode, mod, sym);
}

SDL_Event Text(const std::string& utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, utf8.c_str(), sizeof(event.text.text) - 1);
  return event;
}

std::vector<std::uint16_t> Translate(const std::vector<SDL_Event>& events) {
  KeyTranslator translator;
  std::vector<KeyCode> words;
  for (const SDL_Event& event : events) translator.Feed(event, words);
  translator.Flush(words);
  std::vector<std::uint16_t> raw;
  for (KeyCode word : words) raw.push_back(word.word);
  return raw;
}

struct KeyCase {
  const char* what;
  SDL_Scancode scancode;
  Uint16 mod;
  SDL_Keycode sym;
  const char* text;  // the text-input event that follows the key-down, or nullptr for none
  std::optional<std::uint16_t> word;
};

constexpr SDL_Keycode kCyrillicShortI = 0x439;  // the keysym of "й" on a Russian layout
constexpr SDL_Keycode kAGrave = 0xE0;           // "à", the 0 key of a French layout

const KeyCase kKeyCases[] = {
    {"plain letter", SDL_SCANCODE_A, KMOD_NONE, SDLK_a, "a", 0x1E61},
    {"shifted letter", SDL_SCANCODE_A, KMOD_LSHIFT, SDLK_a, "A", 0x1E41},
    {"digit", SDL_SCANCODE_7, KMOD_NONE, SDLK_7, "7", 0x0837},
    {"shifted digit", SDL_SCANCODE_9, KMOD_RSHIFT, SDLK_9, "(", 0x0A28},
    {"Russian layout: й on the Q key", SDL_SCANCODE_Q, KMOD_NONE, kCyrillicShortI, "й", 0x10A9},
    {"Russian layout: Й with Shift", SDL_SCANCODE_Q, KMOD_LSHIFT, kCyrillicShortI, "Й", 0x1089},
    {"Russian layout: ё on the grave key", SDL_SCANCODE_GRAVE, KMOD_NONE, 0x451, "ё", 0x29F1},
    {"French layout: a on the Q key", SDL_SCANCODE_Q, KMOD_NONE, SDLK_a, "a", 0x1061},
    {"French layout: Ctrl with the key labelled A", SDL_SCANCODE_Q, KMOD_LCTRL, SDLK_a, nullptr,
     0x1001},
    {"French layout: AltGr-0 types @", SDL_SCANCODE_0, KMOD_RALT, kAGrave, "@", 0x0B40},
    {"French layout: à is not in code page 866", SDL_SCANCODE_0, KMOD_NONE, kAGrave, "à", 0x0B00},
    {"Ctrl-Q", SDL_SCANCODE_Q, KMOD_LCTRL, SDLK_q, nullptr, 0x1011},
    {"Ctrl-Q on the Russian layout", SDL_SCANCODE_Q, KMOD_RCTRL, kCyrillicShortI, nullptr, 0x1011},
    {"Ctrl-Shift-Q", SDL_SCANCODE_Q, KMOD_LCTRL | KMOD_LSHIFT, SDLK_q, nullptr, 0x1011},
    {"Ctrl-2", SDL_SCANCODE_2, KMOD_LCTRL, SDLK_2, "2", 0x0300},
    {"Ctrl-3 has no word", SDL_SCANCODE_3, KMOD_LCTRL, SDLK_3, "3", std::nullopt},
    {"Ctrl-Enter", SDL_SCANCODE_RETURN, KMOD_LCTRL, SDLK_RETURN, nullptr, 0x1C0A},
    {"Ctrl-Backspace", SDL_SCANCODE_BACKSPACE, KMOD_LCTRL, SDLK_BACKSPACE, nullptr, 0x0E7F},
    {"Ctrl-Break", SDL_SCANCODE_PAUSE, KMOD_LCTRL, SDLK_PAUSE, nullptr, 0x0000},
    {"Alt-X, with the text the system sends", SDL_SCANCODE_X, KMOD_LALT, SDLK_x, "x", 0x2D00},
    {"right Alt-X on a US layout", SDL_SCANCODE_X, KMOD_RALT, SDLK_x, "x", 0x2D00},
    {"Alt-Q", SDL_SCANCODE_Q, KMOD_LALT, SDLK_q, nullptr, 0x1000},
    {"Alt-1", SDL_SCANCODE_1, KMOD_LALT, SDLK_1, nullptr, 0x7800},
    {"Alt-Enter has no word", SDL_SCANCODE_RETURN, KMOD_LALT, SDLK_RETURN, nullptr, std::nullopt},
    {"F1", SDL_SCANCODE_F1, KMOD_NONE, SDLK_F1, nullptr, 0x3B00},
    {"F10", SDL_SCANCODE_F10, KMOD_NONE, SDLK_F10, nullptr, 0x4400},
    {"Shift-F1", SDL_SCANCODE_F1, KMOD_LSHIFT, SDLK_F1, nullptr, 0x5400},
    {"Shift-F10", SDL_SCANCODE_F10, KMOD_RSHIFT, SDLK_F10, nullptr, 0x5D00},
    {"Ctrl-F10", SDL_SCANCODE_F10, KMOD_LCTRL, SDLK_F10, nullptr, 0x6700},
    {"Alt-F10", SDL_SCANCODE_F10, KMOD_LALT, SDLK_F10, nullptr, 0x7100},
    {"F11 is never delivered", SDL_SCANCODE_F11, KMOD_NONE, SDLK_F11, nullptr, std::nullopt},
    {"F12 is never delivered", SDL_SCANCODE_F12, KMOD_NONE, SDLK_F12, nullptr, std::nullopt},
    {"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, SDLK_RETURN, nullptr, 0x1C0D},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_NUM, SDLK_KP_ENTER, nullptr, 0x1C0D},
    {"Esc", SDL_SCANCODE_ESCAPE, KMOD_NONE, SDLK_ESCAPE, nullptr, 0x011B},
    {"Backspace", SDL_SCANCODE_BACKSPACE, KMOD_NONE, SDLK_BACKSPACE, nullptr, 0x0E08},
    {"Tab", SDL_SCANCODE_TAB, KMOD_NONE, SDLK_TAB, nullptr, 0x0F09},
    {"Shift-Tab", SDL_SCANCODE_TAB, KMOD_LSHIFT, SDLK_TAB, nullptr, 0x0F00},
    {"Space", SDL_SCANCODE_SPACE, KMOD_NONE, SDLK_SPACE, " ", 0x3920},
    {"grey Left", SDL_SCANCODE_LEFT, KMOD_NONE, SDLK_LEFT, nullptr, 0x4B00},
    {"keypad Left", SDL_SCANCODE_KP_4, KMOD_NONE, SDLK_KP_4, nullptr, 0x4B00},
    {"grey Left with Num Lock on", SDL_SCANCODE_LEFT, KMOD_NUM, SDLK_LEFT, nullptr, 0x4B00},
    {"keypad 4 with Num Lock on", SDL_SCANCODE_KP_4, KMOD_NUM, SDLK_KP_4, "4", 0x4B34},
    {"grey Right", SDL_SCANCODE_RIGHT, KMOD_NONE, SDLK_RIGHT, nullptr, 0x4D00},
    {"keypad Right", SDL_SCANCODE_KP_6, KMOD_NONE, SDLK_KP_6, nullptr, 0x4D00},
    {"grey Up", SDL_SCANCODE_UP, KMOD_NONE, SDLK_UP, nullptr, 0x4800},
    {"keypad Down", SDL_SCANCODE_KP_2, KMOD_NONE, SDLK_KP_2, nullptr, 0x5000},
    {"grey Home", SDL_SCANCODE_HOME, KMOD_NONE, SDLK_HOME, nullptr, 0x4700},
    {"keypad End", SDL_SCANCODE_KP_1, KMOD_NONE, SDLK_KP_1, nullptr, 0x4F00},
    {"grey PgUp", SDL_SCANCODE_PAGEUP, KMOD_NONE, SDLK_PAGEUP, nullptr, 0x4900},
    {"keypad PgDn", SDL_SCANCODE_KP_3, KMOD_NONE, SDLK_KP_3, nullptr, 0x5100},
    {"grey Ins", SDL_SCANCODE_INSERT, KMOD_NONE, SDLK_INSERT, nullptr, 0x5200},
    {"keypad Del", SDL_SCANCODE_KP_PERIOD, KMOD_NONE, SDLK_KP_PERIOD, nullptr, 0x5300},
    {"Ctrl with grey Left", SDL_SCANCODE_LEFT, KMOD_LCTRL, SDLK_LEFT, nullptr, 0x7300},
    {"keypad 5 without Num Lock", SDL_SCANCODE_KP_5, KMOD_NONE, SDLK_KP_5, nullptr, std::nullopt},
    {"keypad minus", SDL_SCANCODE_KP_MINUS, KMOD_NONE, SDLK_KP_MINUS, "-", 0x4A2D},
    {"left Shift alone", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, SDLK_LSHIFT, nullptr, std::nullopt},
    {"right Ctrl alone", SDL_SCANCODE_RCTRL, KMOD_RCTRL, SDLK_RCTRL, nullptr, std::nullopt},
    {"left Alt alone", SDL_SCANCODE_LALT, KMOD_LALT, SDLK_LALT, nullptr, std::nullopt},
    {"Caps Lock alone", SDL_SCANCODE_CAPSLOCK, KMOD_NONE, SDLK_CAPSLOCK, nullptr, std::nullopt},
    {"the Windows key alone", SDL_SCANCODE_LGUI, KMOD_LGUI, SDLK_LGUI, nullptr, std::nullopt},
};

TEST(KeyTranslation, OneKeyDownGivesTheBiosWord) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.what);
    std::vector<SDL_Event> events = {Down(c.scancode, c.mod, c.sym)};
    if (c.text != nullptr) events.push_back(Text(c.text));
    events.push_back(Up(c.scancode, c.mod, c.sym));
    std::vector<std::uint16_t> expected;
    if (c.word) expected.push_back(*c.word);
    EXPECT_EQ(Translate(events), expected);
  }
}

TEST(KeyTranslation, HeldKeyRepeatsItsWord) {
  EXPECT_EQ(Translate({Down(SDL_SCANCODE_F3, KMOD_NONE, SDLK_F3),
                       Down(SDL_SCANCODE_F3, KMOD_NONE, SDLK_F3, 1),
                       Down(SDL_SCANCODE_F3, KMOD_NONE, SDLK_F3, 1), Up(SDL_SCANCODE_F3)}),
            (std::vector<std::uint16_t>{0x3D00, 0x3D00, 0x3D00}));
  EXPECT_EQ(Translate({Down(SDL_SCANCODE_J, KMOD_NONE, 0x43E), Text("о"),
                       Down(SDL_SCANCODE_J, KMOD_NONE, 0x43E, 1), Text("о")}),
            (std::vector<std::uint16_t>{0x24AE, 0x24AE}));
}

// Each text belongs to the key-down before it: fast typing interleaves them, and a key without
// text is settled by whatever event comes next, or by the end of the queue.
TEST(KeyTranslation, TextIsPairedWithItsOwnKeyDown) {
  struct SequenceCase {
    const char* what;
    std::vector<SDL_Event> events;
    std::vector<std::uint16_t> words;
  };
  const std::vector<SequenceCase> cases = {
      {"two letters typed quickly",
       {Down(SDL_SCANCODE_S, KMOD_NONE, SDLK_s), Text("s"), Down(SDL_SCANCODE_I, KMOD_NONE, SDLK_i),
        Text("i"), Up(SDL_SCANCODE_S), Up(SDL_SCANCODE_I)},
       {0x1F73, 0x1769}},
      {"a key without text, settled by the next key-down",
       {Down(SDL_SCANCODE_F2, KMOD_NONE, SDLK_F2), Down(SDL_SCANCODE_X, KMOD_NONE, SDLK_x),
        Text("x")},
       {0x3C00, 0x2D78}},
      {"a key without text, settled by the end of the queue",
       {Down(SDL_SCANCODE_Q, KMOD_LCTRL, SDLK_q)},
       {0x1011}},
      {"a key-down and its text are one word, not two",
       {Down(SDL_SCANCODE_SPACE, KMOD_NONE, SDLK_SPACE), Text(" ")},
       {0x3920}},
      {"modifiers pressed and released around a letter",
       {Down(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, SDLK_LSHIFT),
        Down(SDL_SCANCODE_X, KMOD_LSHIFT, SDLK_x), Text("X"), Up(SDL_SCANCODE_X, KMOD_LSHIFT),
        Up(SDL_SCANCODE_LSHIFT)},
       {0x2D58}},
      {"text of an input method, without a key-down of its own", {Text("ё")}, {0x00F1}},
      {"a text of two characters: the second has no key",
       {Down(SDL_SCANCODE_A, KMOD_NONE, SDLK_a), Text("ab")},
       {0x1E61, 0x0062}},
      {"a composing input method does not settle the key-down",
       {Down(SDL_SCANCODE_E, KMOD_NONE, SDLK_e), SDL_Event{SDL_TEXTEDITING}, Text("е")},
       {0x12A5}},
      {"Alt with keypad digits 1 6 0 enters the character A0h on Alt's release",
       {Down(SDL_SCANCODE_LALT, KMOD_LALT, SDLK_LALT),
        Down(SDL_SCANCODE_KP_1, KMOD_LALT | KMOD_NUM, SDLK_KP_1), Text("1"),
        Up(SDL_SCANCODE_KP_1, KMOD_LALT | KMOD_NUM),
        Down(SDL_SCANCODE_KP_6, KMOD_LALT | KMOD_NUM, SDLK_KP_6), Text("6"),
        Down(SDL_SCANCODE_KP_0, KMOD_LALT | KMOD_NUM, SDLK_KP_0), Text("0"),
        Up(SDL_SCANCODE_LALT, KMOD_NUM)},
       {0x00A0}},
      {"an Alt code wraps at 256, and 0 gives no key",
       {Down(SDL_SCANCODE_KP_2, KMOD_LALT, SDLK_KP_2),
        Down(SDL_SCANCODE_KP_5, KMOD_LALT, SDLK_KP_5),
        Down(SDL_SCANCODE_KP_6, KMOD_LALT, SDLK_KP_6), Up(SDL_SCANCODE_LALT)},
       {}},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Translate(c.events), c.words);
  }
}

}  // namespace
}  // namespace vellumar
