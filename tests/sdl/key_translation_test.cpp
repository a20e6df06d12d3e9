// Key translation: synthetic SDL events in, BIOS key words out.
#include "hosts/sdl/key_translation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vellumar {
namespace {

// Builds a key event from nothing but its arguments: the event starts zeroed, so the window, the
// timestamp and the other fields stay 0. The pressed state follows from the type, which keeps the
// two from contradicting each other. mod is the modifier state SDL reports with the event, so a
// test can hold Ctrl without sending a key-down for it.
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

// With the defaults only the place of the key is known: no modifier and SDLK_UNKNOWN as the
// keysym. The place table further down relies on this, since its words must then come from the
// scancode and the text alone. A repeat of 1 marks the further key-downs SDL sends while a key is
// held.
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
  // Copies at most one byte less than the array holds. The last byte keeps its zero from the
  // initialisation, so the text stays terminated even where strncpy fills the whole count. A
  // longer text would be cut, possibly inside a UTF-8 character, so the texts of the cases have to
  // stay short.
  std::strncpy(event.text.text, utf8.c_str(), sizeof(event.text.text) - 1);
  return event;
}

// Runs one whole event queue through a translator of its own and returns the words in the order
// they came out. A key-down still waiting for its text, or the digits of an Alt code, therefore
// cannot leak from one case into the next.
std::vector<std::uint16_t> Translate(const std::vector<SDL_Event>& events) {
  KeyTranslator translator;
  std::vector<KeyCode> words;
  for (const SDL_Event& event : events) translator.Feed(event, words);
  // Stands for the end of the queue. A key-down that is the last event has nothing after it to
  // show that no text will come, so its word has to be out by this call: a lone Ctrl-Q key-down
  // must still give 0x1011.
  translator.Flush(words);
  std::vector<std::uint16_t> raw;
  for (KeyCode word : words) raw.push_back(word.word);
  return raw;
}

struct KeyCase {
  const char* what;
  SDL_Scancode scancode;
  // The modifiers as the key-down itself carries them. No separate event for Ctrl, Shift or Alt
  // precedes it in this test, so the translator has only this field to learn them from.
  Uint16 mod;
  // The keysym follows the layout while the scancode follows the place, and some words need both.
  // Ctrl on the Q place gives 0x1001 when the French layout labels the key A: place 10h, control
  // code 1. With the Cyrillic keysym, which has no control code, the same place gives 0x1011, the
  // code of Latin Q.
  SDL_Keycode sym;
  const char* text;  // the text-input event that follows the key-down, or nullptr for none
  // No value means that no word may come out at all. That is not the same as 0x0000, which is a
  // real word here: Ctrl-Break expects a list holding one zero, Pause alone an empty list.
  std::optional<std::uint16_t> word;
};

// SDL2 uses the Unicode code point as the keysym of a key that types a character, so this is not
// the byte of й in code page 866, which is A9h.
constexpr SDL_Keycode kCyrillicShortI = 0x439;  // the keysym of "й" on a Russian layout
constexpr SDL_Keycode kAGrave = 0xE0;           // "à", the 0 key of a French layout

// The high byte of a word is the place of the key, the low byte its character in code page 866.
// The A key gives 1Eh with 61h for a, or with 41h under Shift. Alt-X keeps the place 2Dh but has a
// zero low byte, although the system also sends the text x. Right Alt is the delicate case: the
// rows ask for 0x0B40 when it types @ on a French layout, yet for 0x2D00 when it merely
// accompanies x on a US one. So neither dropping nor using every text under Alt would satisfy
// both.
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
    // Ctrl and Alt with the other keys that have a word for them.
    {"Ctrl-6", SDL_SCANCODE_6, KMOD_LCTRL, SDLK_6, nullptr, 0x071E},
    {"Ctrl-Minus", SDL_SCANCODE_MINUS, KMOD_LCTRL, SDLK_MINUS, nullptr, 0x0C1F},
    {"Ctrl-[", SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, SDLK_LEFTBRACKET, nullptr, 0x1A1B},
    {"Ctrl-]", SDL_SCANCODE_RIGHTBRACKET, KMOD_RCTRL, SDLK_RIGHTBRACKET, nullptr, 0x1B1D},
    {"Ctrl-Backslash", SDL_SCANCODE_BACKSLASH, KMOD_LCTRL, SDLK_BACKSLASH, nullptr, 0x2B1C},
    {"Ctrl with the key left of Enter", SDL_SCANCODE_NONUSHASH, KMOD_LCTRL, SDLK_HASH, nullptr,
     0x2B1C},
    {"Ctrl-Space", SDL_SCANCODE_SPACE, KMOD_LCTRL, SDLK_SPACE, nullptr, 0x3920},
    {"Alt-Space", SDL_SCANCODE_SPACE, KMOD_LALT, SDLK_SPACE, " ", 0x3920},
    {"Alt-Minus", SDL_SCANCODE_MINUS, KMOD_LALT, SDLK_MINUS, nullptr, 0x8200},
    {"Alt-Equals", SDL_SCANCODE_EQUALS, KMOD_LALT, SDLK_EQUALS, nullptr, 0x8300},
    {"Alt-0", SDL_SCANCODE_0, KMOD_LALT, SDLK_0, nullptr, 0x8100},
    {"Alt-Comma has no word", SDL_SCANCODE_COMMA, KMOD_LALT, SDLK_COMMA, nullptr, std::nullopt},
    {"Ctrl-Alt-X is Alt-X", SDL_SCANCODE_X, KMOD_LCTRL | KMOD_LALT, SDLK_x, nullptr, 0x2D00},
    {"Ctrl-F5", SDL_SCANCODE_F5, KMOD_LCTRL, SDLK_F5, nullptr, 0x6200},
    {"Alt-F1", SDL_SCANCODE_F1, KMOD_LALT, SDLK_F1, nullptr, 0x6800},
    {"Ctrl with grey Home", SDL_SCANCODE_HOME, KMOD_LCTRL, SDLK_HOME, nullptr, 0x7700},
    {"Ctrl with grey PgUp", SDL_SCANCODE_PAGEUP, KMOD_LCTRL, SDLK_PAGEUP, nullptr, 0x8400},
    {"Ctrl with keypad End", SDL_SCANCODE_KP_1, KMOD_LCTRL, SDLK_KP_1, nullptr, 0x7500},
    {"Ctrl with grey PgDn", SDL_SCANCODE_PAGEDOWN, KMOD_LCTRL, SDLK_PAGEDOWN, nullptr, 0x7600},
    {"Ctrl with grey Right", SDL_SCANCODE_RIGHT, KMOD_LCTRL, SDLK_RIGHT, nullptr, 0x7400},
    {"Ctrl with grey Up has no word", SDL_SCANCODE_UP, KMOD_LCTRL, SDLK_UP, nullptr, std::nullopt},
    {"Ctrl with grey Del has no word", SDL_SCANCODE_DELETE, KMOD_LCTRL, SDLK_DELETE, nullptr,
     std::nullopt},
    {"Ctrl with keypad star", SDL_SCANCODE_KP_MULTIPLY, KMOD_LCTRL, SDLK_KP_MULTIPLY, nullptr,
     0x7200},
    {"keypad 5 with Num Lock on", SDL_SCANCODE_KP_5, KMOD_NUM, SDLK_KP_5, "5", 0x4C35},
    {"keypad point with Num Lock on, a German layout", SDL_SCANCODE_KP_PERIOD, KMOD_NUM,
     SDLK_KP_PERIOD, ",", 0x532C},
    {"Russian layout: the full stop on the slash key", SDL_SCANCODE_SLASH, KMOD_NONE, SDLK_PERIOD,
     ".", 0x352E},
    {"Russian layout: № with Shift-3", SDL_SCANCODE_3, KMOD_LSHIFT, SDLK_3, "№", 0x04FC},
    {"AltGr-Space typing a no-break space is Space", SDL_SCANCODE_SPACE, KMOD_MODE, SDLK_SPACE,
     "\u00A0", 0x3920},
    {"Ctrl-Alt-Break", SDL_SCANCODE_PAUSE, KMOD_LCTRL | KMOD_LALT, SDLK_PAUSE, nullptr, 0x0000},
    {"Pause alone", SDL_SCANCODE_PAUSE, KMOD_NONE, SDLK_PAUSE, nullptr, std::nullopt},
    {"Ctrl with Scroll Lock", SDL_SCANCODE_SCROLLLOCK, KMOD_LCTRL, SDLK_SCROLLLOCK, nullptr,
     std::nullopt},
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
    // The release carries the same modifiers and must add nothing. For F1 the whole result is the
    // single word 0x3B00, and for left Alt alone, released with no digits typed, the result is
    // empty.
    events.push_back(Up(c.scancode, c.mod, c.sym));
    std::vector<std::uint16_t> expected;
    // The lists are compared whole, so a word too many fails as surely as a missing one. This
    // catches a key-down and its text being counted as two keys.
    if (c.word) expected.push_back(*c.word);
    EXPECT_EQ(Translate(events), expected);
  }
}

// Every key of the keyboard that the standard keyboard has, typed without a modifier on a US
// layout (the numeric pad with Num Lock off).
struct PlaceCase {
  // The rows serve two tests: the next one checks the word of each key, and the one after it skips
  // the keys listed here. Adding a row therefore also takes that key out of the check that it
  // gives nothing.
  SDL_Scancode scancode;
  const char* text;
  // A key without a word still needs its row if some modifier gives it one. Pause is empty here,
  // but with Ctrl it gives 0x0000 and would fail the test of the lacking keys, which tries Ctrl on
  // each key it does not find in the table.
  std::optional<std::uint16_t> word;
};

// clang-format off
const PlaceCase kEveryKey[] = {
    {SDL_SCANCODE_ESCAPE, nullptr, 0x011B},  {SDL_SCANCODE_1, "1", 0x0231},
    {SDL_SCANCODE_2, "2", 0x0332},           {SDL_SCANCODE_3, "3", 0x0433},
    {SDL_SCANCODE_4, "4", 0x0534},           {SDL_SCANCODE_5, "5", 0x0635},
    {SDL_SCANCODE_6, "6", 0x0736},           {SDL_SCANCODE_7, "7", 0x0837},
    {SDL_SCANCODE_8, "8", 0x0938},           {SDL_SCANCODE_9, "9", 0x0A39},
    {SDL_SCANCODE_0, "0", 0x0B30},           {SDL_SCANCODE_MINUS, "-", 0x0C2D},
    {SDL_SCANCODE_EQUALS, "=", 0x0D3D},      {SDL_SCANCODE_BACKSPACE, nullptr, 0x0E08},
    {SDL_SCANCODE_TAB, nullptr, 0x0F09},     {SDL_SCANCODE_Q, "q", 0x1071},
    {SDL_SCANCODE_W, "w", 0x1177},           {SDL_SCANCODE_E, "e", 0x1265},
    {SDL_SCANCODE_R, "r", 0x1372},           {SDL_SCANCODE_T, "t", 0x1474},
    {SDL_SCANCODE_Y, "y", 0x1579},           {SDL_SCANCODE_U, "u", 0x1675},
    {SDL_SCANCODE_I, "i", 0x1769},           {SDL_SCANCODE_O, "o", 0x186F},
    {SDL_SCANCODE_P, "p", 0x1970},           {SDL_SCANCODE_LEFTBRACKET, "[", 0x1A5B},
    {SDL_SCANCODE_RIGHTBRACKET, "]", 0x1B5D}, {SDL_SCANCODE_RETURN, nullptr, 0x1C0D},
    {SDL_SCANCODE_A, "a", 0x1E61},           {SDL_SCANCODE_S, "s", 0x1F73},
    {SDL_SCANCODE_D, "d", 0x2064},           {SDL_SCANCODE_F, "f", 0x2166},
    {SDL_SCANCODE_G, "g", 0x2267},           {SDL_SCANCODE_H, "h", 0x2368},
    {SDL_SCANCODE_J, "j", 0x246A},           {SDL_SCANCODE_K, "k", 0x256B},
    {SDL_SCANCODE_L, "l", 0x266C},           {SDL_SCANCODE_SEMICOLON, ";", 0x273B},
    {SDL_SCANCODE_APOSTROPHE, "'", 0x2827},  {SDL_SCANCODE_GRAVE, "`", 0x2960},
    {SDL_SCANCODE_BACKSLASH, "\\", 0x2B5C}, {SDL_SCANCODE_NONUSHASH, "#", 0x2B23},
    {SDL_SCANCODE_Z, "z", 0x2C7A},           {SDL_SCANCODE_X, "x", 0x2D78},
    {SDL_SCANCODE_C, "c", 0x2E63},           {SDL_SCANCODE_V, "v", 0x2F76},
    {SDL_SCANCODE_B, "b", 0x3062},           {SDL_SCANCODE_N, "n", 0x316E},
    {SDL_SCANCODE_M, "m", 0x326D},           {SDL_SCANCODE_COMMA, ",", 0x332C},
    {SDL_SCANCODE_PERIOD, ".", 0x342E},      {SDL_SCANCODE_SLASH, "/", 0x352F},
    {SDL_SCANCODE_KP_MULTIPLY, "*", 0x372A}, {SDL_SCANCODE_SPACE, " ", 0x3920},
    {SDL_SCANCODE_F1, nullptr, 0x3B00},      {SDL_SCANCODE_F2, nullptr, 0x3C00},
    {SDL_SCANCODE_F3, nullptr, 0x3D00},      {SDL_SCANCODE_F4, nullptr, 0x3E00},
    {SDL_SCANCODE_F5, nullptr, 0x3F00},      {SDL_SCANCODE_F6, nullptr, 0x4000},
    {SDL_SCANCODE_F7, nullptr, 0x4100},      {SDL_SCANCODE_F8, nullptr, 0x4200},
    {SDL_SCANCODE_F9, nullptr, 0x4300},      {SDL_SCANCODE_F10, nullptr, 0x4400},
    {SDL_SCANCODE_HOME, nullptr, 0x4700},    {SDL_SCANCODE_KP_7, nullptr, 0x4700},
    {SDL_SCANCODE_UP, nullptr, 0x4800},      {SDL_SCANCODE_KP_8, nullptr, 0x4800},
    {SDL_SCANCODE_PAGEUP, nullptr, 0x4900},  {SDL_SCANCODE_KP_9, nullptr, 0x4900},
    {SDL_SCANCODE_KP_MINUS, "-", 0x4A2D},    {SDL_SCANCODE_LEFT, nullptr, 0x4B00},
    {SDL_SCANCODE_KP_4, nullptr, 0x4B00},    {SDL_SCANCODE_KP_5, nullptr, std::nullopt},
    {SDL_SCANCODE_RIGHT, nullptr, 0x4D00},   {SDL_SCANCODE_KP_6, nullptr, 0x4D00},
    {SDL_SCANCODE_KP_PLUS, "+", 0x4E2B},     {SDL_SCANCODE_END, nullptr, 0x4F00},
    {SDL_SCANCODE_KP_1, nullptr, 0x4F00},    {SDL_SCANCODE_DOWN, nullptr, 0x5000},
    {SDL_SCANCODE_KP_2, nullptr, 0x5000},    {SDL_SCANCODE_PAGEDOWN, nullptr, 0x5100},
    {SDL_SCANCODE_KP_3, nullptr, 0x5100},    {SDL_SCANCODE_INSERT, nullptr, 0x5200},
    {SDL_SCANCODE_KP_0, nullptr, 0x5200},    {SDL_SCANCODE_DELETE, nullptr, 0x5300},
    {SDL_SCANCODE_KP_PERIOD, nullptr, 0x5300}, {SDL_SCANCODE_KP_ENTER, nullptr, 0x1C0D},
    {SDL_SCANCODE_KP_DIVIDE, "/", 0x352F},   {SDL_SCANCODE_NONUSBACKSLASH, "\\", 0x565C},
    // The modifiers and locks give nothing by themselves; Pause is Break only with Ctrl.
    {SDL_SCANCODE_LSHIFT, nullptr, std::nullopt}, {SDL_SCANCODE_RSHIFT, nullptr, std::nullopt},
    {SDL_SCANCODE_LCTRL, nullptr, std::nullopt},  {SDL_SCANCODE_RCTRL, nullptr, std::nullopt},
    {SDL_SCANCODE_LALT, nullptr, std::nullopt},   {SDL_SCANCODE_RALT, nullptr, std::nullopt},
    {SDL_SCANCODE_CAPSLOCK, nullptr, std::nullopt},
    {SDL_SCANCODE_NUMLOCKCLEAR, nullptr, std::nullopt},
    {SDL_SCANCODE_PAUSE, nullptr, std::nullopt},
};
// clang-format on

TEST(KeyTranslation, EveryKeyOfTheStandardKeyboardSitsInItsPlace) {
  for (const PlaceCase& c : kEveryKey) {
    // The rows have no label of their own, so SDL's name for the key tells which one failed.
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    // No key-up follows, unlike in the test above. For a key without text, such as F1, the
    // key-down is thus the only event and its word must be out once the queue ends. The modifier
    // state is empty, so Num Lock is off and keypad 1 must give 0x4F00, the same word as End.
    std::vector<SDL_Event> events = {Down(c.scancode)};
    if (c.text != nullptr) events.push_back(Text(c.text));
    std::vector<std::uint16_t> expected;
    if (c.word) expected.push_back(*c.word);
    EXPECT_EQ(Translate(events), expected);
  }
}

// F11, F12, the Windows keys, Print Screen, Scroll Lock, the keys of Japanese and multimedia
// keyboards: none gives a word, with whatever modifier or text.
TEST(KeyTranslation, KeysTheStandardKeyboardLacksGiveNothing) {
  // KMOD_MODE is the AltGr state. Each unlisted scancode is tried with these five states, with and
  // without a text, which makes ten checks.
  const Uint16 modifiers[] = {KMOD_NONE, KMOD_LSHIFT, KMOD_LCTRL, KMOD_LALT, KMOD_MODE};
  int others = 0;
  // Walks the whole range of SDL's scancodes, including numbers that SDL gives no name, so a table
  // lookup in the translator has to cope with gaps too.
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    bool listed = false;
    for (const PlaceCase& c : kEveryKey) listed = listed || c.scancode == scancode;
    if (listed) continue;
    ++others;
    for (const Uint16 mod : modifiers) {
      // The cast gives both elements the type const char*. A bare nullptr beside a string literal
      // would leave the type of the braced list impossible to deduce.
      for (const char* text : {static_cast<const char*>(nullptr), "a"}) {
        // Goes straight to TranslateKeyDown, past the pairing of events in KeyTranslator, so that
        // modifier and text can be combined freely. The keysym stays 0.
        SDL_Keysym key{};
        key.scancode = static_cast<SDL_Scancode>(scancode);
        key.mod = mod;
        // The text serves only as a switch here: the character passed is the literal a, not one
        // decoded from the string. A further string in the list above would need its own
        // character.
        const auto typed = text ? std::optional<char32_t>(U'a') : std::nullopt;
        // The typed character is the harder half: a translator that fell back on it for a key it
        // does not know would return a word here.
        EXPECT_FALSE(TranslateKeyDown(key, typed).has_value()) << scancode << " mod " << mod;
      }
    }
  }
  // Keeps the test from passing without checking anything, for instance if the table grew to cover
  // nearly all keys. SDL2 has 512 scancodes and the table lists 99, which leaves 413.
  EXPECT_GT(others, 300);
}

TEST(KeyTranslation, HeldKeyRepeatsItsWord) {
  // SDL reports a held key as further key-downs with no key-up between them. Three key-downs must
  // give three words, and the release at the end none.
  EXPECT_EQ(Translate({Down(SDL_SCANCODE_F3, KMOD_NONE, SDLK_F3),
                       Down(SDL_SCANCODE_F3, KMOD_NONE, SDLK_F3, 1),
                       Down(SDL_SCANCODE_F3, KMOD_NONE, SDLK_F3, 1), Up(SDL_SCANCODE_F3)}),
            (std::vector<std::uint16_t>{0x3D00, 0x3D00, 0x3D00}));
  // A held letter sends its text again with each repeat, and each pair must give one word: place
  // 24h of the J key with AEh, which is the Cyrillic о in code page 866. The last pair has no
  // event after it.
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
    // All the words of the sequence in order; an empty list means that the events must give none.
    std::vector<std::uint16_t> words;
  };
  // An Alt code is built from keypad digits while Alt is held and comes out on its release, with
  // place 0. The digits 1, 6, 0 make 160, so the word is 0x00A0, and their texts must not appear
  // as keys. In the right Alt case 6 and 5 make 65, or 0x0041, with no text sent, so the digits
  // have to come from the scancodes. 2, 5, 6 make 256, which wraps to 0 and gives nothing. After 6
  // and then X only 0x2D00 may come out, without a 0x0006 on the release.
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
      {"the right Alt enters a code as well",
       {Down(SDL_SCANCODE_RALT, KMOD_RALT, SDLK_RALT),
        Down(SDL_SCANCODE_KP_6, KMOD_RALT, SDLK_KP_6),
        Down(SDL_SCANCODE_KP_5, KMOD_RALT, SDLK_KP_5), Up(SDL_SCANCODE_RALT)},
       {0x0041}},
      {"the grey Right is no digit of an Alt code",
       {Down(SDL_SCANCODE_LALT, KMOD_LALT, SDLK_LALT),
        Down(SDL_SCANCODE_RIGHT, KMOD_LALT, SDLK_RIGHT), Up(SDL_SCANCODE_LALT)},
       {}},
      {"another key drops the Alt code",
       {Down(SDL_SCANCODE_KP_6, KMOD_LALT, SDLK_KP_6), Down(SDL_SCANCODE_X, KMOD_LALT, SDLK_x),
        Up(SDL_SCANCODE_LALT)},
       {0x2D00}},
      {"an Alt code wraps at 256, and 0 gives no key",
       {Down(SDL_SCANCODE_KP_2, KMOD_LALT, SDLK_KP_2),
        Down(SDL_SCANCODE_KP_5, KMOD_LALT, SDLK_KP_5),
        Down(SDL_SCANCODE_KP_6, KMOD_LALT, SDLK_KP_6), Up(SDL_SCANCODE_LALT)},
       {}},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Translate starts afresh for each case, so a sequence has to contain everything its result
    // depends on.
    EXPECT_EQ(Translate(c.events), c.words);
  }
}

}  // namespace
}  // namespace vellumar
