// The program's own words in the user's language: gettext over the catalogues beside the
// executable (the build tree) or in the installed tree's locale folder; on Windows, which has no
// gettext, the same catalogue read by the program itself, and so in the page's module, which
// carries it in its own file system.
#include "shell/translation.h"

#if defined(_WIN32)
#include <windows.h>
#endif
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
#include <fstream>
#include <iterator>

#include "shell/message_catalogue.h"
#else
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

constexpr const char* kCatalogueName = "ru/LC_MESSAGES/vellumar.mo";

bool IsSet(const char* value) {
  return value != nullptr && *value != '\0';
}

#if defined(__EMSCRIPTEN__)
// Where the page's module keeps the catalogue in its in-memory file system.
constexpr const char* kModuleLocaleDir = "/locale";

std::optional<std::filesystem::path> CatalogueDir() {
  std::error_code error;
  if (std::filesystem::is_regular_file(std::filesystem::path(kModuleLocaleDir) / kCatalogueName,
                                       error)) {
    return std::filesystem::path(kModuleLocaleDir);
  }
  return std::nullopt;
}
#else
std::optional<std::filesystem::path> CatalogueDir() {
  const auto exe_dir = ExecutableDir();
  if (!exe_dir) return std::nullopt;
  for (const auto& dir : {*exe_dir / "locale", (*exe_dir / kLocaleDirFromBin).lexically_normal()}) {
    std::error_code error;
    if (std::filesystem::is_regular_file(dir / kCatalogueName, error)) return dir;
  }
  return std::nullopt;
}
#endif

}  // namespace

bool WantsRussian(const char* language, const char* lc_all, const char* lc_messages,
                  const char* lang) {
  if (IsSet(language)) return std::string_view(language).starts_with("ru");
  for (const char* value : {lc_all, lc_messages, lang}) {
    if (IsSet(value)) return std::string_view(value).starts_with("ru");
  }
  return false;
}

#if defined(_WIN32)
// The environment's words first, as on Linux (a user or a script that sets LANGUAGE or LANG
// means it); else the language the user chose for Windows itself.
bool UserWantsRussian() {
  const char* language = std::getenv("LANGUAGE");
  const char* lc_all = std::getenv("LC_ALL");
  const char* lc_messages = std::getenv("LC_MESSAGES");
  const char* lang = std::getenv("LANG");
  if (IsSet(language) || IsSet(lc_all) || IsSet(lc_messages) || IsSet(lang)) {
    return WantsRussian(language, lc_all, lc_messages, lang);
  }
  return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_RUSSIAN;
}
#else
bool UserWantsRussian() {
  return WantsRussian(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                      std::getenv("LANG"));
}
#endif

#if defined(_WIN32) || defined(__EMSCRIPTEN__)
// Windows has no gettext, and the page's module none either: the same catalogue is read by the
// program itself.
namespace {

// The one catalogue of the process, read once at start-up as gettext keeps its own: empty
// until then and where the language is not Russian.
MessageCatalogue& Catalogue() {
  static MessageCatalogue catalogue;
  return catalogue;
}

void StartRussian() {
  const auto dir = CatalogueDir();
  if (!dir) return;
  std::ifstream in(*dir / kCatalogueName, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A damaged catalogue leaves the English texts, as gettext does.
  if (auto catalogue = ReadMessageCatalogue(bytes)) Catalogue() = std::move(*catalogue);
}

}  // namespace

std::string Tr(const char* english) {
  const auto translated = Catalogue().Find(english);
  return translated ? std::string(*translated) : std::string(english);
}
#else
namespace {

constexpr const char* kDomain = "vellumar";

void StartRussian() {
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

}  // namespace

std::string Tr(const char* english) {
  return dgettext(kDomain, english);
}
#endif

void StartTranslation() {
  if (UserWantsRussian()) StartRussian();
}

void StartTranslationFor(std::string_view language) {
  if (language.starts_with("ru")) StartRussian();
}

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
