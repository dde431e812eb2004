#include "retrieval/gradual_release.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace MIYXMLHTTP {

namespace {

// About a millisecond of the system's work between two turns.
constexpr std::size_t StretchBytes = std::size_t{8} << 20;

// Drops the pages that lie wholly inside the buffer, a stretch at a time. The buffer is freed straight
// after, so what those pages would read as no longer matters; a drop that fails leaves its pages to
// that free.
void DropPages(void* data, std::size_t bytes, const std::function<bool()>& pause) {
    if (bytes < 2 * StretchBytes || !pause) {
        return;
    }
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    std::uintptr_t at = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + bytes) & ~(page - 1);
    while (at < end) {
        const std::uintptr_t length = std::min<std::uintptr_t>(StretchBytes, end - at);
        madvise(reinterpret_cast<void*>(at), length, MADV_DONTNEED);
        at += length;
        if (at < end && !pause()) {
            return;
        }
    }
}

template <typename Text> void Release(Text& buffer, const std::function<bool()>& pause) {
    DropPages(buffer.data(), buffer.capacity() * sizeof(typename Text::value_type), pause);
    Text().swap(buffer);
}

} // namespace

void ReleaseGradually(std::string& buffer, const std::function<bool()>& pause) { Release(buffer, pause); }

void ReleaseGradually(std::u16string& buffer, const std::function<bool()>& pause) { Release(buffer, pause); }

} // namespace MIYXMLHTTP
