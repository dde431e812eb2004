#include "retrieval/sliced_decode.h"

#include "retrieval/utf.h"

namespace MIYXMLHTTP {

namespace {

// A few milliseconds of decoding at the slower charset's pace.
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

enum class Decoded { Whole, Refused, Stopped };

// The body decoded into text a slice at a time by decode, which appends a slice's text and answers
// false when the slice shows the body is not in the charset it decodes.
template <typename DecodeSlice>
Decoded EachSlice(std::string_view body, const std::function<bool()>& pump, std::u16string& text,
                  const DecodeSlice& decode) {
    // Never more units than bytes. The memory is reserved, not written, so only the text decoded so
    // far is resident: the page never needs its bytes twice over.
    text.reserve(body.size());
    std::size_t from = 0;
    for (std::size_t cut = CutAfter(body, from); cut != 0; cut = CutAfter(body, from)) {
        if (!decode(body.substr(from, cut - from))) {
            return Decoded::Refused;
        }
        from = cut;
        if (pump && !pump()) {
            return Decoded::Stopped;
        }
    }
    return decode(body.substr(from)) ? Decoded::Whole : Decoded::Refused;
}

} // namespace

std::optional<std::u16string> DecodeInSlices(std::string_view body, Charset charset,
                                             const std::function<bool()>& pump) {
    std::u16string text;
    // Only the first slice can start with a byte-order mark, which AppendDecodedBody drops: the others start with '<'.
    const auto decode = [&](std::string_view slice) {
        AppendDecodedBody(text, slice, charset);
        return true;
    };
    if (EachSlice(body, pump, text, decode) == Decoded::Stopped) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::u16string> DecodePageInSlices(std::string_view body, std::string_view contentType,
                                                 const std::function<bool()>& pump) {
    const std::optional<Charset> declared = DeclaredCharset(body, contentType);
    // Looking for the declarations read the whole body; the window has its turn before decoding.
    if (body.size() > SliceBytes && pump && !pump()) {
        return std::nullopt;
    }
    if (declared) {
        return DecodeInSlices(body, *declared, pump);
    }
    // Valid UTF-8 is read as UTF-8; bytes that are all ASCII are the same text in GB18030, which
    // ChooseCharset picks for them. An undeclared body has no byte-order mark: that declares UTF-8.
    std::u16string text;
    const auto decodeValidUtf8 = [&](std::string_view slice) {
        int replaced = 0;
        AppendFromUtf8(text, slice, &replaced);
        return replaced == 0;
    };
    switch (EachSlice(body, pump, text, decodeValidUtf8)) {
    case Decoded::Whole:
        return text;
    case Decoded::Stopped:
        return std::nullopt;
    case Decoded::Refused:
        break;
    }
    if (pump && !pump()) {
        return std::nullopt;
    }
    return DecodeInSlices(body, Charset::Gb18030, pump);
}

} // namespace MIYXMLHTTP
