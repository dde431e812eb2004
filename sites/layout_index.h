#pragma once

#include "parsing/chapter_index.h"
#include "parsing/signature_search.h"
#include "sites/page_layout.h"

#include <span>
#include <string>
#include <string_view>

namespace Sites {

// Whether a layout reads this page as an index: it has index rules, and the page's host (as HostOf
// reads the page's address) or one of its signatures says so.
bool AppliesToIndex(const PageLayout& layout, std::u16string_view page, std::u16string_view host,
                    const Module1::SearchBreak& pause = {});

// Scans an index page with every built-in layout that applies, in order, as the reader always has;
// when they found no entry, with the first of the other layouts that applies. Returns the layout that
// scanned last (the one whose next pages the caller follows), or nullptr when none applied. The
// signatures are sought with `pause` between stretches of a long page; a sink that no longer wants
// entries ends it all there.
const PageLayout* ExtractChapterIndex(std::u16string_view page, std::span<const PageLayout> layouts,
                                      Module1::ChapterListSink& sink, std::u16string_view host = {},
                                      const Module1::SearchBreak& pause = {});

// The address of the index's next page as the page writes it; empty when the layout gives none.
std::u16string IndexNextPage(std::u16string_view page, const PageLayout& layout);

} // namespace Sites
