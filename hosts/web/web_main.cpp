// The program's entry in the browser: the options from the page's address, then the whole program.
#include <emscripten.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/program.h"
#include "hosts/web/web_host.h"
#include "platform/platform.h"
#include "platform/run_time_failure.h"

// The seed of "?seed=N" in the page's address, or -1 when there is none that fits 32 bits.
// clang-format off
EM_JS(double, JsSeedFromAddress, (), {
  const text = new URLSearchParams(location.search).get('seed');
  if (text === null || !/^[0-9]{1,10}$/.test(text)) return -1;
  const seed = Number(text);
  return seed <= 4294967295 ? seed : -1;
});
// clang-format on

namespace {

// The assets are packaged at the root of the in-memory file system, which is also the program's
// current directory, as the DOS program kept them beside itself.
constexpr const char* kWorkDir = "/";

}  // namespace

int main() {
  std::error_code ec;
  std::filesystem::current_path(kWorkDir, ec);
  vellumar::WebHost host(kWorkDir);
  vellumar::PlatformOptions options;
  if (const double seed = JsSeedFromAddress(); seed >= 0) {
    options.seed = static_cast<std::uint32_t>(seed);
  }
  options.data_dirs = {kWorkDir};
  const vellumar::RunResult result = vellumar::RunVellumar(host, options);
  if (result.unhandled_failure) {
    host.ReportFailure(vellumar::FailureReportLine(*result.unhandled_failure));
  }
  host.Finish(result.exit_status);
  return result.exit_status;
}
