// The index scan with both marker sets: any page gives parallel lists and never more chapters than
// entries counted.
#include "fuzz/checking_sink.h"
#include "fuzz/fuzz_input.h"
#include "parsing/chapter_index.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string page = UnitsOf(data, size);
    for (const Module1::MarkerSet* markers : {&Module1::TableLayoutMarkers, &Module1::ListLayoutMarkers}) {
        CheckingSink sink;
        Module1::ExtractChapterIndex(page, *markers, sink);
        if (sink.addresses != sink.titles || sink.addresses > sink.entries) {
            std::abort();
        }
    }
    return 0;
}
