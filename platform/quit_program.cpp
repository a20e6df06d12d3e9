// QuitProgram: back to the text console with the farewell line.
#include "platform/quit_program.h"

namespace vellumar {

void QuitProgram(Platform& platform) {
  platform.graphics().CloseGraph();
  platform.SetConsoleColour(7);
  platform.ClearConsole();
  platform.WriteLine("Until next time...");
  // The exit-handler slot gets its previous content (none) back simply because ProgramExit is
  // not a run-time failure: nothing on the way out handles it.
  throw ProgramExit{0};
}

}  // namespace vellumar
