// The program's own words outside the DOS screen in the user's language, through gettext.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vellumar {

// Whether these environment values ask for Russian: the first language of LANGUAGE, else the
// first set of LC_ALL, LC_MESSAGES and LANG, begins with "ru".
[[nodiscard]] bool WantsRussian(const char* language, const char* lc_all, const char* lc_messages,
                                const char* lang);

// Chooses the messages' language from the environment once, at start-up; until then, and where
// the language is not Russian, Tr gives the English text.
void StartTranslation();

// The text in the user's language.
[[nodiscard]] std::string Tr(const char* english);
// The same with each "{}" replaced by the next of `values` in turn.
[[nodiscard]] std::string Tr(const char* english, std::initializer_list<std::string_view> values);

}  // namespace vellumar
