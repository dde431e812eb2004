// The charset choice and the decoders on arbitrary bytes: decoding never fails and never yields more
// code units than bytes, and what the UTF-8 check calls valid decodes without a replacement.
#include "retrieval/charset.h"
#include "retrieval/sliced_decode.h"
#include "retrieval/utf.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::size_t split = size > 0 ? data[0] % (size + 1) : 0;
    const MIYXMLHTTP::Charset chosen = MIYXMLHTTP::ChooseCharset(body.substr(split), body.substr(0, split));
    // Choosing while decoding gives what choosing first and then decoding gives.
    if (MIYXMLHTTP::DecodePageInSlices(body.substr(split), body.substr(0, split), nullptr) !=
        MIYXMLHTTP::DecodeBody(body.substr(split), chosen)) {
        std::abort();
    }
    for (const MIYXMLHTTP::Charset charset : {chosen, MIYXMLHTTP::Charset::Utf8, MIYXMLHTTP::Charset::Gb18030}) {
        const std::u16string text = MIYXMLHTTP::DecodeBody(body, charset);
        if (text.size() > size) {
            std::abort();
        }
    }
    const MIYXMLHTTP::Utf8Shape shape = MIYXMLHTTP::ShapeOfUtf8(body);
    const std::u16string text = MIYXMLHTTP::FromUtf8(body);
    if (shape.valid) {
        // Valid UTF-8 decodes without a single replacement character, and back to the same bytes.
        if (text.find(u'\uFFFD') != std::u16string::npos && body.find("\xEF\xBF\xBD") == std::string_view::npos) {
            std::abort();
        }
        if (MIYXMLHTTP::ToUtf8(text) != body) {
            std::abort();
        }
        if (shape.multiByte != (text.size() < size)) {
            std::abort();
        }
    } else if (text.find(u'\uFFFD') == std::u16string::npos) {
        std::abort(); // what needed replacing shows a replacement
    }
    return 0;
}
