#include "layout_index.h"

namespace Module1 {

namespace {

// Passes everything on and notes whether an entry was seen, so that the reader's own layouts get
// their turn only on a page the built-ins could not read.
class CountingSink : public ChapterListSink {
public:
    explicit CountingSink(ChapterListSink& sink) : sink_(sink) {}
    void AddAddress(std::u16string_view address) override { sink_.AddAddress(address); }
    void AddTitle(std::u16string_view title) override { sink_.AddTitle(title); }
    void CountEntry() override {
        counted_ = true;
        sink_.CountEntry();
    }
    bool WantsMore() const override { return sink_.WantsMore(); }
    bool Counted() const noexcept { return counted_; }

private:
    ChapterListSink& sink_;
    bool counted_ = false;
};

} // namespace

const PageLayout* ExtractChapterIndex(std::u16string_view page, std::span<const PageLayout> layouts,
                                      ChapterListSink& sink, std::u16string_view address) {
    CountingSink counting(sink);
    const PageLayout* scanned = nullptr;
    for (const PageLayout& layout : layouts) {
        if (!layout.builtIn || !AppliesToIndex(layout, page, address)) {
            continue;
        }
        if (scanned != nullptr && !sink.WantsMore()) {
            return scanned;
        }
        ExtractChapterIndex(page, layout.index->Markers(), counting);
        scanned = &layout;
    }
    if (counting.Counted()) {
        return scanned;
    }
    for (const PageLayout& layout : layouts) {
        if (!layout.builtIn && AppliesToIndex(layout, page, address)) {
            ExtractChapterIndex(page, layout.index->Markers(), sink);
            return &layout;
        }
    }
    return scanned;
}

} // namespace Module1
