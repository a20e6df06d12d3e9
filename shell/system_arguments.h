// The command line and the standard streams as the system hands them over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellumar {

// The program's arguments as UTF-8 text: argv itself on POSIX; on Windows the wide command line,
// since the narrow argv there is in the ANSI code page and loses every other letter.
[[nodiscard]] std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The standard streams carry the program's bytes as they are: on Windows no CR is put before
// each LF, the console shows UTF-8 (its old code page is put back at exit), and what std::cout
// and std::cerr say reaches a console as its characters (WriteConsoleW) and a file or a pipe as
// UTF-8 bytes.
void PrepareStandardStreams();

// A Windows window program started from a console has no standard output or error of its own:
// the ones its parent left unset are put on the parent's console, so that a run without a
// window prints there; a pipe or a file the parent gave is kept. Standard input is left as it
// is (the console's keys are its shell's). Nothing elsewhere, and nothing where there is no
// parent console (a double-click, the Start menu).
void AttachParentConsole();

// The end of `text` that is an unfinished UTF-8 sequence (at most 3 bytes), which a console
// writer keeps back until the rest of it comes.
[[nodiscard]] std::size_t UnfinishedUtf8Tail(std::string_view text);

}  // namespace vellumar
