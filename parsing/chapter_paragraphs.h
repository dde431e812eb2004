#pragma once

#include <string>
#include <string_view>

namespace Module1 {

// A chapter's text as the paragraphs a book holds: one paragraph a line, each trimmed of blanks (ASCII,
// no-break and ideographic spaces) at both ends, empty lines dropped, lines joined by "\n" with none at
// the end. Line ends may be "\r\n", "\n" or "\r". Characters that no text file or XML document may hold
// (control characters other than tab, U+FFFE, U+FFFF, lone surrogates) become U+FFFD, so that every book
// file can take the paragraphs as they are. Empty when the text holds nothing but blanks.
std::u16string ChapterParagraphs(std::u16string_view text);

// The paragraphs as readers of novels expect them, whatever the site's own spacing: each starts with
// two ideographic spaces, and one blank line parts them. Lines end with "\r\n".
std::u16string TidyParagraphs(std::u16string_view text);

} // namespace Module1
