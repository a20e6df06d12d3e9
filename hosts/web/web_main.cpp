// The program's entry in the browser: the options from the page's address, then the whole program.
#include <emscripten.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "app/program.h"
#include "hosts/web/web_host.h"
#include "platform/platform.h"
#include "platform/run_time_failure.h"
#include "shell/failure_report.h"
#include "shell/key_script.h"
#include "shell/translation.h"

// The run's seed, which the page knows so that a copied link gives it: the one of "?seed=N" in
// the address, or one the page drew.
// clang-format off
EM_JS(double, JsRunSeed, (), { return VellumarHost.runSeed(); });

// The key script of a "#keys=..." link, decoded: its length in UTF-8 bytes (-1 without a link),
// then the text itself.
EM_JS(int, JsKeyLinkLength, (), {
  const text = VellumarHost.keyLinkText();
  return text === null ? -1 : lengthBytesUTF8(text);
});
EM_JS(void, JsKeyLinkCopy, (char* out, int size), {
  stringToUTF8(VellumarHost.keyLinkText(), out, size);
});
EM_JS(void, JsPlayKeyLink, (const char* json), {
  VellumarHost.playKeyLink(JSON.parse(UTF8ToString(json)));
});
EM_JS(void, JsBadKeyLink, (const char* why), { VellumarHost.badKeyLink(UTF8ToString(why)); });
// The language the page is written in (its <html lang>): its length in UTF-8 bytes, then the text.
EM_JS(int, JsPageLanguageLength, (), { return lengthBytesUTF8(document.documentElement.lang); });
EM_JS(void, JsPageLanguageCopy, (char* out, int size), {
  stringToUTF8(document.documentElement.lang, out, size);
});
// clang-format on

namespace {

// The assets are packaged at the root of the in-memory file system, which is also the program's
// current directory, as the DOS program kept them beside itself.
constexpr const char* kWorkDir = "/";

// The link's keys for the page to type: one entry per key item, its words and its wait. Shots
// have no place in a page and are left out.
std::string KeyItemsJson(const vellumar::KeyScript& script) {
  std::string json = "[";
  for (const vellumar::ScriptItem& item : script.items) {
    if (item.kind != vellumar::ScriptItem::Kind::kKeys) continue;
    if (json.size() > 1) json += ',';
    json += "{\"keys\":[";
    for (std::size_t i = 0; i < item.keys.size(); ++i) {
      if (i > 0) json += ',';
      json += std::to_string(item.keys[i].word);
    }
    json += "],\"wait\":";
    json += item.wait_ms ? std::to_string(*item.wait_ms) : "null";
    json += '}';
  }
  return json + "]";
}

// A link's keys go to the page's player; a bad one is shown with its reason and the program
// starts as without it.
void ReadKeyLink() {
  const int length = JsKeyLinkLength();
  if (length < 0) return;
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  JsKeyLinkCopy(text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  try {
    JsPlayKeyLink(KeyItemsJson(vellumar::ParseKeyScript(text)).c_str());
  } catch (const vellumar::KeyScriptError& error) {
    JsBadKeyLink(error.what());
  }
}

// The module's messages (a bad link's reason, the failure line) in the page's own language, so
// that they read as one with the page's sentences around them.
void StartPageTranslation() {
  std::string language(static_cast<std::size_t>(JsPageLanguageLength()) + 1, '\0');
  JsPageLanguageCopy(language.data(), static_cast<int>(language.size()));
  language.resize(language.size() - 1);
  vellumar::StartTranslationFor(language);
}

}  // namespace

int main() {
  StartPageTranslation();
  ReadKeyLink();
  std::error_code ec;
  std::filesystem::current_path(kWorkDir, ec);
  vellumar::WebHost host;
  vellumar::PlatformOptions options;
  options.seed = static_cast<std::uint32_t>(JsRunSeed());
  options.data_dirs = {kWorkDir};
  const vellumar::RunResult result = vellumar::RunVellumar(host, options);
  if (result.unhandled_failure) {
    host.ReportFailure(vellumar::FailureReportText(*result.unhandled_failure));
  }
  host.Finish(result.exit_status);
  return result.exit_status;
}
