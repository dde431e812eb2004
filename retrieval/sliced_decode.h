#pragma once

#include "charset.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace MIYXMLHTTP {

// The body decoded as DecodeBody does, a slice of a few megabytes at a time, with a turn for pump
// between slices: an 80 MB page takes a tenth of a second and more to decode, longer than the window
// may go without handling its events. Nothing once pump answers false.
std::optional<std::u16string> DecodeInSlices(std::string_view body, Charset charset, const std::function<bool()>& pump);

} // namespace MIYXMLHTTP
