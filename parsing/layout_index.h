#pragma once

#include "parsing/chapter_index.h"
#include "parsing/page_layout.h"

#include <span>
#include <string_view>

namespace Module1 {

// Scans an index page with every built-in layout that applies, in order, as the reader always has;
// when they found no entry, with the first of the other layouts that applies. Returns the layout that
// scanned last (the one whose next pages the caller follows), or nullptr when none applied. The
// signatures are sought with `pause` between stretches of a long page; a sink that no longer wants
// entries ends it all there.
const PageLayout* ExtractChapterIndex(std::u16string_view page, std::span<const PageLayout> layouts,
                                      ChapterListSink& sink, std::u16string_view address = {},
                                      const SearchBreak& pause = {});

} // namespace Module1
