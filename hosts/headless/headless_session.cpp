// One whole headless run in this process: the script read, the program run, its traces kept.
#include <memory>

#include "app/program.h"
#include "hosts/headless/headless_host.h"

namespace vellumar {

void RunHeadlessSession(const HeadlessOptions& options, HeadlessResult& result) {
  // The script is read first, so a bad one is rejected before the program starts.
  auto host = std::make_unique<HeadlessHost>(ParseKeyScript(options.script), options.time_limit_ms);
  host->set_echo_console(options.echo_console);
  host->set_write_shots(options.write_shots);
  host->set_keep_announcements(options.keep_announcements);
  const RunResult run = RunVellumar(*host, options.platform);
  host->Finish();

  result.exit_status = run.exit_status;
  result.failure = run.unhandled_failure;
  result.end_ms = host->clock_ms();
  result.screen = host->TakeLastScreen();
  result.console = host->console();
  result.sounds = host->sounds();
  result.announcements = host->announcements();
  result.output_failures = host->OutputFailures();
  result.shots = host->TakeShots();
}

HeadlessResult RunHeadlessSession(const HeadlessOptions& options) {
  HeadlessResult result;
  RunHeadlessSession(options, result);
  return result;
}

}  // namespace vellumar
