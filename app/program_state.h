// The program's global records, kept in one place so that sessions stay independent.
#pragma once

#include <cstdint>

#include "platform/key_code.h"
#include "platform/screen.h"
#include "plot/function_model.h"
#include "ui/bitmap_font.h"
#include "ui/screen_save.h"

namespace vellumar {

struct ProgramState {
  FunctionModel function_model;
  Colour plot_colour = 0;  // colour of the last typed function; never cleared
  KeyCode last_key;
  BitmapFont font;
  ScreenSave screen_save;
  FillPattern startup_fill_pattern{};
  bool failure_handler_armed = false;  // the exit-handler slot holds the FatalErrorHandler
};

}  // namespace vellumar
