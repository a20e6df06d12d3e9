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
#include "shell/failure_report.h"
#include "shell/install_paths.h"
#include "shell/message_text.h"
#include "shell/screen_png.h"
#include "shell/translation.h"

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

// Why an output is missing, one whole sentence per output so that each reads naturally in
// the user's language.
std::string CannotWriteMessage(OutputKind kind, const std::string& path, const std::string& why) {
  const std::string quoted = QuotedForMessage(path);
  switch (kind) {
    case OutputKind::kScriptShot:
      break;
    case OutputKind::kScreenshot:
      return Tr("cannot write the screenshot {}: {}", {quoted, why});
    case OutputKind::kSoundLog:
      return Tr("cannot write the sound log {}: {}", {quoted, why});
    case OutputKind::kTextLog:
      return Tr("cannot write the text log {}: {}", {quoted, why});
    case OutputKind::kConsole:
      return Tr("cannot write the console lines on standard output: {}", {why});
  }
  return Tr("cannot write the screen shot {}: {}", {quoted, why});
}

// A step that failed after the new file stood: the file holds what was asked for.
std::string WrittenButMessage(OutputKind kind, const std::string& path, const std::string& why) {
  const std::string quoted = QuotedForMessage(path);
  switch (kind) {
    case OutputKind::kScreenshot:
    case OutputKind::kScriptShot:  // a shot in the script and the console only ever fail whole
    case OutputKind::kConsole:
      break;
    case OutputKind::kSoundLog:
      return Tr("the sound log {} is written; a step after it failed: {}", {quoted, why});
    case OutputKind::kTextLog:
      return Tr("the text log {} is written; a step after it failed: {}", {quoted, why});
  }
  return Tr("the screenshot {} is written; a step after it failed: {}", {quoted, why});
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
    ReportError(line.keys_file
                    ? Tr("key file {}, {}", {QuotedForMessage(*line.keys_file), error.what()})
                    : Tr("key script, {}", {error.what()}));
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
  if (result->failure) std::cerr << FailureReportText(*result->failure) << '\n';

  // An output that was asked for and is missing must not pass for a good run.
  bool outputs_written = true;
  const auto failed = [&](OutputKind kind, const std::string& path, const std::string& why) {
    ReportError(CannotWriteMessage(kind, path, why));
    outputs_written = false;
  };
  bool console_failed = false;
  for (const OutputFailure& failure : result->output_failures) {
    failed(failure.kind, failure.path, failure.reason);
    if (failure.kind == OutputKind::kConsole) console_failed = true;
  }
  const auto written = [&](OutputKind kind, const std::string& path, const OutputResult& result) {
    if (!result) failed(kind, path, OutputErrorText(result.error));
    if (result.warning != 0)
      ReportError(WrittenButMessage(kind, path, OutputErrorText(result.warning)));
  };
  if (line.screenshot) {
    written(OutputKind::kScreenshot, *line.screenshot,
            WriteScreenPng(result->screen, PathFromUtf8(*line.screenshot)));
  }
  if (line.sound_log) {
    written(OutputKind::kSoundLog, *line.sound_log, WriteSoundLog(result->sounds, *line.sound_log));
  }
  if (line.text_log) {
    written(OutputKind::kTextLog, *line.text_log,
            WriteOutputFile(PathFromUtf8(*line.text_log), TextLog(result->announcements)));
  }
  // The farewell line may still sit in the buffer of a redirected standard output.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    if (!console_failed) ReportError(Tr("cannot write the console lines on standard output"));
    outputs_written = false;
  }
  if (!outputs_written && status == 0) status = kStatusFailed;
  return status;
}

}  // namespace vellumar
