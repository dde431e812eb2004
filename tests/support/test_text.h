#pragma once

#include "retrieval/utf.h"

#include <fstream>
#include <sstream>
#include <string>

// Bytes of a fixture page from tests/fixtures.
inline std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(READER_FIXTURE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Source literals are UTF-8; pages and expectations are UTF-16.
inline std::u16string U16(std::string_view utf8) { return MIYXMLHTTP::FromUtf8(utf8); }
inline std::string U8(std::u16string_view text) { return MIYXMLHTTP::ToUtf8(text); }
