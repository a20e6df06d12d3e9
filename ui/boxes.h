// Frames, boxes, the status bar, buttons, windows, the main screen and the screen save.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/cp866.h"
#include "platform/platform.h"
#include "ui/screen_save.h"
#include "ui/ui_state.h"

namespace vellumar {

// The status-bar text of the main screen; the C of "Cправка" is the Latin letter.
inline constexpr Cp866String kMainMenuHint{
    u8" ~F1~ Cправка  ~F2~ Новый График  ~F3~ Очистить  ~F4~ Анализ  ~F5~ Демо        ~F10~ Выход"};

inline constexpr Rect kStatusBarRect = Rect::FromCorners(3, 460, 637, 479);

// The text window of help and analysis covers exactly the saved rectangle; its light grey panel
// holds fourteen lines of marked text, 16 pixels apart.
inline constexpr Rect kTextWindowRect = kScreenSaveRect;
inline constexpr Rect kTextPanelRect = Rect::FromCorners(80, 135, 560, 365);
inline constexpr std::int32_t kTextLineX = 95;
// The row of text line `line`, counted from 1.
constexpr std::int32_t TextLineRow(std::size_t line) {
  return 122 + 16 * static_cast<std::int32_t>(line);
}

void DrawFrame(Graphics& graphics, std::int32_t x1, std::int32_t y1, std::int32_t x2,
               std::int32_t y2, Colour colour);
void DrawRaisedBox(Graphics& graphics, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                   std::int32_t y2, Colour fill, Colour light, Colour dark);
void DrawSunkenBox(Graphics& graphics, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                   std::int32_t y2, Colour fill, Colour light, Colour dark);
// Tells the host of a window just drawn (its title and lines; buttons last), then of its
// status line; an error box is told as an alert.
void AnnounceWindow(Platform& platform, AnnouncementKind kind, std::string_view title,
                    const std::vector<std::string_view>& lines, std::string_view status);
void ShowStatus(Platform& platform, const UiState& state, std::string_view marked_text);
void DrawButton(Platform& platform, const UiState& state, std::int32_t x, std::int32_t y,
                std::string_view caption);
void DrawWindow(Platform& platform, const UiState& state, std::int32_t x1, std::int32_t y1,
                std::int32_t x2, std::int32_t y2, std::string_view title, std::string_view status);
void DrawMainScreen(Platform& platform, const UiState& state);
// Takes a heap block for the rectangle (failure 203 when refused); a capture still in the slot
// is released first.
void SaveScreenRect(Platform& platform, UiState& state);
void RestoreScreenRect(Platform& platform, UiState& state);

}  // namespace vellumar
