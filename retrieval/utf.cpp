#include "retrieval/utf.h"

#include "parsing/failure.h"
#include "retrieval/failure_numbers.h"

#include <cstdint>
#include <limits>
#include <unicode/ustring.h>

namespace MIYXMLHTTP {

namespace {

constexpr UChar32 Replacement = 0xFFFD;

// ICU counts in 32 bits. Pages are capped far below that; a longer text is refused, not cut.
int32_t IcuLength(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        throw Failure(FailureNumber::ClientSetup, "文字转换失败：文本过长");
    }
    return static_cast<int32_t>(size);
}

[[noreturn]] void ConversionFailed(UErrorCode status) {
    throw Failure(FailureNumber::ClientSetup, std::string("文字转换失败：") + u_errorName(status));
}

bool Failed(UErrorCode status) { return U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR; }

} // namespace

std::u16string FromUtf8(std::string_view utf8, int* replaced) {
    std::u16string text;
    AppendFromUtf8(text, utf8, replaced);
    return text;
}

void AppendFromUtf8(std::u16string& text, std::string_view utf8, int* replaced) {
    // Never more code units than bytes.
    const std::size_t start = text.size();
    text.resize(start + utf8.size());
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(text.data() + start), IcuLength(utf8.size()), &length, utf8.data(),
                         IcuLength(utf8.size()), Replacement, replaced, &status);
    if (U_FAILURE(status)) {
        text.resize(start);
        ConversionFailed(status);
    }
    text.resize(start + static_cast<std::size_t>(length));
}

std::string ToUtf8(std::u16string_view text) {
    // At most three bytes for every code unit: a surrogate pair of two units takes four.
    std::string utf8(text.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(utf8.data(), IcuLength(utf8.size()), &length, reinterpret_cast<const UChar*>(text.data()),
                       IcuLength(text.size()), Replacement, nullptr, &status);
    if (U_FAILURE(status)) {
        ConversionFailed(status);
    }
    utf8.resize(static_cast<std::size_t>(length));
    return utf8;
}

Utf8Shape ShapeOfUtf8(std::string_view bytes) {
    // Only measured: with no room to write, ICU still counts the units and the replacements.
    int32_t units = 0;
    int32_t replaced = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(nullptr, 0, &units, bytes.data(), IcuLength(bytes.size()), Replacement, &replaced, &status);
    if (Failed(status)) {
        ConversionFailed(status);
    }
    // Every character beyond ASCII takes more bytes than code units.
    return {replaced == 0, replaced == 0 && static_cast<std::size_t>(units) < bytes.size()};
}

} // namespace MIYXMLHTTP
