#pragma once

#include <string_view>

namespace Module1 {

// The seven literal markers that delimit the entries of one index-page layout.
struct MarkerSet {
    std::u16string_view listStart;
    std::u16string_view entryOpen;
    std::u16string_view entryClose;
    std::u16string_view addressOpen;
    std::u16string_view addressClose;
    std::u16string_view titleOpen;
    std::u16string_view titleClose;
};

// Script names whose presence anywhere in a page tells its layout.
inline constexpr std::u16string_view TableLayoutSignature = u"jquery-1.4.2.min.js";
inline constexpr std::u16string_view ListLayoutSignature = u"Flashget_base64.js";

inline constexpr MarkerSet TableLayoutMarkers{
    u"<table", u" <td class=", u"</td>", u"href=\"", u"\" title", u"\">", u"</a>",
};

inline constexpr MarkerSet ListLayoutMarkers{
    u"<div class=\"book_chapter chapter_newwidth\">", u"<li>", u"</li>", u"href=\"", u"\"", u">", u"</a>",
};

// Receives the scan's results the moment they are found, as text: a title without its tags, both
// with their character references decoded. The views live only for the call: a sink that keeps them
// copies them.
class ChapterListSink {
public:
    virtual ~ChapterListSink() = default;
    virtual void AddAddress(std::u16string_view address) = 0;
    virtual void AddTitle(std::u16string_view title) = 0;
    virtual void CountEntry() = 0;
    // Asked after every entry: a sink whose list was taken over by a newer open stops the scan.
    virtual bool WantsMore() const { return true; }
};

// Reports every entry of the page's chapter list. An entry adds to both lists or to neither.
void ExtractChapterIndex(std::u16string_view page, const MarkerSet& markers, ChapterListSink& sink);

} // namespace Module1
