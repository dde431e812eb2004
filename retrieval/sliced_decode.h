#pragma once

#include "retrieval/charset.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace MIYXMLHTTP {

// The body decoded as DecodeBody does, a megabyte or so at a time, with a turn for pump between
// slices: a page of many megabytes takes longer to decode than the window may go without handling its
// events. Nothing once pump answers false.
std::optional<std::u16string> DecodeInSlices(std::string_view body, Charset charset, const std::function<bool()>& pump);

// The page's text as ChooseCharset and DecodeBody give it, with the same turns for pump. A body that
// declares no charset is decoded as UTF-8 until a slice turns out not to be, and then as GB18030 from
// its start: it is not first checked whole for valid UTF-8 while the window waits.
std::optional<std::u16string> DecodePageInSlices(std::string_view body, std::string_view contentType,
                                                 const std::function<bool()>& pump);

} // namespace MIYXMLHTTP
