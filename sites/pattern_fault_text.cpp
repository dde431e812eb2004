/*
 * Turns an ICU error name into a Chinese explanation by searching a constant table from the top,
 * with one general text for names the table lacks.
 */
#include "sites/pattern_fault_text.h"

#include <algorithm>
#include <iterator>

namespace Sites {

namespace {

// Both views point at string literals, which live as long as the program, so the table owns no
// memory.
struct Explained {
    std::string_view name;
    std::u16string_view text;
};

// The faults a layout's writer meets; the rest (ICU's internal states, its limits) are rare enough to
// share the general text.
constexpr Explained Explanations[] = {
    {"U_REGEX_MISMATCHED_PAREN", u"括号不成对"},
    {"U_REGEX_MISSING_CLOSE_BRACKET", u"方括号 [ ] 不成对：缺少右方括号 ]"},
    {"U_REGEX_RULE_SYNTAX", u"写法不对，例如 * + ? 前面没有可重复的内容"},
    {"U_REGEX_BAD_ESCAPE_SEQUENCE", u"反斜杠 \\ 后面的字符不能这样转义"},
    {"U_REGEX_PROPERTY_SYNTAX", u"\\p{…} 里的字符属性写得不对"},
    {"U_REGEX_BAD_INTERVAL", u"重复次数 {m,n} 写得不对"},
    {"U_REGEX_MAX_LT_MIN", u"重复次数 {m,n} 里 n 小于 m"},
    {"U_REGEX_NUMBER_TOO_BIG", u"数字太大"},
    {"U_REGEX_INVALID_BACK_REF", u"\\1、\\2 这样的引用指向了不存在的括号"},
    {"U_REGEX_INVALID_FLAG", u"(?…) 里的选项字母无效"},
    {"U_REGEX_INVALID_RANGE", u"方括号里的范围写反了，例如 [z-a]"},
    {"U_REGEX_LOOK_BEHIND_LIMIT", u"(?<=…) 和 (?<!…) 里的内容必须有确定的最大长度"},
    {"U_REGEX_SET_CONTAINS_STRING", u"方括号里不能放多个字符组成的字符串"},
    {"U_REGEX_INVALID_CAPTURE_GROUP_NAME", u"分组名写得不对"},
    {"U_REGEX_PATTERN_TOO_BIG", u"正则表达式太长"},
    {"U_REGEX_UNIMPLEMENTED", u"用到了还不支持的写法"},
    {"U_INDEX_OUTOFBOUNDS_ERROR", u"$1、$2 指向了正则表达式里不存在的括号"},
    {"U_ILLEGAL_ARGUMENT_ERROR", u"写法不对"},
};

} // namespace

std::u16string PatternFaultText(std::string_view icuName) {
    // The match is exact, case included: "U_REGEX_MAX_LT_MIN" finds its row, while the same name
    // in lower case would get the general text.
    const auto found = std::find_if(std::begin(Explanations), std::end(Explanations),
                                    [icuName](const Explained& e) { return e.name == icuName; });
    // The end check must come first, since end points past the last row and has no text to read.
    return std::u16string(found != std::end(Explanations) ? found->text : u"写法不对");
}

} // namespace Sites
