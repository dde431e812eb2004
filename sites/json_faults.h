#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Sites {

// A fault of a JSON text as its writer can mend it: the line it stands on and what is wrong, in Chinese.
struct JsonTextFault {
    int line = 1;
    std::u16string problem;
};

// The first fault of a UTF-8 JSON text, or nothing when it is sound. Qt's reader finds the syntax
// faults; where the token that is missing belongs on an earlier line than the one the reader stopped
// at, the fault names that line, and the other too when it cannot be sure. A text Qt takes is also
// refused for what Qt lets pass but a writer never means: a key twice in one object (Qt keeps the
// last), a string over a line break (most often a missing closing quote) and an unknown escape.
std::optional<JsonTextFault> JsonTextFaultOf(std::string_view bytes);

} // namespace Sites
