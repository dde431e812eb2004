#pragma once

#include <QString>

#include <string>
#include <string_view>

// Page text and Qt's strings are both UTF-16: converting is a plain copy of code units.
inline QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::u16string ToText(const QString& text) { return text.toStdU16String(); }

// The same code units without a copy, for reading a caption that is only parsed.
inline std::u16string_view TextView(const QString& text) {
    return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}
