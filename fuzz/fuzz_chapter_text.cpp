// The chapter text and the delimited cut: any page and title give a result, and the result of a
// known layout always begins with a line break (the title line itself may lose markup to the
// replacements, which run over it too).
#include "fuzz/fuzz_input.h"
#include "parsing/chapter_text.h"
#include "parsing/text_between.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string input = UnitsOf(data, size);
    const auto [title, page] = SplitAtNul(input);
    const std::u16string text = Module1::ExtractChapterText(page, title);
    if (!text.empty() && text.compare(0, 2, u"\r\n") != 0) {
        std::abort();
    }
    // Markers taken from the page itself, so that they are found.
    if (page.size() >= 4) {
        const std::u16string between = Module1::TextBetween(page, page.substr(0, 2), page.substr(page.size() - 2));
        if (between.size() > page.size()) {
            std::abort();
        }
    }
    return 0;
}
