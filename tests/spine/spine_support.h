// Helpers of the end-to-end tests: in-process sessions, the real binary in a scratch directory,
// and a PNG reader that knows nothing of the writer.
#pragma once

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"

namespace vellumar::spine {

inline HeadlessOptions SessionOptions(std::string script) {
  HeadlessOptions options;
  options.script = std::move(script);
  options.platform.seed = 1;
  options.platform.data_dirs = {std::filesystem::path(VELLUMAR_SOURCE_DIR) / "assets"};
  return options;
}

inline HeadlessResult RunSession(std::string script) {
  return RunHeadlessSession(SessionOptions(std::move(script)));
}

inline std::vector<std::string> ConsoleLines(const HeadlessResult& result) {
  std::vector<std::string> lines;
  for (const ConsoleEvent& event : result.console) lines.push_back(event.utf8_line);
  return lines;
}

inline bool SameScreen(const Screen& a, const Screen& b) {
  return a.pixels() == b.pixels();
}

// A fresh directory, removed with everything in it at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vellumar-spine-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::filesystem::path operator/(const std::string& name) const {
    return path_ / name;
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  [[nodiscard]] std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};

struct ProcessResult {
  int status = -1;  // the exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs the built vellumar with `args` in `dir`, standard output and error caught in files there;
// standard input is `stdin_file` (relative to `dir`).
inline ProcessResult RunBinary(const std::vector<std::string>& args, const ScratchDir& dir,
                               const std::string& stdin_file = "/dev/null") {
  std::vector<std::string> argv_strings = {VELLUMAR_BINARY};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  const std::string out_path = (dir / ".stdout").string();
  const std::string err_path = (dir / ".stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  posix_spawn_file_actions_addopen(&actions, 0, stdin_file.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  ProcessResult result;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int wait_status = 0;
    if (waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status)) {
      result.status = WEXITSTATUS(wait_status);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = dir.Read(".stdout");
  result.err = dir.Read(".stderr");
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return result;
}

struct DecodedPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int colour_type = -1;
  std::vector<png_color> palette;
  std::vector<std::uint8_t> indices;  // one palette index per pixel, row by row
};

// Reads a palette-indexed PNG back into one index per pixel; nullopt if it is not one.
inline std::optional<DecodedPng> ReadIndexedPng(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  DecodedPng* decoded = new DecodedPng;
  std::vector<png_bytep>* rows = new std::vector<png_bytep>;
  bool ok = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    decoded->width = png_get_image_width(png, info);
    decoded->height = png_get_image_height(png, info);
    decoded->colour_type = png_get_color_type(png, info);
    if (decoded->colour_type == PNG_COLOR_TYPE_PALETTE) {
      png_colorp entries = nullptr;
      int count = 0;
      png_get_PLTE(png, info, &entries, &count);
      decoded->palette.assign(entries, entries + count);
      png_set_packing(png);  // one byte per index, whatever the bit depth
      png_read_update_info(png, info);
      decoded->indices.resize(static_cast<std::size_t>(decoded->width) * decoded->height);
      for (std::uint32_t y = 0; y < decoded->height; ++y) {
        rows->push_back(decoded->indices.data() + static_cast<std::size_t>(y) * decoded->width);
      }
      png_read_image(png, rows->data());
      png_read_end(png, nullptr);
      ok = true;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  std::optional<DecodedPng> result;
  if (ok) result = std::move(*decoded);
  delete decoded;
  delete rows;
  return result;
}

}  // namespace vellumar::spine
