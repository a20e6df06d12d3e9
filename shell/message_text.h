// Texts from outside (file names, script tokens, options) made safe to put in a message.
#pragma once

#include <string>
#include <string_view>

namespace vellumar {

// `text` made safe to print on a terminal: control bytes, NUL, DEL, C1 controls and bytes that
// are not UTF-8 appear as \xHH; everything else is kept, so a message still shows the name.
[[nodiscard]] std::string EscapedForMessage(std::string_view text);
// The same in double quotes, for a message that names a file or a token.
[[nodiscard]] std::string QuotedForMessage(std::string_view text);

}  // namespace vellumar
