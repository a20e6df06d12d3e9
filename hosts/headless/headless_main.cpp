// The headless run from the command line: the options, the run, and the files and statuses it
// leaves.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/output_file.h"
#include "platform/utf8_path.h"
#include "shell/command_line.h"
#include "shell/install_paths.h"
#include "shell/message_text.h"
#include "shell/screen_png.h"

namespace vellumar {

namespace {

OutputResult WriteSoundLog(const std::vector<SoundEvent>& sounds, const std::string& name) {
  std::string log;
  for (const SoundEvent& tone : sounds) {
    log += std::to_string(tone.start_ms) + ' ' + std::to_string(tone.hz) + ' ' +
           std::to_string(tone.duration_ms) + '\n';
  }
  return WriteOutputFile(PathFromUtf8(name), log);
}

}  // namespace

std::string TextLog(const std::vector<AnnouncementEvent>& announcements) {
  std::string log;
  for (const AnnouncementEvent& event : announcements) {
    const Announcement& told = event.announcement;
    log += std::to_string(event.time_ms) + ' ' + std::string(AnnouncementKindName(told.kind)) +
           ' ' + told.title + '\n';
    for (const std::string& text : told.lines) log += '\t' + text + '\n';
  }
  return log;
}

int HeadlessMain(const CommandLine& line) {
  HeadlessOptions options;
  try {
    if (line.keys) options.script = *line.keys;
    if (line.keys_file) options.script = ReadKeysFile(*line.keys_file);
    // Read the script here too, so that nothing of the program runs before it is known good.
    (void)ParseKeyScript(options.script);
  } catch (const CommandLineError& error) {
    return RefuseCommandLine(error);
  } catch (const KeyScriptError& error) {
    const std::string where =
        line.keys_file ? "key file " + QuotedForMessage(*line.keys_file) : "key script";
    ReportError(where + ", " + error.what());
    return kStatusBadCommandLine;
  }

  options.platform.seed = line.seed;
  options.platform.heap_limit = line.heap_limit;
  options.platform.report_encoding = line.report_encoding;
  options.platform.data_dirs = DefaultDataDirs();
  ReportMissingFont(options.platform.data_dirs);
  options.time_limit_ms = line.time_limit_ms;
  options.echo_console = true;
  options.write_shots = true;
  options.keep_announcements = line.text_log.has_value();

  // Off the stack: the result holds a whole screen.
  const auto result = std::make_unique<HeadlessResult>();
  RunHeadlessSession(options, *result);
  int status = result->exit_status;
  if (result->failure) std::cerr << FailureReportLine(*result->failure) << '\n';

  // An output that was asked for and is missing must not pass for a good run.
  bool outputs_written = true;
  const auto failed = [&](std::string_view what, const std::string& path, const std::string& why) {
    ReportError("cannot write " + std::string(what) + " " + QuotedForMessage(path) + ": " + why);
    outputs_written = false;
  };
  bool console_failed = false;
  for (const OutputFailure& failure : result->output_failures) {
    if (failure.path == kStandardOutput) {
      ReportError("cannot write " + failure.what + " " + failure.path + ": " + failure.reason);
      outputs_written = false;
      console_failed = true;
    } else {
      failed(failure.what, failure.path, failure.reason);
    }
  }
  // A step that failed after the new file stood is told, but the file holds what was asked for.
  const auto warned = [](std::string_view what, const std::string& path, int warning) {
    if (warning == 0) return;
    ReportError(std::string(what) + " " + QuotedForMessage(path) +
                " is written; a step after it failed: " + OutputErrorText(warning));
  };
  if (line.screenshot) {
    const OutputResult written = WriteScreenPng(result->screen, PathFromUtf8(*line.screenshot));
    if (!written) failed("the screenshot", *line.screenshot, OutputErrorText(written.error));
    warned("the screenshot", *line.screenshot, written.warning);
  }
  if (line.sound_log) {
    const OutputResult written = WriteSoundLog(result->sounds, *line.sound_log);
    if (!written) failed("the sound log", *line.sound_log, OutputErrorText(written.error));
    warned("the sound log", *line.sound_log, written.warning);
  }
  if (line.text_log) {
    const OutputResult written = WriteOutputFile(*line.text_log, TextLog(result->announcements));
    if (!written) failed("the text log", *line.text_log, OutputErrorText(written.error));
    warned("the text log", *line.text_log, written.warning);
  }
  // The farewell line may still sit in the buffer of a redirected standard output.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    if (!console_failed) ReportError("cannot write the console lines on standard output");
    outputs_written = false;
  }
  if (!outputs_written && status == 0) status = kStatusFailed;
  return status;
}

}  // namespace vellumar
