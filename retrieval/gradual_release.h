#pragma once

#include <functional>
#include <string>

namespace MIYXMLHTTP {

// Frees a buffer. A large one's memory goes back to the system a stretch at a time, with a call of
// pause between stretches, because the system takes a large buffer back page by page and the window
// would wait for all of it. pause answers false when it wants no more turns; the rest then goes at once.
void ReleaseGradually(std::string& buffer, const std::function<bool()>& pause);
void ReleaseGradually(std::u16string& buffer, const std::function<bool()>& pause);

} // namespace MIYXMLHTTP
