#pragma once

#include <string>
#include <string_view>

// Turns what a page wrote into what a reader sees: tags go, character references become the
// characters they name. The steps run in a fixed order, tags first, so that "&lt;b&gt;" shows as
// the text "<b>" rather than vanishing as a tag.
namespace Module1 {

// Removes every tag (a "<" followed by an ASCII letter, "/" or "!", through the next ">"); a "<"
// with no ">" behind it stays. Then decodes the references as DecodeReferences does.
void RemoveMarkup(std::u16string& text);

// The same for a chapter's body, whose lines the reader reads: a line break in the markup (<br>, <br/>,
// <br />, </p> and </div>, in any letter case) becomes "\r\n" where every other tag goes.
void RemoveBodyMarkup(std::u16string& text);

// Decodes decimal, hexadecimal and HTML named references. One that is unknown or lacks its ";"
// stays as written; a numeric one naming 0, a surrogate or a value past U+10FFFF becomes U+FFFD.
void DecodeReferences(std::u16string& text);

// The same for the index scan, which must not copy what needs no change: the text itself when it
// holds no "<" and no "&", otherwise the cleaned text in scratch.
std::u16string_view WithoutMarkup(std::u16string_view text, std::u16string& scratch);
std::u16string_view WithReferencesDecoded(std::u16string_view text, std::u16string& scratch);

} // namespace Module1
