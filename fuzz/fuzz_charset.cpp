// The charset choice and the decoder on arbitrary bytes: decoding never fails and never yields more
// code units than bytes.
#include "charset.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::size_t split = size > 0 ? data[0] % (size + 1) : 0;
    const MIYXMLHTTP::Charset chosen = MIYXMLHTTP::ChooseCharset(body.substr(split), body.substr(0, split));
    for (const MIYXMLHTTP::Charset charset : {chosen, MIYXMLHTTP::Charset::Utf8, MIYXMLHTTP::Charset::Gbk}) {
        const std::u16string text = MIYXMLHTTP::DecodeBody(body, charset);
        if (text.size() > size) {
            std::abort();
        }
    }
    bool multi = false;
    if (MIYXMLHTTP::IsValidUtf8(body, &multi)) {
        // Valid UTF-8 decodes without a single replacement character.
        const std::u16string text = MIYXMLHTTP::DecodeBody(body, MIYXMLHTTP::Charset::Utf8);
        if (text.find(u'\uFFFD') != std::u16string::npos && body.find("\xEF\xBF\xBD") == std::string_view::npos) {
            std::abort();
        }
    }
    return 0;
}
