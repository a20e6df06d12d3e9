// Reads a headless run's text log and prints what the window would say of each announcement,
// one per line as "KIND<tab>SPOKEN" (closed windows, which are not said, left out), so that a
// test can hold what a speech service heard against the program's own reading of its texts.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "shell/spoken_text.h"

namespace {

using vellumar::Announcement;
using vellumar::AnnouncementKind;

constexpr AnnouncementKind kKinds[] = {AnnouncementKind::kWindow, AnnouncementKind::kMessage,
                                       AnnouncementKind::kAlert,  AnnouncementKind::kEcho,
                                       AnnouncementKind::kStatus, AnnouncementKind::kClosed};

void Print(const Announcement& told) {
  if (told.kind == AnnouncementKind::kClosed) return;
  const std::string spoken = vellumar::SpokenAnnouncement(told);
  if (spoken.empty()) return;
  std::cout << vellumar::AnnouncementKindName(told.kind) << '\t' << spoken << '\n';
  // A window's lines, each as the table reads it, for a test to find them in the whole.
  if (told.kind != AnnouncementKind::kWindow) return;
  for (const std::string& line : told.lines) {
    std::cout << "line\t" << vellumar::SpokenRussian(line) << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: spoken_log TEXT_LOG\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "spoken_log: cannot read " << argv[1] << '\n';
    return 1;
  }
  bool open = false;
  Announcement told;
  std::string text;
  while (std::getline(in, text)) {
    if (text.starts_with('\t')) {
      if (!open) return std::cerr << "spoken_log: a line before any announcement\n", 1;
      told.lines.push_back(text.substr(1));
      continue;
    }
    if (open) Print(told);
    // MS KIND TITLE
    const auto first = text.find(' ');
    const auto second = first == std::string::npos ? first : text.find(' ', first + 1);
    if (second == std::string::npos)
      return std::cerr << "spoken_log: bad line: " << text << '\n', 1;
    const std::string_view kind = std::string_view(text).substr(first + 1, second - first - 1);
    told = {};
    bool known = false;
    for (const AnnouncementKind k : kKinds) {
      if (vellumar::AnnouncementKindName(k) == kind) told.kind = k, known = true;
    }
    if (!known) return std::cerr << "spoken_log: unknown kind " << kind << '\n', 1;
    told.title = text.substr(second + 1);
    open = true;
  }
  if (open) Print(told);
  return 0;
}
