// Whether the desktop's screen reader is on: as the accessibility bus tells it, else an Orca.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace vellumar {

// How long the window's start waits for the accessibility bus at most.
inline constexpr std::chrono::milliseconds kAccessibilityBusLimit{100};

// The session bus's address: `environment_address` (DBUS_SESSION_BUS_ADDRESS) when set, else
// the user's bus socket in `runtime_dir` (XDG_RUNTIME_DIR) when it is there; none otherwise, so
// that no bus is ever started just to be asked.
[[nodiscard]] std::optional<std::string> SessionBusAddress(const char* environment_address,
                                                           const char* runtime_dir);

// What the session bus at `address` says of org.a11y.Status.ScreenReaderEnabled on
// org.a11y.Bus: none when libdbus cannot be loaded, the bus or the service is not there, or no
// answer came within `limit` (the question is then left to finish on its own).
[[nodiscard]] std::optional<bool> AskAccessibilityBus(const std::string& address,
                                                      std::chrono::milliseconds limit);

// True when an orca process of this user runs.
[[nodiscard]] bool OrcaRuns();

// True when the desktop says its screen reader is on, or an Orca of this user runs.
[[nodiscard]] bool ScreenReaderRuns();

}  // namespace vellumar
