#include "parsing/text_pattern.h"

#include <unicode/uregex.h>

#include <climits>

namespace Module1 {

namespace {

constexpr int32_t MatchStepLimit = 1000;

// A clone per use: a compiled pattern keeps the text it last matched, and the layout holding it is
// shared and const.
struct Matcher {
    explicit Matcher(const URegularExpression* compiled) {
        UErrorCode status = U_ZERO_ERROR;
        regex = uregex_clone(compiled, &status);
        // A pattern that backtracks without end (such as "(a+)+$") must not hang the reader on one
        // chapter: past this many match steps (a fraction of a second) the text stays as it was.
        uregex_setTimeLimit(regex, MatchStepLimit, &status);
        if (U_FAILURE(status)) {
            uregex_close(regex);
            regex = nullptr;
        }
    }
    ~Matcher() { uregex_close(regex); }
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;
    URegularExpression* regex;
};

const UChar* Units(std::u16string_view text) { return text.empty() ? u"" : text.data(); }

// uregex_replaceAll with the result grown to what ICU asks for. Fails with ICU's status.
UErrorCode Replace(URegularExpression* regex, std::u16string_view text, std::u16string_view with, std::u16string& out) {
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(regex, Units(text), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        return status;
    }
    out.resize(text.size() + 16);
    int32_t needed = uregex_replaceAll(regex, Units(with), static_cast<int32_t>(with.size()), out.data(),
                                       static_cast<int32_t>(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING) {
        status = U_ZERO_ERROR;
        out.resize(static_cast<std::size_t>(needed) + 1);
        uregex_reset(regex, 0, &status);
        needed = uregex_replaceAll(regex, Units(with), static_cast<int32_t>(with.size()), out.data(),
                                   static_cast<int32_t>(out.size()), &status);
    }
    if (U_FAILURE(status)) {
        return status;
    }
    out.resize(static_cast<std::size_t>(needed));
    return U_ZERO_ERROR;
}

} // namespace

std::shared_ptr<const TextPattern> TextPattern::Compile(std::u16string_view pattern, Fault& fault) {
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    if (pattern.size() > INT32_MAX) {
        fault = {"U_REGEX_PATTERN_TOO_BIG", 0};
        return nullptr;
    }
    URegularExpression* compiled =
        uregex_open(Units(pattern), static_cast<int32_t>(pattern.size()), 0, &where, &status);
    if (U_FAILURE(status)) {
        uregex_close(compiled);
        fault = {u_errorName(status), where.offset >= 0 ? where.offset + 1 : 0};
        return nullptr;
    }
    return std::shared_ptr<const TextPattern>(new TextPattern(compiled));
}

TextPattern::~TextPattern() { uregex_close(compiled_); }

std::u16string TextPattern::ReplaceAll(std::u16string_view text, std::u16string_view with) const {
    Matcher matcher(compiled_);
    std::u16string out;
    if (matcher.regex == nullptr || U_FAILURE(Replace(matcher.regex, text, with, out))) {
        return std::u16string(text);
    }
    return out;
}

bool TextPattern::AcceptsReplacement(std::u16string_view with, Fault& fault) const {
    // ICU checks a replacement only at a match; the pattern's own groups are all there to be named, so
    // a text matched by a pattern of any shape cannot be built here. Instead every $n is checked
    // against the group count, which is what ICU would refuse.
    UErrorCode status = U_ZERO_ERROR;
    const int32_t groups = uregex_groupCount(compiled_, &status);
    for (std::size_t i = 0; i < with.size(); ++i) {
        if (with[i] == u'\\') {
            ++i; // the next unit stands for itself
            if (i == with.size()) {
                fault = {"U_REGEX_BAD_ESCAPE_SEQUENCE", static_cast<int32_t>(i)};
                return false;
            }
        } else if (with[i] == u'$') {
            if (i + 1 == with.size() || with[i + 1] < u'0' || with[i + 1] > u'9') {
                if (i + 1 < with.size() && with[i + 1] == u'{') {
                    continue; // a named group: ICU resolves it against the pattern at the match
                }
                fault = {"U_REGEX_INVALID_CAPTURE_GROUP_NAME", static_cast<int32_t>(i + 1)};
                return false;
            }
            // ICU reads as many digits as still name a group; the first alone must.
            if (with[i + 1] - u'0' > groups) {
                fault = {"U_INDEX_OUTOFBOUNDS_ERROR", static_cast<int32_t>(i + 1)};
                return false;
            }
        }
    }
    return true;
}

} // namespace Module1
