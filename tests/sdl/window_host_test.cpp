// The window host over SDL's dummy video driver: keys, time, frames, quitting and screenshots.
#include "hosts/sdl/window_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/program.h"
#include "hosts/headless/headless_host.h"
#include "platform/key_queue.h"
#include "platform/platform.h"
#include "shell/key_script.h"
#include "shell/screen_png.h"
#include "shell/translation.h"
#include "support/ui_test_support.h"

namespace vellumar {
namespace {

// One window host on the dummy video driver; the window counts the frames it showed.
class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    dir_ = std::filesystem::temp_directory_path() /
           ("vellumar-window-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    window_ = std::make_unique<SdlWindow>();
    speaker_ = std::make_unique<Speaker>();
    recorder_ = std::make_unique<KeyRecorder>(record_, 9);
    host_ = std::make_unique<WindowHost>(*window_, *speaker_, recorder_.get());
    host_->Attach(screen_, keys_);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override {
    host_.reset();
    speaker_.reset();
    window_.reset();
    SDL_Quit();
    std::filesystem::current_path(old_dir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  static void PushKey(SDL_Scancode scancode, Uint16 mod, SDL_Keycode sym, const char* text) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.state = SDL_PRESSED;
    down.key.keysym = SDL_Keysym{scancode, sym, mod, 0};
    Push(down);
    if (text != nullptr) {
      SDL_Event typed{};
      typed.type = SDL_TEXTINPUT;
      std::snprintf(typed.text.text, sizeof typed.text.text, "%s", text);
      Push(typed);
    }
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    Push(up);
  }
  std::vector<std::uint16_t> QueuedWords() {
    std::vector<std::uint16_t> words;
    while (!keys_.empty()) words.push_back(keys_.Pop().word);
    return words;
  }
  // The program draws and tells the host, as the platform does before its next host call.
  void Draw(int x, int y, Colour colour) {
    screen_.Plot(x, y, colour);
    host_->PictureReady();
  }
  [[nodiscard]] std::uint64_t Frames() const { return window_->frames_shown(); }

  std::filesystem::path dir_;
  std::filesystem::path old_dir_;
  std::ostringstream record_;
  Screen screen_;
  KeyQueue keys_;
  std::unique_ptr<SdlWindow> window_;
  std::unique_ptr<Speaker> speaker_;
  std::unique_ptr<KeyRecorder> recorder_;
  std::unique_ptr<WindowHost> host_;
};

// What the window shows: every pixel of the screen as a block of its palette colour, at the
// largest whole factor, centred on black; after a change only the changed rows are drawn, and
// the picture is still the screen's. The dummy driver keeps the window's pixels in memory.
TEST_F(WindowHostTest, WindowShowsTheScreenCrisplyScaledInThePalette) {
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x)
      screen_.Plot(x, y, static_cast<Colour>((x / 3 + y) % 16));
  }
  SDL_SetWindowSize(window_->handle(), 1400, 1000);
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    SDL_Surface* surface = SDL_GetWindowSurface(window_->handle());
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->w, 1400);
    ASSERT_EQ(surface->h, 1000);
    const Placement placed = window_->placement();
    ASSERT_EQ(placed.rect, (PixelRect{60, 20, 1280, 960}));
    std::size_t wrong = 0;
    for (int y = 0; y < surface->h; ++y) {
      for (int x = 0; x < surface->w; ++x) {
        const bool inside = x >= placed.rect.x && x < placed.rect.x + placed.rect.w &&
                            y >= placed.rect.y && y < placed.rect.y + placed.rect.h;
        const std::uint32_t expected =
            inside ? kStandardPalette[screen_.At((x - placed.rect.x) / 2, (y - placed.rect.y) / 2)]
                         .Argb()
                   : 0xFF000000u;
        Uint8 r = 0;
        Uint8 g = 0;
        Uint8 b = 0;
        const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
        SDL_GetRGB(reinterpret_cast<const std::uint32_t*>(row)[x], surface->format, &r, &g, &b);
        wrong += (0xFF000000u | r << 16 | g << 8 | b) != expected;
      }
    }
    EXPECT_EQ(wrong, 0u);
  };
  window_->Show(screen_, false);
  check("the first picture");
  screen_.FillRect(Rect{100, 200, 300, 201}, kSolidPattern, 14, 0);
  screen_.Plot(639, 479, 9);
  window_->Show(screen_, false);
  check("after a few rows changed");
}

// SDL replaces the window's pixels with new black ones on every change of its size, and the new
// ones often come at the same address. A window that passes through another size and back
// between two frames (a quick drag of its edge, full screen made by hand) still shows the whole
// picture after, not only the rows drawn since.
TEST_F(WindowHostTest, TheWholePictureIsDrawnAgainAfterTheWindowPassedThroughAnotherSize) {
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      screen_.Plot(x, y, static_cast<Colour>(1 + (x / 8 + y / 8) % 15));
    }
  }
  // Twice the screen's size: every window pixel is one screen pixel's colour.
  const int w = 2 * kScreenWidth;
  const int h = 2 * kScreenHeight;
  SDL_SetWindowSize(window_->handle(), w, h);
  // How many 8x8 blocks of the screen the window does not show in their palette colour, looked
  // at in each block's middle, where the picture has the block's colour at any scale.
  const auto wrong_blocks = [&] {
    SDL_Surface* surface = SDL_GetWindowSurface(window_->handle());
    if (surface == nullptr) return -1;
    const PixelRect& rect = window_->placement().rect;
    int wrong = 0;
    for (int y = 4; y < kScreenHeight; y += 8) {
      const int wy = rect.y + (2 * y + 1) * rect.h / (2 * kScreenHeight);
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          static_cast<const std::uint8_t*>(surface->pixels) + wy * surface->pitch);
      for (int x = 4; x < kScreenWidth; x += 8) {
        Uint8 r = 0;
        Uint8 g = 0;
        Uint8 b = 0;
        SDL_GetRGB(row[rect.x + (2 * x + 1) * rect.w / (2 * kScreenWidth)], surface->format, &r, &g,
                   &b);
        const std::uint32_t argb = 0xFF000000u | r << 16 | g << 8 | b;
        wrong += argb != kStandardPalette[screen_.At(x, y)].Argb();
      }
    }
    return wrong;
  };
  struct Case {
    const char* name;
    std::function<void()> between;
  };
  const Case cases[] = {
      {"a larger size and back",
       [&] {
         SDL_SetWindowSize(window_->handle(), w + 300, h + 200);
         SDL_SetWindowSize(window_->handle(), w, h);
       }},
      {"a smaller size and back",
       [&] {
         SDL_SetWindowSize(window_->handle(), w - 100, h - 40);
         SDL_SetWindowSize(window_->handle(), w, h);
       }},
      {"full screen and back",
       [&] {
         window_->ToggleFullscreen();
         window_->ToggleFullscreen();
       }},
  };
  host_->Poll();
  ASSERT_EQ(window_->placement().rect, (PixelRect{0, 0, w, h}));
  ASSERT_EQ(wrong_blocks(), 0);
  int block = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.between();
    // A band of rows changes, as the program's next drawing changes some.
    screen_.FillRect(Rect{0, 8 * block, kScreenWidth - 1, 8 * block + 7}, kSolidPattern, 14, 0);
    block += 13;
    host_->PictureReady();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a display frame is due
    host_->Poll();
    EXPECT_EQ(wrong_blocks(), 0);
  }
}

// A finger on the screen pixel or a key, given to the window as SDL events when the program
// waits for a key with nothing typed.
using Gesture = std::variant<Point, SDL_Scancode>;

// The window host that feeds the program one gesture at each wait, through SDL's own events,
// and keeps the screen the program waited on each time.
class GesturingHost : public WindowHost {
 public:
  GesturingHost(SdlWindow& window, Speaker& speaker, std::vector<Gesture> gestures)
      : WindowHost(window, speaker, nullptr), window_(window), gestures_(std::move(gestures)) {}
  void Attach(const Screen& screen, KeyQueue& keys) override {
    screen_ = &screen;
    keys_ = &keys;
    WindowHost::Attach(screen, keys);
  }
  void WaitForKey() override {
    if (keys_->empty()) {
      if (next_ == gestures_.size()) {
        // A gesture that pressed nothing leaves the program waiting: the window is closed.
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      } else {
        waited_on_.push_back(*screen_);
        // The picture is in the window before a finger looks for it there.
        WindowHost::Poll();
        Give(gestures_[next_++]);
      }
    }
    WindowHost::WaitForKey();
  }
  void RunEnded(Screen& screen) override { waited_on_.push_back(screen); }
  [[nodiscard]] const std::vector<Screen>& waited_on() const { return waited_on_; }

 private:
  void Give(const Gesture& gesture) {
    std::vector<SDL_Event> events;
    if (const auto* pixel = std::get_if<Point>(&gesture)) {
      int w = 0;
      int h = 0;
      SDL_GetWindowSize(window_.handle(), &w, &h);
      const PixelRect& rect = window_.placement().rect;
      SDL_Event finger{};
      finger.tfinger.x =
          (static_cast<float>(rect.x) +
           (static_cast<float>(pixel->x) + 0.5f) * static_cast<float>(rect.w) / kScreenWidth) /
          static_cast<float>(w);
      finger.tfinger.y =
          (static_cast<float>(rect.y) +
           (static_cast<float>(pixel->y) + 0.5f) * static_cast<float>(rect.h) / kScreenHeight) /
          static_cast<float>(h);
      finger.type = SDL_FINGERDOWN;
      events.push_back(finger);
      finger.type = SDL_FINGERUP;
      events.push_back(finger);
    } else {
      SDL_Event key{};
      key.key.keysym.scancode = std::get<SDL_Scancode>(gesture);
      key.key.keysym.sym = SDL_GetKeyFromScancode(key.key.keysym.scancode);
      key.type = SDL_KEYDOWN;
      key.key.state = SDL_PRESSED;
      events.push_back(key);
      key.type = SDL_KEYUP;
      key.key.state = SDL_RELEASED;
      events.push_back(key);
    }
    for (SDL_Event& event : events) SDL_PushEvent(&event);
  }

  SdlWindow& window_;
  std::vector<Gesture> gestures_;
  std::size_t next_ = 0;
  const Screen* screen_ = nullptr;
  KeyQueue* keys_ = nullptr;
  std::vector<Screen> waited_on_;
};

// Touch in the window, through SDL's finger events as a touch screen gives them: a finger on
// every labelled thing of every screen that has one (the status lines' key names of the about
// box, the main screen and help; OK of the about box and the message; Да and Нет) gives, screen
// by screen, what its keys give, at the window's sharp size as at a whole multiple.
TEST_F(WindowHostTest, FingersOnWhatIsDrawnGiveTheScreensOfTheKeys) {
  for (const char* file : {"vgarus.fnt", "readme.txt"}) {
    std::filesystem::copy_file(std::filesystem::path(VELLUMAR_SOURCE_DIR) / "assets" / file,
                               dir_ / file);
  }
  struct Step {
    Point finger;
    std::vector<SDL_Scancode> keys;
  };
  const Step tour[] = {
      {{100, 470}, {SDL_SCANCODE_RETURN}},                      // the about box's line: Enter
      {{280, 470}, {SDL_SCANCODE_F3}},                          // F3 Очистить
      {{50, 470}, {SDL_SCANCODE_F1}},                           // F1 Справка
      {{260, 470}, {SDL_SCANCODE_ESCAPE}},                      // help's Esc
      {{370, 470}, {SDL_SCANCODE_F4}},                          // F4 with no function yet
      {{320, 255}, {SDL_SCANCODE_RETURN}},                      // the message's OK
      {{380, 255}, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN}},  // Нет
      {{370, 470}, {SDL_SCANCODE_F4}},                          //
      {{320, 255}, {SDL_SCANCODE_RETURN}},                      //
      {{260, 255}, {SDL_SCANCODE_RETURN}},                      // Да: the new function's line
  };
  std::vector<Gesture> fingers;
  std::vector<Gesture> keys;
  for (const Step& step : tour) {
    fingers.emplace_back(step.finger);
    keys.insert(keys.end(), step.keys.begin(), step.keys.end());
  }
  fingers.emplace_back(SDL_SCANCODE_F10);
  keys.emplace_back(SDL_SCANCODE_F10);
  // A whole multiple of the screen, and a size where the picture is drawn sharp, off-centre.
  for (const PixelSize size : {PixelSize{1280, 960}, PixelSize{1100, 700}}) {
    SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
    SDL_SetWindowSize(window_->handle(), size.w, size.h);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const auto run = [&](std::vector<Gesture> gestures) {
      GesturingHost host(*window_, *speaker_, std::move(gestures));
      PlatformOptions options;
      options.seed = 7;
      (void)RunVellumar(host, options);
      return host.waited_on();
    };
    const std::vector<Screen> by_finger = run(fingers);
    const std::vector<Screen> by_key = run(keys);
    // Keys come one a wait, so Нет's two keys are two waits; the finger gives both at once.
    std::vector<Screen> by_key_at_steps;
    std::size_t at = 0;
    for (const Step& step : tour) {
      by_key_at_steps.push_back(by_key.at(at));
      at += step.keys.size();
    }
    by_key_at_steps.push_back(by_key.at(at));      // before F10
    by_key_at_steps.push_back(by_key.at(at + 1));  // the last screen
    ASSERT_EQ(by_finger.size(), by_key_at_steps.size());
    for (std::size_t i = 0; i < by_finger.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "after " << i << " steps");
      const auto differs = test_support::FirstDifference(by_finger[i], by_key_at_steps[i]);
      EXPECT_FALSE(differs) << "first difference at " << differs->x << "," << differs->y;
    }
    // The tour went somewhere: the screens it waited on are not all the same.
    EXPECT_TRUE(test_support::FirstDifference(by_finger.front(), by_finger[by_finger.size() - 2]));
  }
}

TEST_F(WindowHostTest, KeysReachTheQueueInTypingOrderAndF11F12AltEnterNeverDo) {
  PushKey(SDL_SCANCODE_F2, KMOD_NONE, SDLK_F2, nullptr);
  PushKey(SDL_SCANCODE_S, KMOD_NONE, SDLK_s, "s");
  PushKey(SDL_SCANCODE_F12, KMOD_NONE, SDLK_F12, nullptr);
  PushKey(SDL_SCANCODE_F11, KMOD_NONE, SDLK_F11, nullptr);
  PushKey(SDL_SCANCODE_F11, KMOD_NONE, SDLK_F11, nullptr);
  PushKey(SDL_SCANCODE_RETURN, KMOD_LALT, SDLK_RETURN, nullptr);
  PushKey(SDL_SCANCODE_KP_ENTER, KMOD_RALT, SDLK_KP_ENTER, nullptr);
  PushKey(SDL_SCANCODE_RETURN, KMOD_NONE, SDLK_RETURN, nullptr);
  PushKey(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, SDLK_LSHIFT, nullptr);
  PushKey(SDL_SCANCODE_Q, KMOD_LCTRL, SDLK_q, nullptr);
  host_->Poll();
  EXPECT_EQ(QueuedWords(), (std::vector<std::uint16_t>{0x3C00, 0x1F73, 0x1C0D, 0x1011}));
}

// Clicks and fingers on the picture press the keys of the area under them, once, when they go
// down and up on the same area; the mouse events SDL makes from a finger are not taken twice.
TEST_F(WindowHostTest, ClicksAndFingersOnADrawnAreaPressItsKeys) {
  const std::vector<TapArea> areas = {
      TapArea{Rect::FromCorners(10, 10, 29, 29), {KeyCode(0x3B00)}},
      TapArea{Rect::FromCorners(300, 400, 339, 429), {KeyCode(0x4B00), KeyCode(0x1C0D)}},
  };
  host_->TapAreasChanged(areas);
  host_->Poll();  // the first picture places the screen in the window
  const Placement placement = window_->placement();
  ASSERT_GT(placement.rect.w, 0);
  int window_w = 0;
  int window_h = 0;
  SDL_GetWindowSize(window_->handle(), &window_w, &window_h);
  const auto at = [&](int px, int py) {
    return std::pair{placement.rect.x + (2 * px + 1) * placement.rect.w / (2 * kScreenWidth),
                     placement.rect.y + (2 * py + 1) * placement.rect.h / (2 * kScreenHeight)};
  };
  const auto button = [&](Uint32 type, Uint8 which_button, std::pair<int, int> where,
                          Uint32 which = 0) {
    SDL_Event event{};
    event.type = type;
    event.button.button = which_button;
    event.button.which = which;
    event.button.x = where.first;
    event.button.y = where.second;
    Push(event);
  };
  const auto finger = [&](Uint32 type, std::pair<int, int> where) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.x = (static_cast<float>(where.first) + 0.5f) / static_cast<float>(window_w);
    event.tfinger.y = (static_cast<float>(where.second) + 0.5f) / static_cast<float>(window_h);
    Push(event);
  };
  struct Case {
    const char* name;
    std::function<void()> gesture;
    std::vector<std::uint16_t> words;
  };
  const Case cases[] = {
      {"a click",
       [&] {
         button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, at(15, 15));
         button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, at(20, 25));
       },
       {0x3B00}},
      {"a button's keys in order",
       [&] {
         button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, at(320, 410));
         button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, at(320, 410));
       },
       {0x4B00, 0x1C0D}},
      {"down on one area, up on another",
       [&] {
         button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, at(320, 410));
         button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, at(15, 15));
       },
       {}},
      {"the right button",
       [&] {
         button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, at(15, 15));
         button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, at(15, 15));
       },
       {}},
      {"outside every area",
       [&] {
         button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, at(200, 200));
         button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, at(200, 200));
       },
       {}},
      {"a finger, with the mouse events made from it",
       [&] {
         finger(SDL_FINGERDOWN, at(15, 15));
         button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, at(15, 15), SDL_TOUCH_MOUSEID);
         finger(SDL_FINGERUP, at(15, 15));
         button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, at(15, 15), SDL_TOUCH_MOUSEID);
       },
       {0x3B00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.gesture();
    host_->Poll();
    EXPECT_EQ(QueuedWords(), c.words);
  }
  // Once the areas are gone, a click there presses nothing.
  host_->TapAreasChanged({});
  button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, at(15, 15));
  button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, at(15, 15));
  host_->Poll();
  EXPECT_EQ(QueuedWords(), std::vector<std::uint16_t>{});
}

TEST_F(WindowHostTest, F12SavesTheScreenUnderTheNextFreeName) {
  screen_.Plot(10, 20, 14);
  PushKey(SDL_SCANCODE_F12, KMOD_NONE, SDLK_F12, nullptr);
  host_->Poll();
  screen_.Plot(11, 20, 9);
  PushKey(SDL_SCANCODE_F12, KMOD_NONE, SDLK_F12, nullptr);
  host_->Poll();
  ASSERT_TRUE(WriteScreenPng(screen_, "expected.png"));
  const auto read = [](const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_TRUE(std::filesystem::exists("vellumar-000.png"));
  EXPECT_NE(read("vellumar-000.png"), read("expected.png"));  // taken before the second pixel
  EXPECT_EQ(read("vellumar-001.png"), read("expected.png"));
  EXPECT_FALSE(std::filesystem::exists("vellumar-002.png"));
}

// The title tells for a few seconds what became of a screenshot; the picture stays the screen's.
TEST_F(WindowHostTest, F12TellsInTheTitleWhetherTheScreenshotWasSavedThenTheTitleReturns) {
  const auto title = [&] { return std::string(SDL_GetWindowTitle(window_->handle())); };
  // The whole path is told: from the menu the current folder is nowhere to be seen.
  const auto saved_as = [&](const char* name) {
    return "Vellumar - screenshot saved as \"" + (dir_ / name).lexically_normal().string() + "\"";
  };
  ASSERT_EQ(title(), "Vellumar");
  PushKey(SDL_SCANCODE_F12, KMOD_NONE, SDLK_F12, nullptr);
  host_->Poll();
  EXPECT_EQ(title(), saved_as("vellumar-000.png"));
  // A directory that cannot be written, whoever runs the test: one removed while current.
  std::filesystem::create_directory("gone");
  std::filesystem::current_path("gone");
  std::filesystem::remove(dir_ / "gone");
  PushKey(SDL_SCANCODE_F12, KMOD_NONE, SDLK_F12, nullptr);
  host_->Poll();
  // With the system's reason after the name.
  EXPECT_THAT(title(),
              testing::StartsWith("Vellumar - cannot write the screenshot \"vellumar-000.png\": "));
  EXPECT_GT(title().size(),
            std::string("Vellumar - cannot write the screenshot \"vellumar-000.png\": ").size());
  // The program goes on, and the next screenshot where it can be written is saved.
  std::filesystem::current_path(dir_);
  PushKey(SDL_SCANCODE_F12, KMOD_NONE, SDLK_F12, nullptr);
  host_->Poll();
  EXPECT_EQ(title(), saved_as("vellumar-001.png"));
  EXPECT_TRUE(std::filesystem::is_regular_file("vellumar-001.png"));
  host_->SleepUntil(host_->NowMs() + 2900);
  EXPECT_NE(title(), "Vellumar");
  host_->SleepUntil(host_->NowMs() + 200);
  host_->Poll();
  EXPECT_EQ(title(), "Vellumar");
}

// The screenshot folder of the settings takes F12's pictures, and a Russian user reads the
// title in Russian.
TEST_F(WindowHostTest, F12SavesIntoTheScreenshotFolderAndSpeaksTheUsersLanguage) {
  const auto title = [&] { return std::string(SDL_GetWindowTitle(window_->handle())); };
  std::filesystem::create_directory("shots");
  host_->SetScreenshotFolder(dir_ / "shots");
  const char* old = std::getenv("LANGUAGE");
  const std::string old_language = old ? old : "";
  ::setenv("LANGUAGE", "ru", 1);
  StartTranslation();
  PushKey(SDL_SCANCODE_F12, KMOD_NONE, SDLK_F12, nullptr);
  host_->Poll();
  const std::string russian = title();
  // The English texts come back for the other tests of this process (a new locale empties
  // gettext's cache).
  ::setenv("LANGUAGE", "en", 1);
  std::setlocale(LC_MESSAGES, "C");
  PushKey(SDL_SCANCODE_F12, KMOD_NONE, SDLK_F12, nullptr);
  host_->Poll();
  const std::string english = title();
  if (old) {
    ::setenv("LANGUAGE", old_language.c_str(), 1);
  } else {
    ::unsetenv("LANGUAGE");
  }
  const std::string path = (dir_ / "shots" / "vellumar-000.png").string();
  EXPECT_EQ(russian, "Vellumar - снимок экрана сохранён: \"" + path + "\"");
  EXPECT_EQ(english, "Vellumar - screenshot saved as \"" +
                         (dir_ / "shots" / "vellumar-001.png").string() + "\"");
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  EXPECT_FALSE(std::filesystem::exists("vellumar-000.png"));
}

TEST_F(WindowHostTest, ClosingTheWindowStopsTheRunAsQuitProgramDoes) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  try {
    host_->WaitForKey();
    FAIL() << "WaitForKey returned";
  } catch (const HostStop& stop) {
    EXPECT_EQ(stop.kind, HostStop::Kind::kQuitProgram);
  }
  EXPECT_NE(record_.str().find("# ended by a quit request"), std::string::npos);
}

TEST_F(WindowHostTest, WaitForKeyShowsTheScreenThenBlocksUntilAKeyArrives) {
  Draw(1, 1, 15);
  std::thread typist([] {
    SDL_Delay(100);
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym = SDL_Keysym{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, 0};
    SDL_PushEvent(&down);
  });
  const std::uint64_t before = host_->NowMs();
  host_->WaitForKey();
  typist.join();
  EXPECT_GE(host_->NowMs() - before, 90u);
  EXPECT_EQ(QueuedWords(), (std::vector<std::uint16_t>{0x1C0D}));
  EXPECT_EQ(Frames(), 1u);
}

// The window shows a new picture when the program says it drew one; it never compares screens
// to find out.
TEST_F(WindowHostTest, APictureIsShownWhenTheProgramTellsOfIt) {
  host_->Poll();
  ASSERT_EQ(Frames(), 1u);  // the first picture, whatever it is
  host_->SleepUntil(host_->NowMs() + 40);
  host_->Poll();
  EXPECT_EQ(Frames(), 1u) << "an unchanged screen was shown again";
  Draw(5, 5, 14);
  host_->SleepUntil(host_->NowMs() + 40);
  EXPECT_EQ(Frames(), 2u) << "the new picture was not shown";
  host_->Poll();
  EXPECT_EQ(Frames(), 2u);
}

TEST_F(WindowHostTest, SleepUntilReachesItsDeadlineOnTheRealClockAndQueuesKeys) {
  PushKey(SDL_SCANCODE_A, KMOD_NONE, SDLK_a, "a");
  const std::uint64_t deadline = host_->NowMs() + 40;
  host_->SleepUntil(deadline);
  EXPECT_GE(host_->NowMs(), deadline);
  EXPECT_EQ(QueuedWords(), (std::vector<std::uint16_t>{0x1E61}));
}

// An animation changes the screen far more often than the display shows frames: a sleep
// presents the latest picture when a frame is due, never more often than once per frame.
TEST_F(WindowHostTest, ChangesArePresentedAtMostOncePerDisplayFrame) {
  host_->Poll();
  ASSERT_EQ(Frames(), 1u);
  const std::uint64_t refresh = static_cast<std::uint64_t>(window_->refresh_hz());
  const std::uint64_t start = host_->NowMs();
  for (int i = 0; i < 200; ++i) {
    Draw(i, 100, 12);
    host_->SleepUntil(host_->NowMs() + 2);
  }
  const std::uint64_t elapsed = host_->NowMs() - start;
  const std::uint64_t presents = Frames() - 1;
  EXPECT_GE(presents, 2u);
  EXPECT_LE(presents, elapsed * refresh / 1000 + 2);
  // The frame still owed is shown within the next frame's time; after it, an unchanged screen
  // is not presented again.
  host_->SleepUntil(host_->NowMs() + 50);
  const std::uint64_t settled = Frames();
  host_->Poll();
  host_->SleepUntil(host_->NowMs() + 50);
  host_->Poll();
  EXPECT_EQ(Frames(), settled);
}

// A program that draws and waits for a key again and again, faster than the display shows
// frames, gets at most one frame per display frame; its last picture is still shown while it
// waits.
TEST_F(WindowHostTest, WaitingForKeysAgainAndAgainPresentsAtMostOncePerDisplayFrame) {
  const std::uint64_t frame_us = 1'000'000 / static_cast<std::uint64_t>(window_->refresh_hz());
  constexpr int kRounds = 12;
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t before_last = 0;
  for (int round = 0; round <= kRounds; ++round) {
    Draw(round, 5, 10);
    // The last key comes late: by then the last picture must be on the window.
    const Uint32 delay_ms = round < kRounds ? 2 : 100;
    if (round == kRounds) before_last = Frames();
    std::thread typist([delay_ms] {
      SDL_Delay(delay_ms);
      SDL_Event down{};
      down.type = SDL_KEYDOWN;
      down.key.keysym = SDL_Keysym{SDL_SCANCODE_F3, SDLK_F3, KMOD_NONE, 0};
      SDL_PushEvent(&down);
    });
    host_->WaitForKey();
    typist.join();
    EXPECT_EQ(QueuedWords(), (std::vector<std::uint16_t>{0x3D00}));
  }
  const auto elapsed_us =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
  EXPECT_GE(Frames(), 2u);
  EXPECT_LE(Frames(), elapsed_us / frame_us + 1);
  EXPECT_GT(Frames(), before_last) << "the last picture was not shown while the host waited";
  // The last picture was shown: nothing is owed.
  const std::uint64_t shown = Frames();
  host_->Poll();
  EXPECT_EQ(Frames(), shown);
}

TEST_F(WindowHostTest, RecordsEachKeyWithItsWaitAfterTheKeyBeforeWasRead) {
  PushKey(SDL_SCANCODE_RETURN, KMOD_NONE, SDLK_RETURN, nullptr);
  host_->Poll();
  (void)keys_.Pop();  // the program reads it, and says so
  host_->KeyRead();
  host_->SleepUntil(host_->NowMs() + 30);
  PushKey(SDL_SCANCODE_F10, KMOD_NONE, SDLK_F10, nullptr);
  host_->Poll();
  const KeyScript script = ParseKeyScript(record_.str());
  ASSERT_EQ(script.items.size(), 2u);
  EXPECT_EQ(script.items[0].keys[0].word, 0x1C0D);
  EXPECT_EQ(script.items[1].keys[0].word, 0x4400);
  ASSERT_TRUE(script.items[1].wait_ms);
  EXPECT_GE(*script.items[1].wait_ms, 30u);
  EXPECT_EQ(record_.str().substr(0, 9), "# seed 9\n");
}

// The program's Delay reads the clock in whole milliseconds, then sleeps until that reading
// plus the pause: however far into its millisecond the reading fell, the pause lasts as long
// as asked, never less.
TEST_F(WindowHostTest, DelayNeverEndsEarly) {
  Platform platform(*host_, PlatformOptions{});
  for (const std::uint32_t ms : {1u, 2u, 7u}) {
    std::int64_t shortest_us = std::numeric_limits<std::int64_t>::max();
    for (int i = 0; i < 40; ++i) {
      const auto start = std::chrono::steady_clock::now();
      platform.Delay(ms);
      const auto lasted = std::chrono::steady_clock::now() - start;
      shortest_us = std::min<std::int64_t>(
          shortest_us, std::chrono::duration_cast<std::chrono::microseconds>(lasted).count());
      // Off the millisecond grid, so that the next reading falls elsewhere in its millisecond.
      std::this_thread::sleep_for(std::chrono::microseconds(137 * (i % 7)));
    }
    EXPECT_GE(shortest_us, static_cast<std::int64_t>(ms) * 1000) << "Delay(" << ms << ")";
  }
}

}  // namespace
}  // namespace vellumar
