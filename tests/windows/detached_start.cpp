// Starts the command line it is given as a Windows console shell starts a window program: the
// child gets no console and no standard handles of its own (wine's shell hands its console
// down instead), waits for it and ends with its exit status.
#include <windows.h>

#include <string>

int wmain() {
  std::wstring line = ::GetCommandLineW();
  // The rest after this program's own name, quoted or not.
  std::size_t at = line.starts_with(L'"') ? line.find(L'"', 1) + 1 : line.find(L' ');
  if (at == std::wstring::npos || at >= line.size()) return 125;
  std::wstring command = line.substr(at);
  command.erase(0, command.find_first_not_of(L' '));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                        nullptr, &startup, &child)) {
    return 126;
  }
  ::WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(child.hProcess, &status);
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  return static_cast<int>(status);
}
