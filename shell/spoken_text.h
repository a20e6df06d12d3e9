// The program's texts as Russian speech: numbers, signs and function names in words.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace vellumar {

// A UTF-8 text of the screen as it is read aloud: "-2" is "минус два", SIN "синус", X "икс",
// "~" and "*" are not read, runs of dashes (rules) are silent, units in brackets are read out,
// and a Latin C standing in a Russian word is read as the Russian letter.
[[nodiscard]] std::string SpokenRussian(std::string_view utf8);

// One typed character as it is named aloud ("(" is "открывающая скобка", "x" is "икс").
[[nodiscard]] std::string SpokenCharacter(std::string_view utf8_character);

// The whole announcement as one spoken text: title, then its lines, with pauses between; a typed
// character is named; a message is its title alone (its lines list the graphs on the plot).
[[nodiscard]] std::string SpokenAnnouncement(const Announcement& announcement);
// The same with its lines already read aloud (SpokenRussian of each, in order), for a host that
// shows them one by one as well.
[[nodiscard]] std::string SpokenAnnouncement(const Announcement& announcement,
                                             std::span<const std::string> spoken_lines);

// A whole number 0..999 999 999 999 in words ("двадцать одна тысяча пять").
[[nodiscard]] std::string RussianNumberWords(std::uint64_t number);

}  // namespace vellumar
