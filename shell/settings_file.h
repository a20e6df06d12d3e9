// The settings file: the window's remembered options, read before the command line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/command_line.h"

namespace vellumar {

// Where the settings file is: vellumar/vellumar.conf in $XDG_CONFIG_HOME (an absolute path),
// else in ~/.config; none when neither can be known.
[[nodiscard]] std::optional<std::filesystem::path> SettingsFilePath(const char* config_home,
                                                                    const char* home);

// The user's settings file: SettingsFilePath of the environment; on Windows vellumar\vellumar.conf
// in the user's roaming application data (%APPDATA%). None when it cannot be known.
[[nodiscard]] std::optional<std::filesystem::path> UserSettingsFilePath();

// The usage text with the settings file's place (the Linux folders it names) told as `place`;
// the text as it is when it names no such place.
[[nodiscard]] std::string WithSettingsPlace(std::string usage, std::string_view place);

// The settings of `text` over `defaults`: lines "name = value", # starts a comment line, blank
// lines are skipped; the names are those of the long options. Throws CommandLineError naming the
// line when one cannot be used; `origin` names the file in that message.
[[nodiscard]] CommandLine ReadSettingsText(std::string_view text, const std::string& origin,
                                           const CommandLine& defaults = {});

// The settings of the user's file, or the defaults when there is none; a file that cannot be
// read or used gives one line on standard error and the defaults: it never stops the program.
[[nodiscard]] CommandLine LoadSettings();

// The folder F12 saves into: the one asked for (a leading ~/ being the home folder); else the
// user's pictures folder when the program was started from the menu, the current folder when
// it was started from a terminal or a script.
[[nodiscard]] std::filesystem::path ScreenshotFolder(const CommandLine& line,
                                                     bool started_from_menu);

// Whether the program looks started from the menu: no terminal on standard input or error,
// and the home folder as the current one, where menus start programs. Never on Windows, where
// the current folder is the program's own after a double-click and the documents folder from
// the Start menu entry.
[[nodiscard]] bool StartedFromMenu();

}  // namespace vellumar
