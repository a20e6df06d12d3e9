// The standard Russian keyboard layout read back as the Latin keys it sits on.
#include "input/russian_layout.h"

#include <string_view>
#include <utility>

#include "platform/cp866.h"

namespace vellumar {

namespace {

// The keys row by row; each Cyrillic letter stands at the place of its key's US character.
constexpr Cp866String kRussianSmall{u8"йцукенгшщзхъфывапролджэячсмитьбюё"};
constexpr std::string_view kUsSmall{"qwertyuiop[]asdfghjkl;'zxcvbnm,.`"};
constexpr Cp866String kRussianCapital{u8"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ"};
constexpr std::string_view kUsCapital{"QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>~"};

static_assert(kRussianSmall.size == kUsSmall.size() && kRussianCapital.size == kUsCapital.size());

}  // namespace

std::uint8_t LatinOnSameKey(std::uint8_t cp866) {
  const char byte = static_cast<char>(cp866);
  for (const auto& [russian, us] :
       {std::pair{kRussianSmall.view(), kUsSmall}, std::pair{kRussianCapital.view(), kUsCapital}}) {
    const std::size_t at = russian.find(byte);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(us[at]);
  }
  return cp866;
}

}  // namespace vellumar
