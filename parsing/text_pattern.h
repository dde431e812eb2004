#pragma once

#include <memory>
#include <string>
#include <string_view>

struct URegularExpression;

namespace Module1 {

// A compiled ICU regular expression. Page text is UTF-16 as ICU's own, so nothing is converted.
class TextPattern {
public:
    // Why a pattern does not compile: ICU's error name and the 1-based code unit where it stands
    // (0 when ICU does not say).
    struct Fault {
        std::string name;
        int32_t offset = 0;
    };

    // The pattern, or nothing with the fault filled in.
    static std::shared_ptr<const TextPattern> Compile(std::u16string_view pattern, Fault& fault);
    ~TextPattern();
    TextPattern(const TextPattern&) = delete;
    TextPattern& operator=(const TextPattern&) = delete;

    // Every match replaced by `with` ($1 and so on name groups). A replacement that names a group the
    // pattern lacks, or a match that runs past its time limit, leaves the text as it was.
    std::u16string ReplaceAll(std::u16string_view text, std::u16string_view with) const;
    // Whether `with` can stand for every match: no group it names is missing, no escape is broken.
    bool AcceptsReplacement(std::u16string_view with, Fault& fault) const;

private:
    explicit TextPattern(URegularExpression* compiled) : compiled_(compiled) {}
    URegularExpression* compiled_;
};

} // namespace Module1
