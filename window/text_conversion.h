#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

// Page text and Qt's strings are both UTF-16: converting is a plain copy of code units.
inline QString ToQString(std::u16string_view text) { return QStringView(text).toString(); }

inline std::u16string ToText(const QString& text) { return text.toStdU16String(); }

// The same code units without a copy, for text that is only read while the string lives.
inline std::u16string_view TextView(QStringView view) {
    return std::u16string_view(view.utf16(), static_cast<std::size_t>(view.size()));
}
inline std::u16string_view TextView(const QString& text) { return TextView(QStringView(text)); }
