// Whether the desktop's screen reader is on: asked of a session bus of the test's own, where a
// stand-in accessibility service answers yes, no, nonsense or nothing; and the Orca fallback.
#include "hosts/sdl/screen_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace vellumar {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Far below libdbus's own 25 seconds of waiting for a reply: a start that waited for a hung
// bus would take that long.
constexpr milliseconds kNoHang{2000};

// Held by each test that starts an Orca or asks whether one runs: the test runner runs tests
// side by side, and one test's Orca is another's screen reader.
class OrcaTestLock {
 public:
  OrcaTestLock()
      : fd_(::open((fs::temp_directory_path() / "vellumar-orca-tests.lock").c_str(),
                   O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~OrcaTestLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  OrcaTestLock(const OrcaTestLock&) = delete;
  OrcaTestLock& operator=(const OrcaTestLock&) = delete;

 private:
  int fd_;
};

// A child process whose standard output the test reads; killed when it goes.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  // The first line it writes, waiting 10 s at most; empty when none came.
  std::string FirstLine() {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      pollfd ready{out_, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char c = 0;
      if (::read(out_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return {};
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

bool Runs(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A python with the D-Bus and GLib bindings (Debian's python3-dbus and python3-gi).
std::string PythonWithDBus() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    if (Runs(std::string(python) + " -c 'import dbus, dbus.mainloop.glib, gi'")) return python;
  }
  return {};
}

// A private session bus for the whole suite.
class AccessibilityBus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Runs("command -v dbus-daemon")) return;
    bus_ = new Child({"dbus-daemon",
                      "--config-file=" VELLUMAR_SOURCE_DIR "/tests/sdl/test_session_bus.conf",
                      "--nofork", "--print-address=1"});
    address_ = bus_->FirstLine();
  }
  static void TearDownTestSuite() {
    delete bus_;
    bus_ = nullptr;
  }
  void SetUp() override {
    if (address_.empty()) GTEST_SKIP() << "no dbus-daemon to run a session bus (package dbus)";
    python_ = PythonWithDBus();
    if (python_.empty()) GTEST_SKIP() << "no python3 with dbus and gi (python3-dbus, python3-gi)";
  }
  void TearDown() override { ::unsetenv("DBUS_SESSION_BUS_ADDRESS"); }
  // A stand-in service answering as `mode` says, owning its name when this returns.
  std::unique_ptr<Child> Service(const std::string& mode) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    auto service = std::make_unique<Child>(std::vector<std::string>{
        python_, VELLUMAR_SOURCE_DIR "/tests/sdl/fake_accessibility_bus.py", mode});
    EXPECT_EQ(service->FirstLine(), "ready") << mode;
    return service;
  }

  static Child* bus_;
  static std::string address_;
  std::string python_;
};
Child* AccessibilityBus::bus_ = nullptr;
std::string AccessibilityBus::address_;

TEST_F(AccessibilityBus, TheServiceAnswerIsTakenAndAnythingElseIsNoAnswerInTime) {
  const struct {
    const char* mode;  // the service's answer; "" for no service on the bus
    std::optional<bool> said;
  } cases[] = {
      {"true", true},         {"false", false},         {"", std::nullopt},
      {"text", std::nullopt}, {"silent", std::nullopt},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Child> service;
    if (*c.mode != '\0') service = Service(c.mode);
    const auto start = std::chrono::steady_clock::now();
    const std::optional<bool> said = AskAccessibilityBus(address_, kAccessibilityBusLimit);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(said, c.said) << c.mode;
    EXPECT_LT(took, kNoHang) << c.mode;
  }
}

TEST_F(AccessibilityBus, TheScreenReaderCountsWhenTheDesktopSaysSo) {
  const OrcaTestLock lock;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  const bool orca = OrcaRuns();
  {
    const auto on = Service("true");
    EXPECT_TRUE(ScreenReaderRuns());
  }
  {
    // "No" leaves the word to an Orca of this user, started by hand outside the desktop's
    // setting.
    const auto off = Service("false");
    EXPECT_EQ(ScreenReaderRuns(), orca);
  }
}

// A bus that takes the connection and never says a word, and a bus that is not there.
TEST(AccessibilityBusGone, AHungOrMissingBusIsNoAnswerInTime) {
  const fs::path folder =
      fs::temp_directory_path() / ("vellumar-bus-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path hung = folder / "hung";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  std::strncpy(where.sun_path, hung.c_str(), sizeof where.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  for (const fs::path& socket : {hung, folder / "absent"}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(AskAccessibilityBus("unix:path=" + socket.string(), kAccessibilityBusLimit),
              std::nullopt)
        << socket;
    EXPECT_LT(std::chrono::steady_clock::now() - start, kNoHang) << socket;
  }
  ::close(listener);
  fs::remove_all(folder);
}

TEST(SessionBusAddress, TheEnvironmentThenTheUsersBusSocketNeverOneToStart) {
  const fs::path runtime =
      fs::temp_directory_path() / ("vellumar run, " + std::to_string(::getpid()));
  fs::create_directories(runtime);
  const fs::path empty = runtime / "empty";
  fs::create_directories(empty);
  const int bus = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(bus, 0);
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  std::strncpy(where.sun_path, (runtime / "bus").c_str(), sizeof where.sun_path - 1);
  ASSERT_EQ(::bind(bus, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
  std::string escaped = runtime.string();
  // The address syntax wants the space and the comma as %20 and %2C.
  for (std::size_t at; (at = escaped.find(' ')) != std::string::npos;)
    escaped.replace(at, 1, "%20");
  for (std::size_t at; (at = escaped.find(',')) != std::string::npos;)
    escaped.replace(at, 1, "%2C");
  const struct {
    const char* environment;
    std::string runtime_dir;
    std::optional<std::string> address;
  } cases[] = {
      {"unix:path=/run/user/1000/bus", runtime.string(), "unix:path=/run/user/1000/bus"},
      {nullptr, runtime.string(), "unix:path=" + escaped + "/bus"},
      {"", runtime.string(), "unix:path=" + escaped + "/bus"},
      {nullptr, empty.string(), std::nullopt},  // no bus there: none is started
      {nullptr, "relative/dir", std::nullopt},  // a relative runtime folder does not count
      {nullptr, "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        SessionBusAddress(c.environment, c.runtime_dir.empty() ? nullptr : c.runtime_dir.c_str()),
        c.address)
        << (c.environment ? c.environment : "(unset)") << " " << c.runtime_dir;
  }
  ::close(bus);
  fs::remove_all(runtime);
}

// A shell script named orca with `body`, in a folder of its own named `prefix` and this process.
fs::path OrcaScript(const std::string& prefix, const std::string& body) {
  const fs::path folder = fs::temp_directory_path() / (prefix + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path orca = folder / "orca";
  std::ofstream(orca) << "#!/bin/sh\n" << body;
  fs::permissions(orca, fs::perms::owner_all);
  return orca;
}

// An Orca of this user, as the desktop's menu or a terminal starts it: a script named orca.
TEST(OrcaFallback, AnOrcaProcessOfThisUserCounts) {
  const OrcaTestLock lock;
  if (OrcaRuns()) GTEST_SKIP() << "an Orca runs here already";
  // The shell stays (an exec would rename the process), and takes its sleep along when it goes.
  const fs::path orca =
      OrcaScript("vellumar-orca-", "trap 'kill $!; exit 0' TERM\nsleep 30 &\necho started\nwait\n");
  {
    Child running({orca.string()});
    ASSERT_EQ(running.FirstLine(), "started");
    EXPECT_TRUE(OrcaRuns());
  }
  // Its background child, stopped with it, may take a moment to go.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (OrcaRuns() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(OrcaRuns());
  fs::remove_all(orca.parent_path());
}

// An Orca that has ended but that its parent has not reaped yet is no screen reader.
TEST(OrcaFallback, AnEndedOrcaNotYetReapedDoesNotCount) {
  const OrcaTestLock lock;
  if (OrcaRuns()) GTEST_SKIP() << "an Orca runs here already";
  const fs::path orca = OrcaScript("vellumar-orca-ended-", "exit 0\n");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execl(orca.c_str(), "orca", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Until it has ended: a zombie, still named orca.
  const fs::path stat = fs::path("/proc") / std::to_string(pid) / "stat";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string line;
  for (;;) {
    std::ifstream in(stat);
    std::getline(in, line);
    if (line.find("(orca) Z") != std::string::npos) break;
    ASSERT_LT(std::chrono::steady_clock::now(), until) << line;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(OrcaRuns()) << line;
  ::waitpid(pid, nullptr, 0);
  fs::remove_all(orca.parent_path());
}

}  // namespace
}  // namespace vellumar
