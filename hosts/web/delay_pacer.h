// The program's clock in the browser: pauses keep their length on average although timers wake
// late.
#pragma once

#include <algorithm>

namespace vellumar {

// Browser timers wake a few milliseconds late (nested timeouts are held back to 4 ms), so a run of
// 2 ms pauses would take twice as long as it should. The pacer lets the program's clock fall behind
// the real one by the time overslept, and the next pause pays that debt back first; so the demo
// draws at its own speed. The debt is capped, so a tab that was in the background does not make the
// program rush through a long stretch of pauses afterwards.
class DelayPacer {
 public:
  static constexpr double kMaxDebtMs = 100.0;

  // The program's clock at real time `real_ms`; it never runs ahead of the real one.
  [[nodiscard]] double ProgramMs(double real_ms) const { return real_ms - debt_ms_; }

  // Real milliseconds still to sleep before a pause that ends at `deadline_ms` on the program's
  // clock is over; 0 once it is. The debt counts as time already slept.
  [[nodiscard]] double RemainingMs(double deadline_ms, double real_ms) const {
    return std::max(0.0, deadline_ms - real_ms);
  }

  // The pause that ends at `deadline_ms` was left at real time `real_ms`: from here the program's
  // clock reads the deadline, and the real time beyond it is the new debt.
  void Reached(double deadline_ms, double real_ms) {
    debt_ms_ = std::clamp(real_ms - deadline_ms, 0.0, kMaxDebtMs);
  }

  // The program waited for the user: nothing is owed, the clock catches up with the real one.
  void Forgive() { debt_ms_ = 0.0; }

  [[nodiscard]] double debt_ms() const { return debt_ms_; }

 private:
  double debt_ms_ = 0.0;
};

}  // namespace vellumar
