// The compiled message catalogue reader: gettext's own answers for the shipped catalogue, both
// byte orders, and damaged files refused rather than read past their end.
#include "shell/message_catalogue.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
// gettext, the reader's reference, is the Linux program's own; Windows has none.
#include <libintl.h>
#include <unistd.h>
#endif

#include <clocale>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/command_line.h"
#include "shell/system_arguments.h"

namespace vellumar {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Where each part of a catalogue made by MakeCatalogue lies, for tests that damage one.
constexpr std::size_t kCountAt = 8;
constexpr std::size_t kOriginalsAt = 12;
constexpr std::size_t kHeaderBytes = 28;

void PutWord(std::string& bytes, std::size_t at, std::uint32_t word, bool big_endian) {
  for (int i = 0; i < 4; ++i) {
    const int shift = big_endian ? 8 * (3 - i) : 8 * i;
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((word >> shift) & 0xFF);
  }
}

// A catalogue as msgfmt lays one out: the header, the two tables of (length, offset), then the
// texts each followed by a zero byte. The pairs are put in as given (msgfmt sorts them).
std::string MakeCatalogue(const Pairs& pairs, bool big_endian = false) {
  const auto count = static_cast<std::uint32_t>(pairs.size());
  const std::uint32_t originals = kHeaderBytes;
  const std::uint32_t translations = originals + 8 * count;
  std::string bytes(translations + 8 * count, '\0');
  PutWord(bytes, 0, 0x950412DE, big_endian);
  PutWord(bytes, kCountAt, count, big_endian);
  PutWord(bytes, kOriginalsAt, originals, big_endian);
  PutWord(bytes, 16, translations, big_endian);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    for (const bool translated : {false, true}) {
      const std::string& text = translated ? pairs[i].second : pairs[i].first;
      const std::size_t entry = (translated ? translations : originals) + 8 * i;
      PutWord(bytes, entry, static_cast<std::uint32_t>(text.size()), big_endian);
      PutWord(bytes, entry + 4, static_cast<std::uint32_t>(bytes.size()), big_endian);
      bytes += text;
      bytes += '\0';
    }
  }
  return bytes;
}

const Pairs kPairs = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"cannot read {}", "не могу прочитать {}"},
    {"the settings file {}", "файл настроек {}"},
    {"menu\x04open", "открыть"},            // a text with a context: not one Tr asks for
    {"one file\0many files", "один файл"},  // plural forms: neither
};

TEST(MessageCatalogue, FindsPlainTextsInEitherByteOrderAndNothingElse) {
  for (const bool big_endian : {false, true}) {
    Pairs pairs = kPairs;
    pairs[4].first = std::string("one file\0many files", 19);
    const auto catalogue = ReadMessageCatalogue(MakeCatalogue(pairs, big_endian));
    ASSERT_TRUE(catalogue) << "big endian " << big_endian;
    EXPECT_EQ(catalogue->Find("cannot read {}"), "не могу прочитать {}");
    EXPECT_EQ(catalogue->Find("the settings file {}"), "файл настроек {}");
    EXPECT_EQ(catalogue->Find(""), std::nullopt);  // the header is no message
    EXPECT_EQ(catalogue->Find("open"), std::nullopt);
    EXPECT_EQ(catalogue->Find("one file"), std::nullopt);
    EXPECT_EQ(catalogue->Find("cannot read"), std::nullopt);
    EXPECT_EQ(catalogue->size(), 2u);
  }
}

TEST(MessageCatalogue, RefusesDamagedFiles) {
  const std::string good = MakeCatalogue(kPairs);
  ASSERT_TRUE(ReadMessageCatalogue(good));
  // Each case damages the good file one way.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"shorter than its header", good.substr(0, kHeaderBytes - 1)},
      {"cut in its texts", good.substr(0, good.size() - 3)},
      {"not a catalogue", "Content-Type: text/plain; charset=UTF-8\n" + good},
      {"a later major revision",
       [&] {
         std::string b = good;
         PutWord(b, 4, 0x00010000, false);
         return b;
       }()},
      {"more entries than the file holds",
       [&] {
         std::string b = good;
         PutWord(b, kCountAt, 0x7FFFFFFF, false);
         return b;
       }()},
      {"a table past the end",
       [&] {
         std::string b = good;
         PutWord(b, kOriginalsAt, static_cast<std::uint32_t>(b.size() - 4), false);
         return b;
       }()},
      {"a text past the end",
       [&] {
         std::string b = good;
         PutWord(b, kHeaderBytes + 8 + 4, 0xFFFFFFF0, false);
         return b;
       }()},
      {"a text without its ending zero",
       [&] {
         std::string b = good;
         b[b.size() - 1] = 'x';
         return b;
       }()},
  };
  for (const auto& c : cases) EXPECT_FALSE(ReadMessageCatalogue(c.bytes)) << c.what;
}

#ifndef _WIN32
// The catalogue the build compiles from the Russian messages, read by this reader and by
// gettext: the same text for every message it holds, the usage text among them. gettext reads a
// copy under a name of its own (its domain is the file's name), so that Tr stays English.
TEST(MessageCatalogue, GivesGettextsTextsForTheShippedCatalogue) {
  constexpr const char* kTestDomain = "vellumar-catalogue-test";
  std::ifstream in("locale/ru/LC_MESSAGES/vellumar.mo", std::ios::binary);
  ASSERT_TRUE(in) << "the build compiles the catalogue beside the tests";
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const auto catalogue = ReadMessageCatalogue(bytes);
  ASSERT_TRUE(catalogue);
  ASSERT_GT(catalogue->size(), 0u);
  const std::filesystem::path copy_dir =
      std::filesystem::temp_directory_path() / ("vellumar-mo-" + std::to_string(::getpid()));
  std::filesystem::create_directories(copy_dir / "ru" / "LC_MESSAGES");
  std::ofstream(copy_dir / "ru" / "LC_MESSAGES" / (std::string(kTestDomain) + ".mo"),
                std::ios::binary)
      << bytes;
  const std::string english_usage = UsageText();  // Tr gives the English: nothing is bound

  const char* old_language = std::getenv("LANGUAGE");
  const std::optional<std::string> kept_language =
      old_language ? std::optional<std::string>(old_language) : std::nullopt;
  const std::string kept_locale = std::setlocale(LC_MESSAGES, nullptr);
  ::setenv("LANGUAGE", "ru", 1);
  std::setlocale(LC_MESSAGES, "C.UTF-8");
  bindtextdomain(kTestDomain, copy_dir.c_str());
  bind_textdomain_codeset(kTestDomain, "UTF-8");
  const auto usage = catalogue->Find(english_usage);
  ASSERT_TRUE(usage);
  EXPECT_TRUE(*usage == dgettext(kTestDomain, english_usage.c_str()));
  EXPECT_TRUE(*usage != english_usage);
  // Every message of the file: gettext is asked for each English text the reader found.
  const std::string raw = bytes;
  std::size_t checked = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\0' || i + 1 >= raw.size()) continue;
    const std::string candidate(raw.c_str() + i + 1);
    if (const auto mine = catalogue->Find(candidate)) {
      EXPECT_TRUE(*mine == dgettext(kTestDomain, candidate.c_str())) << candidate.substr(0, 60);
      ++checked;
    }
  }
  EXPECT_EQ(checked, catalogue->size());
  std::setlocale(LC_MESSAGES, kept_locale.c_str());
  std::filesystem::remove_all(copy_dir);
  if (kept_language) {
    ::setenv("LANGUAGE", kept_language->c_str(), 1);
  } else {
    ::unsetenv("LANGUAGE");
  }
}
#endif

TEST(ConsoleText, KeepsBackOnlyAnUnfinishedLastSequence) {
  const struct {
    std::string text;
    std::size_t kept;
  } cases[] = {
      {"", 0},
      {"plain", 0},
      {"\xD0\xB9", 0},          // й whole
      {"ab\xD0", 1},            // й's first byte
      {"\xE2\x80", 2},          // two of — 's three
      {"\xE2\x80\x94", 0},      // — whole
      {"x\xF0\x9F\x98", 3},     // three of four
      {"\xF0\x9F\x98\x80", 0},  // four of four
      {"\x80\x80", 0},          // stray continuation bytes: nothing will finish them
      {"\xD0\xB9\xD0", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(UnfinishedUtf8Tail(c.text), c.kept) << c.text;
}

}  // namespace
}  // namespace vellumar
