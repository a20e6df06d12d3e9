// A racing user: two names of one folder swapped for each other over and over on a thread of
// their own, each swap one atomic exchange, so that a reader or writer meets either at any moment.
#pragma once

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace vellumar::testing {

class NameSwapper {
 public:
  NameSwapper(std::filesystem::path a, std::filesystem::path b)
      : a_(std::move(a)), b_(std::move(b)), thread_([this] { Run(); }) {}
  NameSwapper(const NameSwapper&) = delete;
  NameSwapper& operator=(const NameSwapper&) = delete;
  ~NameSwapper() { Stop(); }

  // Stops swapping; the names then stand as the last swap left them.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  [[nodiscard]] long swaps() const { return swaps_; }

  // Whether the file system under `dir` can exchange two names at all.
  static bool Supported(const std::filesystem::path& dir) {
    const auto a = dir / ".swap-probe-a";
    const auto b = dir / ".swap-probe-b";
    std::error_code ignored;
    std::filesystem::create_directory(a, ignored);
    std::filesystem::create_directory(b, ignored);
    const bool works = ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
    std::filesystem::remove(a, ignored);
    std::filesystem::remove(b, ignored);
    return works;
  }

 private:
  void Run() {
    while (!stop_) {
      if (::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE) == 0) ++swaps_;
    }
  }

  std::filesystem::path a_;
  std::filesystem::path b_;
  std::atomic<bool> stop_{false};
  std::atomic<long> swaps_{0};
  std::thread thread_;
};

}  // namespace vellumar::testing
