// Writes one output file again and again through the program's writer until it is killed
// (`forever`), or once (`once`): the kill test ends it at random moments and counts what its
// runs leave behind. Each write is SIZE MiB of one letter, the next letter each time, so a file
// that is not whole or mixes two writes shows.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/output_file.h"
#include "platform/utf8_path.h"
#include "shell/system_arguments.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = vellumar::Utf8Arguments(argc, argv);
  if (args.size() != 4 || (args[3] != "forever" && args[3] != "once")) {
    std::fprintf(stderr, "usage: output_kill_helper FILE SIZE_MIB forever|once\n");
    return 2;
  }
  const std::filesystem::path path = vellumar::PathFromUtf8(args[1]);
  const std::size_t size = std::strtoul(args[2].c_str(), nullptr, 10) << 20;
  for (int round = 0;; ++round) {
    const std::string bytes(size, static_cast<char>('a' + round % 26));
    const vellumar::OutputResult written = vellumar::WriteOutputFile(path, bytes);
    if (!written.ok()) {
      std::fprintf(stderr, "output_kill_helper: %s\n",
                   vellumar::OutputErrorText(written.error).c_str());
      return 1;
    }
    if (args[3] == "once") return 0;
  }
}
