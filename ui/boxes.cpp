// Frames, boxes, the status bar, buttons, windows, the main screen and the screen save.
#include "ui/boxes.h"

#include "platform/graphics.h"
#include "ui/bitmap_font.h"
#include "ui/screen_save.h"
#include "ui/tap_areas.h"

namespace vellumar {

namespace {

constexpr int kSolidFill = 1;

constexpr std::int32_t kButtonWidth = 80;
constexpr std::int32_t kButtonHeight = 30;
constexpr std::int32_t kButtonCaptionDown = 8;
constexpr Colour kButtonFace = kBlue;
constexpr Colour kButtonLight = kLightGrey;
constexpr Colour kButtonDark = kBlack;
constexpr Colour kButtonOutline = kBlack;
constexpr Colour kButtonCaption = kWhite;

constexpr Colour kWindowBody = kLightGrey;
constexpr Colour kWindowLight = kWhite;
constexpr Colour kWindowDark = kDarkGrey;
constexpr Colour kWindowOutline = kBlack;
constexpr Colour kTitleBar = kBlue;
constexpr Colour kTitleText = kWhite;
// The outline takes the window's first pixel and the raised edge the second, so the title bar
// starts at the third and covers neither.
constexpr std::int32_t kTitleBarInset = 2;
constexpr std::int32_t kTitleBarBottom = 21;  // below the window's top edge
constexpr std::int32_t kTitleTextDown = 4;

constexpr Colour kStatusBarColour = kLightGrey;
constexpr Point kStatusTextAt{4, 462};

constexpr Colour kBorderColour = kLightGrey;
constexpr std::int32_t kBorderLeft = 3;
constexpr std::int32_t kBorderTop = 3;
constexpr std::int32_t kBorderRight = 637;
constexpr std::int32_t kBorderBottom = 470;

constexpr std::int32_t kGlyphWidth = 8;

// Counts bytes, as each byte is drawn as one glyph. The result is signed so that centring a text
// wider than its box gives a negative offset instead of wrapping round.
std::int32_t TextLength(std::string_view text) {
  return static_cast<std::int32_t>(text.size());
}

}  // namespace

// Both corners belong to the frame and the inside is left as it was. The colour stays set in
// `graphics` afterwards.
void DrawFrame(Graphics& graphics, std::int32_t x1, std::int32_t y1, std::int32_t x2,
               std::int32_t y2, Colour colour) {
  graphics.SetColor(colour);
  graphics.Line(x1, y1, x2, y1);
  graphics.Line(x2, y1, x2, y2);
  graphics.Line(x2, y2, x1, y2);
  graphics.Line(x1, y2, x1, y1);
}

void DrawRaisedBox(Graphics& graphics, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                   std::int32_t y2, Colour fill, Colour light, Colour dark) {
  graphics.SetFillStyle(kSolidFill, fill);
  // The fill stops one pixel short of each edge, which the lines then cover: a box from 0,0 to
  // 80,30 is filled from 1,1 to 79,29.
  graphics.Bar(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  graphics.SetColor(light);
  graphics.Line(x1, y1, x2, y1);
  graphics.Line(x1, y1, x1, y2);
  // The right and bottom edges come last, so they own the three corners they share.
  graphics.SetColor(dark);
  graphics.Line(x2, y1, x2, y2);
  graphics.Line(x2, y2, x1, y2);
}

void DrawSunkenBox(Graphics& graphics, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                   std::int32_t y2, Colour fill, Colour light, Colour dark) {
  // Swapping the two edge colours puts the dark one at the top and left. The three shared corners
  // then take the light colour.
  DrawRaisedBox(graphics, x1, y1, x2, y2, fill, dark, light);
}

namespace {

// Draws the bar and sets its tap areas but announces nothing, so DrawWindow can use it and leave
// the telling to AnnounceWindow. ShowStatus adds the announcement itself.
void DrawStatusBar(Platform& platform, const UiState& state, std::string_view marked_text) {
  Graphics& graphics = platform.graphics();
  graphics.SetFillPattern(state.startup_fill_pattern, kStatusBarColour);
  // Glyphs ink only their set bits, so the bar has to be filled first or the previous text would
  // show through.
  graphics.Bar(kStatusBarRect.left, kStatusBarRect.top, kStatusBarRect.right,
               kStatusBarRect.bottom);
  DrawMarkedText(platform.screen(), kStatusTextAt.x, kStatusTextAt.y, marked_text, state.font);
  // The tap areas come from the same marked text that was just drawn, so they change together with
  // the hint on screen.
  platform.SetTapAreas(TapLayer::kStatusLine, StatusLineTapAreas(marked_text));
}

}  // namespace

// Goes with DrawWindow, which draws the same status text silently. The window is announced before
// its status line.
void AnnounceWindow(Platform& platform, AnnouncementKind kind, std::string_view title,
                    const std::vector<std::string_view>& lines, std::string_view status) {
  platform.Announce(kind, title, lines);
  platform.Announce(AnnouncementKind::kStatus, status);
}

void ShowStatus(Platform& platform, const UiState& state, std::string_view marked_text) {
  DrawStatusBar(platform, state, marked_text);
  platform.Announce(AnnouncementKind::kStatus, marked_text);
}

void DrawButton(Platform& platform, const UiState& state, std::int32_t x, std::int32_t y,
                std::string_view caption) {
  Graphics& graphics = platform.graphics();
  DrawRaisedBox(graphics, x, y, x + kButtonWidth, y + kButtonHeight, kButtonFace, kButtonLight,
                kButtonDark);
  // The outline lies outside the given position: with it the button covers x - 1 to x + 81 and y -
  // 1 to y + 31, so neighbours need room for that extra pixel.
  DrawFrame(graphics, x - 1, y - 1, x + kButtonWidth + 1, y + kButtonHeight + 1, kButtonOutline);
  // "OK" is 16 pixels wide and starts at x + 32. More than ten characters do not fit: eleven would
  // start at x - 4.
  const std::int32_t caption_x = x + (kButtonWidth - kGlyphWidth * TextLength(caption)) / 2;
  DrawText(platform.screen(), caption_x, y + kButtonCaptionDown, caption, kButtonCaption,
           state.font);
}

// Here x1, y1, x2 and y2 are the outline itself, unlike in DrawButton, and the raised box lies one
// pixel inside. The body is drawn first, since its fill would cover the title bar.
void DrawWindow(Platform& platform, const UiState& state, std::int32_t x1, std::int32_t y1,
                std::int32_t x2, std::int32_t y2, std::string_view title, std::string_view status) {
  Graphics& graphics = platform.graphics();
  DrawRaisedBox(graphics, x1 + 1, y1 + 1, x2 - 1, y2 - 1, kWindowBody, kWindowLight, kWindowDark);
  DrawFrame(graphics, x1, y1, x2, y2, kWindowOutline);
  graphics.SetFillPattern(state.startup_fill_pattern, kTitleBar);
  graphics.Bar(x1 + kTitleBarInset, y1 + kTitleBarInset, x2 - kTitleBarInset, y1 + kTitleBarBottom);
  // Half a glyph per character is taken off the middle: in a window from 100 to 500, a title of
  // ten characters starts at 260 and ends at 340.
  const std::int32_t title_x = (x1 + x2) / 2 - (kGlyphWidth / 2) * TextLength(title);
  DrawText(platform.screen(), title_x, y1 + kTitleTextDown, title, kTitleText, state.font);
  // The window is told of with its lines, once they are drawn.
  DrawStatusBar(platform, state, status);
}

void DrawMainScreen(Platform& platform, const UiState& state) {
  Graphics& graphics = platform.graphics();
  graphics.SetFillStyle(kSolidFill, kBlack);
  graphics.Bar(kScreenRect.left, kScreenRect.top, kScreenRect.right, kScreenRect.bottom);
  // No bottom line: the status bar closes the border.
  graphics.SetColor(kBorderColour);
  graphics.Line(kBorderLeft, kBorderTop, kBorderRight, kBorderTop);
  graphics.Line(kBorderLeft, kBorderTop, kBorderLeft, kBorderBottom);
  graphics.Line(kBorderRight, kBorderTop, kBorderRight, kBorderBottom);
  // ShowStatus rather than DrawStatusBar, so the hint is announced as well as drawn.
  ShowStatus(platform, state, kMainMenuHint);
}

// There is one slot, so a second save before RestoreScreenRect replaces the first capture; saves
// do not nest.
void SaveScreenRect(Platform& platform, UiState& state) {
  ScreenSave& slot = state.screen_save;
  // Changed from the DOS version: a capture still in the slot (only on the failure path) is
  // released here; the DOS version lost it and never returned its memory.
  slot.image.Release();
  slot.size = 0;
  // The block is measured from the same rectangle that GetImage copies below; the two must change
  // together or the capture would not fit its block.
  const std::size_t size = Graphics::ImageSize(kScreenSaveRect.left, kScreenSaveRect.top,
                                               kScreenSaveRect.right, kScreenSaveRect.bottom);
  slot.image = platform.heap().Allocate(size);
  slot.size = size;
  platform.graphics().GetImage(kScreenSaveRect.left, kScreenSaveRect.top, kScreenSaveRect.right,
                               kScreenSaveRect.bottom, slot.image);
}

// Restoring also empties the slot, so a second call without a new save draws nothing.
void RestoreScreenRect(Platform& platform, UiState& state) {
  ScreenSave& slot = state.screen_save;
  // Changed from the DOS version: with no capture in the slot there is nothing to put back,
  // where the DOS version would have copied from a stale pointer.
  if (!slot.image.empty()) {
    // The corner must be the one SaveScreenRect captured from, or the picture would come back
    // shifted.
    platform.graphics().PutImage(kScreenSaveRect.left, kScreenSaveRect.top, slot.image);
  }
  slot.image.Release();
  slot.size = 0;
}

}  // namespace vellumar
