/*
 * Works on text by 1-based positions, with 0 for not found, and converts between numbers and text.
 * Arguments out of range, overflowing positions and text that is no number end in a thrown
 * Failure, so results need no error check. Searching and replacing run on MarkerSearch, which
 * counts from 0; Find translates between the two ways of counting.
 */
#include "parsing/text_primitives.h"

#include "parsing/failure.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Module1 {

namespace {

[[noreturn]] void FailInvalidArgument(const char* what) {
    throw Failure(FailureNumber::InvalidArgument, std::string("无效的过程调用或参数：") + what);
}

[[noreturn]] void FailOverflow() { throw Failure(FailureNumber::Overflow, "溢出：位置或长度超出 32 位整数范围"); }

[[noreturn]] void FailTypeMismatch() { throw Failure(FailureNumber::TypeMismatch, "类型不匹配：文本不是一个数字"); }

// Widens each char by itself, which is right for ASCII only, such as the digits to_chars writes.
std::u16string AsciiToText(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

} // namespace

Position Length(std::u16string_view text) {
    // Checked before the cast, which would otherwise turn an oversized length into a wrong
    // position.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<Position>::max())) {
        FailOverflow();
    }
    return static_cast<Position>(text.size());
}

Position AddPositions(Position a, Position b) {
    Position sum = 0;
    // Signed overflow is undefined in C++, so the builtin detects it instead of a test on the sum
    // afterwards.
    if (__builtin_add_overflow(a, b, &sum)) {
        FailOverflow();
    }
    return sum;
}

Position SubtractPositions(Position a, Position b) {
    Position difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) {
        FailOverflow();
    }
    return difference;
}

Position Find(Position start, std::u16string_view text, std::u16string_view marker) {
    return Find(start, text, MarkerSearch(marker));
}

Position Find(Position start, std::u16string_view text, const MarkerSearch& marker) {
    if (start < 1) {
        FailInvalidArgument("查找的起始位置小于 1");
    }
    // This comes before the test for an empty marker, so an empty text gives 0 even then, while in
    // other texts an empty marker is found at start itself.
    if (text.empty() || start > Length(text)) {
        return 0;
    }
    if (marker.Marker().empty()) {
        return start;
    }
    // Start 1 searches from index 0, and a find at index 4 is returned as 5.
    const std::size_t at = marker.In(text, static_cast<std::size_t>(start - 1));
    return at == std::u16string_view::npos ? 0 : static_cast<Position>(at + 1);
}

std::u16string_view CutView(std::u16string_view text, Position start, Position length) {
    if (start < 1) {
        FailInvalidArgument("截取的起始位置小于 1");
    }
    if (length < 0) {
        FailInvalidArgument("截取的长度为负数");
    }
    // substr throws when it starts past the end, so that case is answered here. A length that runs
    // past the end is merely shortened: start 3 and length 9 in "abcd" give "cd".
    if (start > Length(text)) {
        return {};
    }
    return text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length));
}

std::u16string Cut(std::u16string_view text, Position start, Position length) {
    return std::u16string(CutView(text, start, length));
}

std::u16string_view TrimSpacesView(std::u16string_view text) {
    // Only the ordinary space counts; tabs, line breaks and wide spaces stay.
    const std::size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(u' ');
    return text.substr(first, last - first + 1);
}

std::u16string TrimSpaces(std::u16string_view text) { return std::u16string(TrimSpacesView(text)); }

namespace {

// The text with find replaced from its first occurrence, at at, on.
std::u16string ReplacedFrom(std::u16string_view text, const MarkerSearch& search, std::size_t at,
                            std::u16string_view with) {
    const std::size_t findSize = search.Marker().size();
    const MarkerSearch::Bounds bounds = search.BoundsFor(text.size());
    std::u16string result;
    result.reserve(text.size());
    std::size_t from = 0;
    // The search resumes behind each occurrence in the original text, so finds never overlap and
    // inserted text is not searched again: replacing "aa" by "b" in "aaa" gives "ba". If at is
    // npos from the outset, the text is copied whole.
    for (; at != std::u16string_view::npos; at = search.In(text.data(), text.size(), bounds, from)) {
        result.append(text.data() + from, at - from);
        // A line break or so: unit by unit, where a copy call would cost more than the copy.
        for (const char16_t unit : with) {
            result.push_back(unit);
        }
        from = at + findSize;
    }
    result.append(text.substr(from));
    return result;
}

// The marker made ready once, not per find: a chapter body holds thousands of paragraph tags.
MarkerSearch SearchFor(std::u16string_view find) {
    // MarkerSearch never finds an empty marker, so without this test the text would come back
    // unchanged and the bad argument unnoticed.
    if (find.empty()) {
        FailInvalidArgument("要替换的文本为空");
    }
    return MarkerSearch(find);
}

} // namespace

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view find, std::u16string_view with) {
    const MarkerSearch search = SearchFor(find);
    return ReplacedFrom(text, search, search.In(text, 0), with);
}

std::optional<std::u16string> ReplacedIfFound(std::u16string_view text, std::u16string_view find,
                                              std::u16string_view with) {
    const MarkerSearch search = SearchFor(find);
    const std::size_t at = search.In(text, 0);
    // An empty optional tells the caller that nothing was found, and spares the copy ReplaceAll
    // would make.
    if (at == std::u16string_view::npos) {
        return std::nullopt;
    }
    return ReplacedFrom(text, search, at, with);
}

std::u16string ToLower(std::u16string_view text) {
    // Only ASCII letters: the program lower-cases solely to look for ASCII markers.
    std::u16string result(text);
    for (char16_t& unit : result) {
        if (unit >= u'A' && unit <= u'Z') {
            unit = static_cast<char16_t>(unit - u'A' + u'a');
        }
    }
    return result;
}

std::u16string NumberToText(int16_t x) { return NumberToText(static_cast<int32_t>(x)); }

std::u16string NumberToText(int32_t x) {
    // The longest result, -2147483648, takes 11 characters, so to_chars cannot run out of room and
    // ec needs no check.
    char buffer[16];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
    return AsciiToText(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

std::u16string NumberToText(double x) {
    // Whole values below 1e15 go through long long to keep plain digits: 100000.0 gives "100000",
    // where to_chars on the double would pick the shorter "1e+05". Negative zero becomes "0" here.
    if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e15) {
        char buffer[32];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(x));
        return AsciiToText(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }
    char buffer[64];
    // Writes the shortest text that reads back as the same double.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
    return AsciiToText(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

double TextToNumber(std::u16string_view text) {
    const std::u16string_view trimmed = TrimSpacesView(text);
    std::string ascii;
    ascii.reserve(trimmed.size());
    std::size_t i = 0;
    if (i < trimmed.size() && (trimmed[i] == u'+' || trimmed[i] == u'-')) {
        ascii.push_back(static_cast<char>(trimmed[i]));
        ++i;
    }
    bool digits = false;
    bool point = false;
    // Only digits and a single point may follow the sign, so "5." and ".5" pass, while an
    // exponent, a digit separator or an inner space is a type mismatch.
    for (; i < trimmed.size(); ++i) {
        const char16_t unit = trimmed[i];
        if (unit >= u'0' && unit <= u'9') {
            digits = true;
        } else if (unit == u'.' && !point) {
            point = true;
        } else {
            FailTypeMismatch();
        }
        ascii.push_back(static_cast<char>(unit));
    }
    // Catches an empty text, a lone sign and a lone point.
    if (!digits) {
        FailTypeMismatch();
    }
    const char* begin = ascii.data();
    if (*begin == '+') {
        ++begin; // from_chars takes no plus sign
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(begin, ascii.data() + ascii.size(), value);
    if (ec == std::errc::result_out_of_range) {
        FailOverflow();
    }
    if (ec != std::errc() || end != ascii.data() + ascii.size()) {
        FailTypeMismatch();
    }
    return value;
}

int32_t TextToInt32(std::u16string_view text) {
    const double rounded = std::nearbyint(TextToNumber(text)); // the default rounding mode sends halves to even
    // Tested before the cast, which is undefined for a double outside the range. Rounding comes
    // first, so 2147483647.4 still fits while 2147483647.5 rounds up to 2147483648 and overflows.
    if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max())) {
        FailOverflow();
    }
    return static_cast<int32_t>(rounded);
}

} // namespace Module1
