// The program's own words in the user's language: gettext over the catalogues beside the
// executable (the build tree) or in the installed tree's locale folder; on Windows, which has no
// gettext, the same catalogue read by the program itself, and so in the page's module, which
// carries it in its own file system.
#include "shell/translation.h"

#if defined(_WIN32)
#include <windows.h>
#endif
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
#include <atomic>
#include <fstream>
#include <mutex>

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

// Whether Russian was asked for. The catalogue itself is read at the first text that needs it:
// most runs of the page never show one, and reading it at start-up was more than half of the
// module's own work before the program's first line.
std::atomic<bool> russian_wanted{false};

// The whole file, read in blocks (a byte at a time costs a call per byte in the page's module).
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  char block[4096];
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    bytes.append(block, static_cast<std::size_t>(in.gcount()));
  }
  return bytes;
}

// The one catalogue of the process, read once as gettext keeps its own: empty where the
// language is not Russian or the catalogue is missing or damaged (the English texts then, as
// gettext gives them).
const MessageCatalogue& Catalogue() {
  static MessageCatalogue catalogue;
  static std::once_flag read;
  std::call_once(read, [] {
    const auto dir = CatalogueDir();
    if (!dir) return;
    if (auto found = ReadMessageCatalogue(ReadWholeFile(*dir / kCatalogueName))) {
      catalogue = std::move(*found);
    }
  });
  return catalogue;
}

void StartRussian() {
  russian_wanted = true;
}

}  // namespace

std::string Tr(const char* english) {
  if (!russian_wanted) return english;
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
