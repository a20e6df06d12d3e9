// The records the screen layer shares with everything above it: font, screen save, last key.
#pragma once

#include "platform/key_code.h"
#include "platform/screen.h"
#include "ui/bitmap_font.h"
#include "ui/screen_save.h"

namespace vellumar {

// The program's records are layered like its code: each layer extends the record of the layer
// below with what it adds, so a procedure sees no field of a layer above its own.
struct UiState {
  BitmapFont font;
  ScreenSave screen_save;
  FillPattern startup_fill_pattern{};
  KeyCode last_key;  // LastKey: filled by each WaitKey, read by the dialogs and the main loop
};

}  // namespace vellumar
