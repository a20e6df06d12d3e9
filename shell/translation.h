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

// Whether this user asks for Russian: the environment as WantsRussian reads it; on Windows,
// where none of those is set, the language the user chose for Windows itself.
[[nodiscard]] bool UserWantsRussian();

// Chooses the messages' language from the environment once, at start-up; until then, and where
// the language is not Russian, Tr gives the English text.
void StartTranslation();
// The same for a host that knows its user's language itself (the page: the language it is
// written in), given as a language tag or a locale name ("ru", "ru-RU", "en_GB.UTF-8").
void StartTranslationFor(std::string_view language);

// The text in the user's language.
[[nodiscard]] std::string Tr(const char* english);
// The same with each "{}" replaced by the next of `values` in turn.
[[nodiscard]] std::string Tr(const char* english, std::initializer_list<std::string_view> values);

}  // namespace vellumar
