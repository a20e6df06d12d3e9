// Reading a regular file through its one descriptor.
#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <streambuf>
#include <vector>

namespace vellumar {

namespace {

constexpr std::size_t kReadBlockBytes = std::size_t{1} << 16;

#ifdef _WIN32
// The wide name, so that any folder or file name reaches the system as it is; bytes as they are.
int OpenForReading(const std::filesystem::path& path) {
  return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
#else
// Never waits in the open: a FIFO without a writer or a terminal line opens at once, to be
// turned away by its kind.
constexpr int kOpenForReading = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

int OpenForReading(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), kOpenForReading);
  if (fd < 0) return fd;
  // A regular file reads the same either way; the flag is dropped so that no read of it is
  // ever cut short.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}
#endif

}  // namespace

// A read buffer over the descriptor, which it owns; seeking moves the descriptor.
class InputFile::Buffer : public std::streambuf {
 public:
  explicit Buffer(int fd) : fd_(fd), block_(kReadBlockBytes) {}
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() override { ::close(fd_); }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const std::streamsize got = ReadSome(block_.data(), block_.size());
    if (got <= 0) return traits_type::eof();
    setg(block_.data(), block_.data(), block_.data() + got);
    return traits_type::to_int_type(*gptr());
  }

  // Large reads go straight into the caller's memory once the buffer is used up.
  std::streamsize xsgetn(char* out, std::streamsize count) override {
    std::streamsize done = 0;
    while (done < count) {
      if (gptr() < egptr()) {
        const std::streamsize part = std::min<std::streamsize>(egptr() - gptr(), count - done);
        std::copy_n(gptr(), part, out + done);
        gbump(static_cast<int>(part));
        done += part;
        continue;
      }
      if (count - done >= static_cast<std::streamsize>(block_.size())) {
        const std::streamsize got = ReadSome(out + done, static_cast<std::size_t>(count - done));
        if (got <= 0) break;
        done += got;
        continue;
      }
      if (traits_type::eq_int_type(underflow(), traits_type::eof())) break;
    }
    return done;
  }

  pos_type seekoff(off_type offset, std::ios_base::seekdir from,
                   std::ios_base::openmode which) override {
    if ((which & std::ios_base::in) == 0) return pos_type(off_type(-1));
    if (from == std::ios_base::cur) {
      // The descriptor stands after the buffered bytes that have not been taken yet.
      offset -= egptr() - gptr();
    }
    const int whence = from == std::ios_base::beg   ? SEEK_SET
                       : from == std::ios_base::cur ? SEEK_CUR
                                                    : SEEK_END;
    const off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (position < 0) return pos_type(off_type(-1));
    setg(block_.data(), block_.data(), block_.data());
    return pos_type(off_type(position));
  }

  pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
    return seekoff(off_type(position), std::ios_base::beg, which);
  }

 private:
  std::streamsize ReadSome(char* out, std::size_t count) {
    for (;;) {
      const ssize_t got = ::read(fd_, out, count);
      if (got >= 0) return static_cast<std::streamsize>(got);
      if (errno != EINTR) return -1;
    }
  }

  int fd_;
  std::vector<char> block_;
};

InputFile::InputFile(const std::filesystem::path& path) {
  const int fd = OpenForReading(path);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return;
  }
  buffer_ = std::make_unique<Buffer>(fd);
  size_ = static_cast<std::uint64_t>(info.st_size);
  stream_.rdbuf(buffer_.get());
}

InputFile::~InputFile() = default;

}  // namespace vellumar
