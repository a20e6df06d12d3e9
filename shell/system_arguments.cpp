// The command line and the standard streams as the system hands them over.
#include "shell/system_arguments.h"

#include <algorithm>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// windows.h names these as macros of its own.
#undef min
#undef max

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#endif

namespace vellumar {

std::size_t UnfinishedUtf8Tail(std::string_view text) {
  // Look back over continuation bytes to the lead byte of the last sequence.
  const std::size_t look = std::min<std::size_t>(text.size(), 4);
  for (std::size_t back = 1; back <= look; ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;  // continuation bytes only, or none: nothing that more bytes could finish
}

#ifdef _WIN32

namespace {

std::string Utf8FromWide(const wchar_t* wide) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.pop_back();  // the terminating zero
  return text;
}

UINT console_output_code_page = 0;

void RestoreConsoleCodePage() {
  if (console_output_code_page != 0) ::SetConsoleOutputCP(console_output_code_page);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// A handle that leads somewhere: a console, a file, a pipe, a device.
bool IsUsable(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  ::SetLastError(NO_ERROR);
  return ::GetFileType(handle) != FILE_TYPE_UNKNOWN || ::GetLastError() == NO_ERROR;
}

// std::cout or std::cerr over one C stream: text for a console is handed over as wide
// characters, which every console shows whatever its code page; anything else gets the bytes
// through the C stream, in order with what the program writes there itself.
class ConsoleTextBuffer : public std::streambuf {
 public:
  ConsoleTextBuffer(std::FILE* stream, DWORD which) : stream_(stream), which_(which) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return Write(std::string_view(&byte, 1)) ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return Write(std::string_view(s, static_cast<std::size_t>(n))) ? n : 0;
  }

  int sync() override { return std::fflush(stream_) == 0 ? 0 : -1; }

 private:
  bool Write(std::string_view bytes) {
    const HANDLE handle = ::GetStdHandle(which_);
    if (!IsConsole(handle)) {
      if (!unfinished_.empty()) {
        bytes = (unfinished_ += bytes);
      }
      const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
      unfinished_.clear();
      return written;
    }
    std::fflush(stream_);  // what went through the C stream comes first
    std::string text = unfinished_ + std::string(bytes);
    const std::size_t tail = UnfinishedUtf8Tail(text);
    unfinished_ = text.substr(text.size() - tail);
    text.resize(text.size() - tail);
    if (text.empty()) return true;
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          size);
    std::size_t done = 0;
    while (done < wide.size()) {
      DWORD written = 0;
      if (!::WriteConsoleW(handle, wide.data() + done, static_cast<DWORD>(wide.size() - done),
                           &written, nullptr) ||
          written == 0) {
        return false;
      }
      done += written;
    }
    return true;
  }

  std::FILE* stream_;
  DWORD which_;
  std::string unfinished_;
};

// Puts one standard stream on the attached console: a console handle for the system, the C
// run-time's descriptor at the standard number, and the C stream over that descriptor, for
// what the program writes through it.
void PutOnConsole(DWORD which, int descriptor, std::FILE* stream) {
  const HANDLE console =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  const int opened = ::_open_osfhandle(reinterpret_cast<intptr_t>(console), _O_BINARY);
  if (opened < 0) {
    ::CloseHandle(console);
    return;
  }
  if (opened != descriptor) {
    ::_dup2(opened, descriptor);
    ::_close(opened);
  }
  ::SetStdHandle(which, reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)));
  // A window program's C streams start with no descriptor at all. Windows' run-time has
  // freopen give them one; wine's refuses a stream without one, and there the stream is
  // pointed at the descriptor itself (the old run-time's stream record is public).
  if (::_fileno(stream) != descriptor && ::_wfreopen(L"CONOUT$", L"wb", stream) == nullptr) {
#ifndef _UCRT
    stream->_file = descriptor;
#endif
  }
  std::clearerr(stream);
  ::_setmode(::_fileno(stream), _O_BINARY);
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

void PrepareStandardStreams() {
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  const UINT code_page = ::GetConsoleOutputCP();
  if (code_page != 0 && code_page != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
    console_output_code_page = code_page;
    std::atexit(RestoreConsoleCodePage);
  }
  // They live as long as the streams they serve.
  static ConsoleTextBuffer out(stdout, STD_OUTPUT_HANDLE);
  static ConsoleTextBuffer err(stderr, STD_ERROR_HANDLE);
  std::cout.rdbuf(&out);
  std::cerr.rdbuf(&err);
}

void AttachParentConsole() {
  const bool out_unset = !IsUsable(::GetStdHandle(STD_OUTPUT_HANDLE));
  const bool err_unset = !IsUsable(::GetStdHandle(STD_ERROR_HANDLE));
  if (!out_unset && !err_unset) return;
  if (::GetConsoleWindow() != nullptr || !::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (out_unset) PutOnConsole(STD_OUTPUT_HANDLE, 1, stdout);
  if (err_unset) PutOnConsole(STD_ERROR_HANDLE, 2, stderr);
  const UINT code_page = ::GetConsoleOutputCP();
  if (code_page != 0 && code_page != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
    console_output_code_page = code_page;
    std::atexit(RestoreConsoleCodePage);
  }
}

#else

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void PrepareStandardStreams() {}

void AttachParentConsole() {}

#endif

}  // namespace vellumar
