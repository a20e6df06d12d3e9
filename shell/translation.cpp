// The program's own words in the user's language: gettext over the catalogues beside the
// executable (the build tree) or in the installed tree's locale folder.
#include "shell/translation.h"

#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)
#include <libintl.h>
#endif

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "shell/build_info.h"
#include "shell/install_paths.h"

namespace vellumar {

namespace {

constexpr const char* kDomain = "vellumar";
constexpr const char* kCatalogueName = "ru/LC_MESSAGES/vellumar.mo";

bool IsSet(const char* value) {
  return value != nullptr && *value != '\0';
}

std::optional<std::filesystem::path> CatalogueDir() {
  const auto exe_dir = ExecutableDir();
  if (!exe_dir) return std::nullopt;
  for (const auto& dir : {*exe_dir / "locale", (*exe_dir / kLocaleDirFromBin).lexically_normal()}) {
    std::error_code error;
    if (std::filesystem::is_regular_file(dir / kCatalogueName, error)) return dir;
  }
  return std::nullopt;
}

}  // namespace

bool WantsRussian(const char* language, const char* lc_all, const char* lc_messages,
                  const char* lang) {
  if (IsSet(language)) return std::string_view(language).starts_with("ru");
  for (const char* value : {lc_all, lc_messages, lang}) {
    if (IsSet(value)) return std::string_view(value).starts_with("ru");
  }
  return false;
}

#if defined(__EMSCRIPTEN__) || defined(_WIN32)
// The page speaks through its own script; the module's few messages stay English. Windows has
// no gettext of its own: its messages stay English too for now.
void StartTranslation() {}

std::string Tr(const char* english) {
  return english;
}
#else
void StartTranslation() {
  if (!WantsRussian(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                    std::getenv("LANG"))) {
    return;
  }
  const auto dir = CatalogueDir();
  if (!dir) return;
  // Only the messages' category changes: numbers and letters stay as the program prints them.
  // The Russian locale need not be installed: gettext follows LANGUAGE in any locale but "C".
  if (std::setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) std::setlocale(LC_MESSAGES, "");
  ::setenv("LANGUAGE", "ru", 1);
  bindtextdomain(kDomain, dir->c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
  // The system's reasons (strerror) come from the C library's own catalogue, in the character
  // set of LC_CTYPE, which stays "C": without this they would be transliterated to ASCII.
  bind_textdomain_codeset("libc", "UTF-8");
}

std::string Tr(const char* english) {
  return dgettext(kDomain, english);
}
#endif

std::string Tr(const char* english, std::initializer_list<std::string_view> values) {
  std::string text = Tr(english);
  std::size_t from = 0;
  for (const std::string_view value : values) {
    const auto at = text.find("{}", from);
    if (at == std::string::npos) break;
    text.replace(at, 2, value);
    from = at + value.size();
  }
  return text;
}

}  // namespace vellumar
