// Whether the desktop's screen reader is on: the accessibility bus asked through libdbus, which
// is loaded only here, then an Orca process of this user.
#include "hosts/sdl/screen_reader.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

namespace vellumar {

namespace {

// The bits of libdbus's interface used here, as its public headers lay them out.
using DBusBool = std::uint32_t;
struct DBusConnection;
struct DBusMessage;
struct DBusError {
  const char* name;
  const char* message;
  unsigned int dummy1 : 1;
  unsigned int dummy2 : 1;
  unsigned int dummy3 : 1;
  unsigned int dummy4 : 1;
  unsigned int dummy5 : 1;
  void* padding1;
};
struct DBusMessageIter {
  void* dummy1;
  void* dummy2;
  std::uint32_t dummy3;
  int dummy4, dummy5, dummy6, dummy7, dummy8, dummy9, dummy10, dummy11;
  int pad1;
  void* pad2;
  void* pad3;
};
constexpr int kTypeInvalid = 0;
constexpr int kTypeString = 's';
constexpr int kTypeVariant = 'v';
constexpr int kTypeBoolean = 'b';

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr const char* kStatusInterface = "org.a11y.Status";
constexpr const char* kScreenReaderProperty = "ScreenReaderEnabled";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

// libdbus's functions, found once; the library stays loaded, as a question left to finish on
// its own may still be inside it.
struct DBusLibrary {
  DBusBool (*threads_init_default)();
  void (*error_init)(DBusError*);
  void (*error_free)(DBusError*);
  DBusConnection* (*connection_open_private)(const char*, DBusError*);
  DBusBool (*bus_register)(DBusConnection*, DBusError*);
  void (*connection_close)(DBusConnection*);
  void (*connection_unref)(DBusConnection*);
  DBusMessage* (*message_new_method_call)(const char*, const char*, const char*, const char*);
  DBusBool (*message_append_args)(DBusMessage*, int, ...);
  DBusMessage* (*send_with_reply_and_block)(DBusConnection*, DBusMessage*, int, DBusError*);
  void (*message_unref)(DBusMessage*);
  DBusBool (*iter_init)(DBusMessage*, DBusMessageIter*);
  int (*iter_get_arg_type)(DBusMessageIter*);
  void (*iter_recurse)(DBusMessageIter*, DBusMessageIter*);
  void (*iter_get_basic)(DBusMessageIter*, void*);
};

#ifdef _WIN32
std::shared_ptr<const DBusLibrary> LoadDBus() {
  return nullptr;
}
#else
template <typename F>
bool Find(void* handle, const char* symbol, F*& out) {
  out = reinterpret_cast<F*>(dlsym(handle, symbol));
  return out != nullptr;
}

std::shared_ptr<const DBusLibrary> LoadDBus() {
  void* handle = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) return nullptr;
  auto library = std::make_shared<DBusLibrary>();
  const bool found =
      Find(handle, "dbus_threads_init_default", library->threads_init_default) &&
      Find(handle, "dbus_error_init", library->error_init) &&
      Find(handle, "dbus_error_free", library->error_free) &&
      Find(handle, "dbus_connection_open_private", library->connection_open_private) &&
      Find(handle, "dbus_bus_register", library->bus_register) &&
      Find(handle, "dbus_connection_close", library->connection_close) &&
      Find(handle, "dbus_connection_unref", library->connection_unref) &&
      Find(handle, "dbus_message_new_method_call", library->message_new_method_call) &&
      Find(handle, "dbus_message_append_args", library->message_append_args) &&
      Find(handle, "dbus_connection_send_with_reply_and_block",
           library->send_with_reply_and_block) &&
      Find(handle, "dbus_message_unref", library->message_unref) &&
      Find(handle, "dbus_message_iter_init", library->iter_init) &&
      Find(handle, "dbus_message_iter_get_arg_type", library->iter_get_arg_type) &&
      Find(handle, "dbus_message_iter_recurse", library->iter_recurse) &&
      Find(handle, "dbus_message_iter_get_basic", library->iter_get_basic);
  dlclose(handle);  // RTLD_NODELETE keeps it mapped
  if (!found) return nullptr;
  return library;
}
#endif

// The property's value in a reply to Properties.Get: a variant holding a boolean.
std::optional<bool> ReadBooleanReply(const DBusLibrary& dbus, DBusMessage* reply) {
  DBusMessageIter top{};
  DBusMessageIter inside{};
  if (dbus.iter_init(reply, &top) == 0 || dbus.iter_get_arg_type(&top) != kTypeVariant) {
    return std::nullopt;
  }
  dbus.iter_recurse(&top, &inside);
  if (dbus.iter_get_arg_type(&inside) != kTypeBoolean) return std::nullopt;
  DBusBool value = 0;
  dbus.iter_get_basic(&inside, &value);
  return value != 0;
}

// The question itself, blocking; each step waits `limit` at most where libdbus lets it.
std::optional<bool> AskBlocking(const DBusLibrary& dbus, const std::string& address,
                                std::chrono::milliseconds limit) {
  dbus.threads_init_default();
  DBusError error{};
  dbus.error_init(&error);
  DBusConnection* connection = dbus.connection_open_private(address.c_str(), &error);
  std::optional<bool> answer;
  if (connection != nullptr && dbus.bus_register(connection, &error) != 0) {
    if (DBusMessage* call =
            dbus.message_new_method_call(kBusName, kBusPath, kPropertiesInterface, "Get")) {
      const char* interface = kStatusInterface;
      const char* property = kScreenReaderProperty;
      if (dbus.message_append_args(call, kTypeString, &interface, kTypeString, &property,
                                   kTypeInvalid) != 0) {
        if (DBusMessage* reply = dbus.send_with_reply_and_block(
                connection, call, static_cast<int>(limit.count()), &error)) {
          answer = ReadBooleanReply(dbus, reply);
          dbus.message_unref(reply);
        }
      }
      dbus.message_unref(call);
    }
  }
  if (connection != nullptr) {
    dbus.connection_close(connection);
    dbus.connection_unref(connection);
  }
  dbus.error_free(&error);
  return answer;
}

// What the asking thread hands back, shared with it: the start may have stopped waiting.
struct PendingAnswer {
  std::mutex mutex;
  std::condition_variable told;
  bool done = false;
  std::optional<bool> answer;
};

// A byte of a D-Bus address value as the address syntax wants it: most as they are, the
// others as %XX.
void AppendAddressValue(std::string& out, std::string_view value) {
  constexpr std::string_view kPlain =
      "-_/.\\*0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (const char c : value) {
    if (kPlain.find(c) != std::string_view::npos) {
      out += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      out += escaped;
    }
  }
}

}  // namespace

std::optional<std::string> SessionBusAddress(const char* environment_address,
                                             const char* runtime_dir) {
  if (environment_address != nullptr && *environment_address != '\0') return environment_address;
  // XDG_RUNTIME_DIR must be absolute to count.
  if (runtime_dir == nullptr || runtime_dir[0] != '/') return std::nullopt;
  const std::filesystem::path socket = std::filesystem::path(runtime_dir) / "bus";
  std::error_code error;
  if (!std::filesystem::is_socket(socket, error)) return std::nullopt;
  std::string address = "unix:path=";
  AppendAddressValue(address, socket.string());
  return address;
}

std::optional<bool> AskAccessibilityBus(const std::string& address,
                                        std::chrono::milliseconds limit) {
  const std::shared_ptr<const DBusLibrary> dbus = LoadDBus();
  if (!dbus) return std::nullopt;
  auto pending = std::make_shared<PendingAnswer>();
  try {
    std::thread([dbus, pending, address, limit] {
      std::optional<bool> answer;
      try {
        answer = AskBlocking(*dbus, address, limit);
      } catch (...) {
        // No memory for the address: no answer.
      }
      const std::lock_guard<std::mutex> lock(pending->mutex);
      pending->answer = answer;
      pending->done = true;
      pending->told.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;  // no thread to ask in
  }
  std::unique_lock<std::mutex> lock(pending->mutex);
  if (!pending->told.wait_for(lock, limit, [&] { return pending->done; })) return std::nullopt;
  return pending->answer;
}

bool OrcaRuns() {
#ifdef _WIN32
  return false;
#else
  const uid_t user = ::getuid();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // Another user's screen reader speaks for that user, not for this window.
    struct stat info {};
    if (::stat(entry.path().c_str(), &info) != 0 || info.st_uid != user) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string command;
    if (!std::getline(comm, command) || command != "orca") continue;
    // An Orca that has ended but is not yet reaped (a zombie) reads nothing aloud. The state
    // follows the name in brackets, which may itself hold spaces and brackets.
    std::ifstream stat_file(entry.path() / "stat");
    std::string stat_line;
    std::getline(stat_file, stat_line);
    const auto name_end = stat_line.rfind(')');
    if (name_end != std::string::npos && stat_line.compare(name_end, 3, ") Z") == 0) continue;
    return true;
  }
  return false;
#endif
}

bool ScreenReaderRuns() {
  const auto address =
      SessionBusAddress(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"));
  if (address && AskAccessibilityBus(*address, kAccessibilityBusLimit) == true) return true;
  // A desktop without the accessibility bus, or Orca started by hand where it says no.
  return OrcaRuns();
}

}  // namespace vellumar
