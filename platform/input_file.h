// A data file read by name: opened once, and read only when it is a regular file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>

namespace vellumar {

// A regular file open for reading. The name is opened once, the system following any link by its
// own rules, and the open descriptor says what it is: a FIFO, a device or a directory of that name
// is not read (a pipe waits for a writer, a device may never end) and stays closed. The open
// itself never waits, whatever stands under the name at that moment.
class InputFile {
 public:
  explicit InputFile(const std::filesystem::path& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  [[nodiscard]] bool is_open() const { return buffer_ != nullptr; }
  // The size of the file when it was opened; 0 when it is not open.
  [[nodiscard]] std::uint64_t size() const { return size_; }
  // The file's bytes from its start, with seeking; a stream that has failed when not open.
  [[nodiscard]] std::istream& stream() { return stream_; }

 private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
  std::istream stream_{nullptr};
  std::uint64_t size_ = 0;
};

}  // namespace vellumar
