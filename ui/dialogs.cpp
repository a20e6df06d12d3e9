// The four modal dialogs: message, about box, confirmation and one-line input.
#include "ui/dialogs.h"

#include "input/key_table.h"
#include "input/keyboard.h"
#include "input/russian_layout.h"
#include "ui/bitmap_font.h"
#include "ui/boxes.h"
#include "ui/dialog_texts.h"
#include "ui/tap_areas.h"

namespace vellumar {

namespace {

constexpr Rect kDialogRect = Rect::FromCorners(150, 150, 490, 300);
constexpr Rect kInputRect = Rect::FromCorners(200, 210, 440, 270);
constexpr Rect kInputFieldRect = Rect::FromCorners(205, 240, 435, 260);

constexpr std::int32_t kDialogCentreX = 320;
constexpr std::int32_t kDialogTextY = 200;
constexpr std::int32_t kHalfGlyphWidth = 4;
constexpr Point kOkButtonAt{280, 240};
constexpr Point kYesButtonAt{220, 240};
constexpr Point kNoButtonAt{340, 240};
// The selection mark is the button's own outline, one pixel outside its box.
constexpr Rect kYesOutline = Rect::FromCorners(219, 239, 301, 271);
constexpr Rect kNoOutline = Rect::FromCorners(339, 239, 421, 271);
constexpr Rect kOkOutline = Rect::FromCorners(279, 239, 361, 271);
constexpr Colour kSelectedOutline = kWhite;
constexpr Colour kPlainOutline = kBlack;

// A tap on a button types what selects it and then Enter, so it gives what the keys give.
std::vector<TapArea> OkButtonTaps() {
  return {TapArea{kOkOutline, {kKeyEnter}}};
}
std::vector<TapArea> YesNoButtonTaps() {
  return {TapArea{kYesOutline, {kKeyLeft, kKeyEnter}}, TapArea{kNoOutline, {kKeyRight, kKeyEnter}}};
}

constexpr Point kEditionShadowAt{261, 210};
constexpr Point kEditionAt{260, 209};

constexpr std::int32_t kEchoX = 209;
constexpr std::int32_t kEchoY = 243;
constexpr std::int32_t kEchoStep = 8;
constexpr std::int32_t kEchoLimit = 217;  // offsets from here on are taken but not shown

std::int32_t CentredTextX(std::string_view text) {
  return kDialogCentreX - kHalfGlyphWidth * static_cast<std::int32_t>(text.size());
}

void DrawDialogWindow(Platform& platform, UiState& state, const Rect& area, std::string_view title,
                      std::string_view status) {
  DrawWindow(platform, state, area.left, area.top, area.right, area.bottom, title, status);
}

void DrawOutline(Graphics& graphics, const Rect& outline, Colour colour) {
  DrawFrame(graphics, outline.left, outline.top, outline.right, outline.bottom, colour);
}

bool ClosesNotice(KeyCode key) {
  return key == kKeySpace || key == kKeyEsc || key == kKeyEnter;
}

void WaitForNoticeClose(Platform& platform, UiState& state) {
  do {
    WaitKey(platform, state.last_key);
  } while (!ClosesNotice(state.last_key));
}

void AnnounceSelection(Platform& platform, std::string_view caption) {
  Text note = kSelectedNote.text();
  note += caption;
  platform.Announce(AnnouncementKind::kEcho, note);
}

void CloseDialog(Platform& platform, UiState& state, std::string_view title) {
  RestoreScreenRect(platform, state);
  platform.Announce(AnnouncementKind::kClosed, title);
  ShowStatus(platform, state, kMainMenuHint);
}

}  // namespace

void ShowMessage(Platform& platform, UiState& state, std::string_view title,
                 std::string_view text) {
  SaveScreenRect(platform, state);
  DrawDialogWindow(platform, state, kDialogRect, title, kContinueStatus);
  DrawText(platform.screen(), CentredTextX(text), kDialogTextY, text, kBlack, state.font);
  DrawButton(platform, state, kOkButtonAt.x, kOkButtonAt.y, kOkCaption);
  AnnounceWindow(platform, AnnouncementKind::kAlert, title, {text, kOkCaption}, kContinueStatus);
  {
    const WindowTapAreas taps(platform, OkButtonTaps());
    WaitForNoticeClose(platform, state);
  }
  CloseDialog(platform, state, title);
}

void ShowAbout(Platform& platform, UiState& state) {
  SaveScreenRect(platform, state);
  DrawDialogWindow(platform, state, kDialogRect, kAboutTitle, kContinueStatus);
  // Kept as the DOS version did it: the box shows no line above the edition line.
  DrawText(platform.screen(), kEditionShadowAt.x, kEditionShadowAt.y, kAboutEdition, kWhite,
           state.font);
  DrawText(platform.screen(), kEditionAt.x, kEditionAt.y, kAboutEdition, kBlack, state.font);
  DrawButton(platform, state, kOkButtonAt.x, kOkButtonAt.y, kOkCaption);
  AnnounceWindow(platform, AnnouncementKind::kWindow, kAboutTitle, {kAboutEdition, kOkCaption},
                 kContinueStatus);
  {
    const WindowTapAreas taps(platform, OkButtonTaps());
    WaitForNoticeClose(platform, state);
  }
  CloseDialog(platform, state, kAboutTitle);
}

bool Confirm(Platform& platform, UiState& state, std::string_view question) {
  SaveScreenRect(platform, state);
  DrawDialogWindow(platform, state, kDialogRect, kConfirmTitle, kConfirmStatus);
  DrawText(platform.screen(), CentredTextX(question), kDialogTextY, question, kBlack, state.font);
  DrawButton(platform, state, kYesButtonAt.x, kYesButtonAt.y, kYesCaption);
  DrawButton(platform, state, kNoButtonAt.x, kNoButtonAt.y, kNoCaption);
  Graphics& graphics = platform.graphics();
  bool yes_selected = true;
  DrawOutline(graphics, kYesOutline, kSelectedOutline);
  AnnounceWindow(platform, AnnouncementKind::kWindow, kConfirmTitle,
                 {question, kYesCaption, kNoCaption}, kConfirmStatus);
  AnnounceSelection(platform, kYesCaption);
  bool answer = false;
  const WindowTapAreas taps(platform, YesNoButtonTaps());
  for (;;) {
    WaitKey(platform, state.last_key);
    const KeyCode key = state.last_key;
    if (key == kKeyRight) {
      if (yes_selected) {
        DrawOutline(graphics, kYesOutline, kPlainOutline);
        DrawOutline(graphics, kNoOutline, kSelectedOutline);
        yes_selected = false;
        AnnounceSelection(platform, kNoCaption);
      }
    } else if (key == kKeyLeft) {
      if (!yes_selected) {
        DrawOutline(graphics, kYesOutline, kSelectedOutline);
        DrawOutline(graphics, kNoOutline, kPlainOutline);
        yes_selected = true;
        AnnounceSelection(platform, kYesCaption);
      }
    } else if (key == kKeyEnter || key == kKeySpace) {
      answer = yes_selected;
      break;
    } else if (key == kKeyEsc) {
      answer = false;
      break;
    }
  }
  // The buttons go before the window does; the guard only covers a way out by a throw.
  platform.SetTapAreas(TapLayer::kWindow, {});
  CloseDialog(platform, state, kConfirmTitle);
  return answer;
}

Text InputLine(Platform& platform, UiState& state, std::string_view title, InputLetters letters) {
  SaveScreenRect(platform, state);
  Text text;
  std::int32_t echo_offset = 0;
  bool start_again = true;
  bool first_drawing = true;
  bool limit_told = false;
  for (;;) {
    if (start_again) {
      // Backspace and Esc come back here: the window and an empty field are drawn anew.
      text.clear();
      DrawDialogWindow(platform, state, kInputRect, title, kInputStatus);
      DrawSunkenBox(platform.graphics(), kInputFieldRect.left, kInputFieldRect.top,
                    kInputFieldRect.right, kInputFieldRect.bottom, kLightGrey, kWhite, kDarkGrey);
      echo_offset = 0;
      limit_told = false;
      state.last_key = kNoKey;
      start_again = false;
      if (first_drawing) {
        AnnounceWindow(platform, AnnouncementKind::kWindow, title, {}, kInputStatus);
        first_drawing = false;
      } else {
        platform.Announce(AnnouncementKind::kEcho, kFieldClearedNote);
      }
    }
    WaitKey(platform, state.last_key);
    const KeyCode key = state.last_key;
    if (key == kKeyEnter) break;
    if (key == kKeyBackspace || key == kKeyEsc) {
      // Kept as the DOS version did it: neither key deletes one character; both start again.
      start_again = true;
      continue;
    }
    // Changed from the DOS version: a line that can only hold Latin letters reads a Cyrillic
    // one as the letter on its key, so that the Russian layout left on still types the text.
    const char byte = static_cast<char>(
        letters == InputLetters::kLatinKeys ? LatinOnSameKey(key.character()) : key.character());
    const std::string_view typed(&byte, 1);
    if (echo_offset >= kEchoLimit && !limit_told) {
      // Told once, with the first character that is taken without being shown.
      platform.Announce(AnnouncementKind::kEcho, typed, {kEchoLimitNote}, Platform::Marks::kPlain);
      limit_told = true;
    } else {
      platform.Announce(AnnouncementKind::kEcho, typed, {}, Platform::Marks::kPlain);
    }
    if (echo_offset < kEchoLimit) {
      DrawText(platform.screen(), kEchoX + echo_offset, kEchoY, typed, kBlack, state.font);
      // The offset stops growing once nothing more is shown, so it cannot overflow however
      // long the typing goes on.
      echo_offset += kEchoStep;
    }
    // Kept as the DOS version did it: bytes past the 255th are dropped without a sign.
    if (text.size() < kMaxTextLength) text += byte;
  }
  CloseDialog(platform, state, title);
  return text;
}

}  // namespace vellumar
