// The command line and the standard streams as the system hands them over.
#pragma once

#include <string>
#include <vector>

namespace vellumar {

// The program's arguments as UTF-8 text: argv itself on POSIX; on Windows the wide command line,
// since the narrow argv there is in the ANSI code page and loses every other letter.
[[nodiscard]] std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The standard streams carry the program's bytes as they are: on Windows no CR is put before
// each LF, and the console shows UTF-8 (its old code page is put back at exit).
void PrepareStandardStreams();

}  // namespace vellumar
