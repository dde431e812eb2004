// The index scan with both marker sets: any page gives parallel lists and never more chapters than
// entries counted.
#include "chapter_index.h"
#include "fuzz_input.h"

#include <cstdlib>

namespace {

struct CheckingSink : Module1::ChapterListSink {
    int addresses = 0;
    int titles = 0;
    int entries = 0;
    void AddAddress(std::u16string_view) override { ++addresses; }
    void AddTitle(std::u16string_view) override { ++titles; }
    void CountEntry() override {
        ++entries;
        if (addresses != titles) {
            std::abort();
        }
    }
};

} // namespace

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
