#pragma once

#include <functional>
#include <string>

namespace MIYXMLHTTP {

// Frees a buffer. A large one's memory goes back to the system a stretch at a time, with a call of
// pause between stretches: given back at once, the 140 MB text of a million-entry index held the
// window for 18 ms. pause answers false when it wants no more turns; the rest then goes at once.
void ReleaseGradually(std::string& buffer, const std::function<bool()>& pause);
void ReleaseGradually(std::u16string& buffer, const std::function<bool()>& pause);

} // namespace MIYXMLHTTP
