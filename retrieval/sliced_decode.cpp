#include "sliced_decode.h"

namespace MIYXMLHTTP {

namespace {

// About 4 ms of decoding at the slower charset's pace.
constexpr std::size_t SliceBytes = std::size_t{1} << 20;
// How far back from a slice's end a cut is sought.
constexpr std::size_t CutWindow = std::size_t{1} << 16;

// Where the slice that starts at from ends: just before a '<'. In UTF-8 and GB18030 alike that byte is
// a character of its own and never part of another, so each slice decodes to exactly what the same
// bytes give within the whole body, broken sequences included. 0 when the rest goes in one slice.
std::size_t CutAfter(std::string_view body, std::size_t from) {
    if (body.size() - from <= SliceBytes) {
        return 0;
    }
    const std::size_t end = from + SliceBytes;
    const std::size_t at = body.substr(0, end).rfind('<');
    return at != std::string_view::npos && at + CutWindow >= end && at > from ? at : 0;
}

} // namespace

std::optional<std::u16string> DecodeInSlices(std::string_view body, Charset charset,
                                             const std::function<bool()>& pump) {
    std::u16string text;
    // Never more units than bytes. The memory is reserved, not written, so only the text decoded so
    // far is resident: the page never needs its bytes twice over.
    text.reserve(body.size());
    std::size_t from = 0;
    // Only the first slice can start with a byte-order mark: the others start with '<'.
    for (std::size_t cut = CutAfter(body, from); cut != 0; cut = CutAfter(body, from)) {
        text += DecodeBody(body.substr(from, cut - from), charset);
        from = cut;
        if (pump && !pump()) {
            return std::nullopt;
        }
    }
    text += DecodeBody(body.substr(from), charset);
    return text;
}

} // namespace MIYXMLHTTP
