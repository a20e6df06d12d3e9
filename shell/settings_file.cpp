// The settings file: where it lives, its lines, and the folder for F12's screenshots.
#include "shell/settings_file.h"

#include <unistd.h>
#ifdef _WIN32
// windows.h first: the others build on its macros.
#include <windows.h>
// clang-format off
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on
#endif

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/utf8_path.h"
#include "shell/message_text.h"
#include "shell/translation.h"

namespace vellumar {

namespace {

// Reads "name = value" settings into a CommandLine and picks the folder for screenshots.
// LoadSettings finds the file, reads it with a size cap and passes the text to ReadSettingsText,
// which cuts it into lines and has ApplySetting check and store each pair. A bad line is thrown as
// a CommandLineError; LoadSettings turns it into a reported message and default settings, so a
// broken file does not stop the program. ScreenshotFolder later takes the resulting CommandLine,
// falling back on PicturesFolder or the current folder.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
// The '\r' matters for files with CRLF line ends: lines are cut at '\n' alone, and "yes\r" would
// otherwise not match "yes".
constexpr std::string_view kBlanks = " \t\r";
constexpr std::size_t kMaxSettingsBytes = std::size_t{1} << 20;

// The early return covers text of blanks alone; past it a last non-blank surely exists, so the
// length is at least 1.
std::string_view Trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Accepts exactly these two lower-case words. The comma expression sets `out` and then returns
// true; for other text `out` keeps its value.
bool ReadYesNo(std::string_view value, bool& out) {
  if (value == "yes") return out = true, true;
  if (value == "no") return out = false, true;
  return false;
}

// One "name = value" line into `line`; an error text when it cannot be used.
std::optional<std::string> ApplySetting(std::string_view name, std::string_view value,
                                        CommandLine& line) {
  const std::string quoted = "\"" + std::string(value) + "\"";
  if (name == "scale") {
    const auto mode = ParseScaleMode(value);
    if (!mode)
      return Tr("bad value for {}: {} ({})", {"scale", quoted, Tr("integer, fit or 1 to 16")});
    line.scale = *mode;
  } else if (name == "fullscreen") {
    if (!ReadYesNo(value, line.fullscreen))
      return Tr("bad value for {}: {} ({})", {"fullscreen", quoted, Tr("yes or no")});
  } else if (name == "mute") {
    if (!ReadYesNo(value, line.mute))
      return Tr("bad value for {}: {} ({})", {"mute", quoted, Tr("yes or no")});
  } else if (name == "speech") {
    // Read into a local first, so line.speech is assigned only once the word has proved good.
    bool speech = false;
    if (!ReadYesNo(value, speech))
      return Tr("bad value for {}: {} ({})", {"speech", quoted, Tr("yes or no")});
    line.speech = speech;
  } else if (name == "report-encoding") {
    const auto encoding = ParseReportEncoding(value);
    if (!encoding)
      return Tr("bad value for {}: {} ({})", {"report-encoding", quoted, Tr("cp866 or utf-8")});
    line.report_encoding = *encoding;
  } else if (name == "screenshot-folder") {
    if (value.empty()) return Tr("missing value for {}", {"screenshot-folder"});
    // Copied, because `value` is a view into the caller's text and must not be kept past it.
    line.screenshot_folder = std::string(value);
  } else {
    return Tr("unknown setting \"{}\"", {name});
  }
  return std::nullopt;
}

#ifdef _WIN32
// One of the user's own folders as Windows names it (wide: a Cyrillic user name stays whole).
std::optional<std::filesystem::path> KnownFolder(const KNOWNFOLDERID& id) {
  // The shell allocates this string and the caller frees it, after a failed call too.
  // CoTaskMemFree accepts null, and the path has its own copy by then.
  PWSTR wide = nullptr;
  std::optional<std::filesystem::path> folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &wide)) && wide != nullptr &&
      *wide != L'\0') {
    folder = std::filesystem::path(wide);
  }
  ::CoTaskMemFree(wide);
  return folder;
}

std::filesystem::path HomeFolder() {
  if (auto profile = KnownFolder(FOLDERID_Profile)) return *profile;
  return std::filesystem::current_path();
}
#else
std::filesystem::path HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != '\0' ? std::filesystem::path(home)
                                          : std::filesystem::current_path();
}
#endif

#ifdef _WIN32
std::filesystem::path PicturesFolder() {
  if (auto pictures = KnownFolder(FOLDERID_Pictures)) return *pictures;
  return HomeFolder();
}
#else
// XDG_PICTURES_DIR of ~/.config/user-dirs.dirs ("$HOME/..." or an absolute path), else
// ~/Pictures when it exists, else the home folder.
std::filesystem::path PicturesFolder() {
  const std::filesystem::path home = HomeFolder();
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  const std::filesystem::path config = config_home != nullptr && config_home[0] == '/'
                                           ? std::filesystem::path(config_home)
                                           : home / ".config";
  // If the file is missing, the stream fails to open, the loop below runs zero times and the
  // fallbacks after it decide.
  std::ifstream dirs(config / "user-dirs.dirs");
  std::string text;
  while (std::getline(dirs, text)) {
    const std::string_view entry = Trimmed(text);
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
    if (!entry.starts_with(kKey) || !entry.ends_with('"')) continue;
    // Cuts off the key and the closing quote. An entry that is only the key ends with that same
    // quote: the count wraps round to npos, and substr yields an empty value, which names no
    // folder.
    std::string_view value = entry.substr(kKey.size(), entry.size() - kKey.size() - 1);
    std::filesystem::path folder;
    if (value.starts_with("$HOME")) {
      value.remove_prefix(5);
      // The slash has to go: joining an absolute path to `home` would discard `home`.
      // "$HOME/Photos" becomes "Photos" and then home / "Photos"; a bare "$HOME" gives the home
      // folder itself.
      if (value.starts_with('/')) value.remove_prefix(1);
      folder = home / std::string(value);
    } else if (value.starts_with('/')) {
      folder = std::string(value);
    }
    std::error_code error;
    // A folder that does not exist is passed over and the search goes on to later lines. The
    // error_code overload keeps a failed check from throwing.
    if (!folder.empty() && std::filesystem::is_directory(folder, error)) return folder;
  }
  std::error_code error;
  if (std::filesystem::is_directory(home / "Pictures", error)) return home / "Pictures";
  return home;
}
#endif

}  // namespace

// Takes the two environment values as arguments, either of which may be null. Gives nullopt when
// neither yields a base folder.
std::optional<std::filesystem::path> SettingsFilePath(const char* config_home, const char* home) {
  // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
  if (config_home != nullptr && config_home[0] == '/') {
    return std::filesystem::path(config_home) / "vellumar" / "vellumar.conf";
  }
  if (home != nullptr && home[0] != '\0') {
    return std::filesystem::path(home) / ".config" / "vellumar" / "vellumar.conf";
  }
  return std::nullopt;
}

CommandLine ReadSettingsText(std::string_view text, const std::string& origin,
                             const CommandLine& defaults) {
  // Settings the text does not name keep their defaults. When a name is repeated, the later line
  // wins.
  CommandLine line = defaults;
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const auto end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    // Drops the line with its '\n', so each pass shortens the text and the loop ends. A last line
    // without '\n' is still handled.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const std::string_view entry = Trimmed(raw);
    // Blank and comment lines are skipped after being counted, so the numbers in messages match
    // the file. A '#' further along a line belongs to the value.
    if (entry.empty() || entry.starts_with('#')) continue;
    const auto where = [&] { return Tr("{}, line {}: ", {origin, std::to_string(number)}); };
    // Splits at the first '=', so a value may contain more: "screenshot-folder = a=b" gives "a=b".
    const auto eq = entry.find('=');
    if (eq == std::string_view::npos) {
      throw CommandLineError(where() + Tr("not a \"name = value\" line"));
    }
    if (const auto error =
            ApplySetting(Trimmed(entry.substr(0, eq)), Trimmed(entry.substr(eq + 1)), line)) {
      throw CommandLineError(where() + *error);
    }
  }
  return line;
}

#ifdef _WIN32
std::optional<std::filesystem::path> UserSettingsFilePath() {
  const auto app_data = KnownFolder(FOLDERID_RoamingAppData);
  if (!app_data) return std::nullopt;
  return *app_data / L"vellumar" / L"vellumar.conf";
}
#else
std::optional<std::filesystem::path> UserSettingsFilePath() {
  return SettingsFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}
#endif

// Returns the usage text unchanged unless both paths are found in order. The replaced span runs
// through the parenthesis that ends kTo.
std::string WithSettingsPlace(std::string usage, std::string_view place) {
  constexpr std::string_view kFrom = "$XDG_CONFIG_HOME/vellumar/vellumar.conf";
  constexpr std::string_view kTo = "~/.config/vellumar/vellumar.conf)";
  const auto from = usage.find(kFrom);
  if (from == std::string::npos) return usage;
  const auto to = usage.find(kTo, from);
  if (to == std::string::npos) return usage;
  usage.replace(from, to + kTo.size() - from, place);
  // The rest of that line goes to the next, which keeps the lines as short as they were.
  const auto after = from + place.size();
  // Overwrites the space of ", " with a line break, leaving the length as it was. At the end of
  // the text the comparison simply fails.
  if (usage.compare(after, 2, ", ") == 0) usage[after + 1] = '\n';
  return usage;
}

CommandLine LoadSettings() {
  const auto path = UserSettingsFilePath();
  if (!path) return {};
  std::error_code error;
  // A missing file is normal and gives the defaults without a message; so does a failed lookup.
  if (!std::filesystem::exists(*path, error)) return {};
  const std::string origin = Tr("the settings file {}", {QuotedForMessage(Utf8FromPath(*path))});
  const auto ignored = [&](const std::string& why) {
    ReportError(why + Tr("; the defaults are used"));
    return CommandLine{};
  };
  if (!std::filesystem::is_regular_file(*path, error))
    return ignored(Tr("{} is no file", {origin}));
  std::ifstream in(*path, std::ios::binary);
  // One byte above the limit, so that a file of exactly 1048576 bytes passes while a longer one
  // fills the extra byte and is refused, without reading the rest.
  std::string text(kMaxSettingsBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return ignored(Tr("cannot read {}", {origin}));
  // A file shorter than the buffer ends the read early; gcount tells how many bytes are real, and
  // the zero padding is cut off.
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxSettingsBytes) return ignored(Tr("{} is larger than 1 MiB", {origin}));
  try {
    return ReadSettingsText(text, origin);
  } catch (const CommandLineError& bad) {
    return ignored(bad.what());
  }
}

#ifdef _WIN32
// A double-click starts the program in its own folder and the Start menu entry in the user's
// documents: the current folder is where the user looks for the screenshots either way.
bool StartedFromMenu() {
  return false;
}
#else
// True when neither standard input nor standard error is a terminal and the current folder is the
// home folder. A failed folder lookup counts as false.
bool StartedFromMenu() {
  if (::isatty(STDIN_FILENO) != 0 || ::isatty(STDERR_FILENO) != 0) return false;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return false;
  std::error_code error;
  return std::filesystem::equivalent(std::filesystem::current_path(error), home, error);
}
#endif

// A configured folder wins over the way the program was started. "~/shots" becomes "shots" under
// the home folder; forms such as "~name" are taken literally, and a relative path stays relative
// to the current folder.
std::filesystem::path ScreenshotFolder(const CommandLine& line, bool started_from_menu) {
  if (line.screenshot_folder) {
    const std::string& asked = *line.screenshot_folder;
    if (asked == "~") return HomeFolder();
    if (asked.starts_with("~/")) return HomeFolder() / PathFromUtf8(asked.substr(2));
    return PathFromUtf8(asked);
  }
  return started_from_menu ? PicturesFolder() : std::filesystem::path(".");
}

}  // namespace vellumar
