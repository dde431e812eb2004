#include "sites/json_faults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <algorithm>
#include <vector>

namespace Sites {

namespace {

constexpr std::size_t None = std::string_view::npos;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int LineAt(std::string_view bytes, std::size_t at) {
    return 1 + static_cast<int>(std::count(
                   bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at, bytes.size())), '\n'));
}

// The last unit before `at` that is not blank; None when there is none.
std::size_t LastTokenBefore(std::string_view bytes, std::size_t at) {
    for (std::size_t i = std::min(at, bytes.size()); i > 0; --i) {
        if (!IsBlank(bytes[i - 1])) {
            return i - 1;
        }
    }
    return None;
}

// A string of the text: the units of its two quotes; close is None for one that never ends.
struct StringSpan {
    std::size_t open;
    std::size_t close;
};

// Every string, found from the quotes alone: in a text Qt has read up to a fault, that is exact.
std::vector<StringSpan> Strings(std::string_view bytes) {
    std::vector<StringSpan> strings;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '"') {
            continue;
        }
        std::size_t j = i + 1;
        while (j < bytes.size() && bytes[j] != '"') {
            j += bytes[j] == '\\' ? 2 : 1;
        }
        if (j >= bytes.size()) {
            strings.push_back({i, None});
            break;
        }
        strings.push_back({i, j});
        i = j;
    }
    return strings;
}

const StringSpan* StringClosingAt(const std::vector<StringSpan>& strings, std::size_t close) {
    const auto found =
        std::find_if(strings.begin(), strings.end(), [close](const StringSpan& s) { return s.close == close; });
    return found != strings.end() ? &*found : nullptr;
}

bool SpansLines(std::string_view bytes, const StringSpan& s) {
    return bytes.substr(s.open, s.close - s.open).find_first_of("\r\n") != None;
}

QString Text(std::string_view bytes, const StringSpan& s) {
    const std::string_view raw = bytes.substr(s.open, s.close + 1 - s.open);
    if (raw.find('\\') == None) {
        return QString::fromUtf8(raw.substr(1, raw.size() - 2));
    }
    const QByteArray wrapped = '[' + QByteArray(raw.data(), static_cast<qsizetype>(raw.size())) + ']';
    return QJsonDocument::fromJson(wrapped).array().at(0).toString();
}

JsonTextFault Fault(int line, const QString& problem) { return {line, problem.toStdU16String()}; }

const QString CrossesLines = QStringLiteral("字符串不能跨行：缺少右边的双引号 \"，或换行要写成 \\n");

// The fault Qt's reader stopped at. Its offset stands just behind the first unit it could not take,
// or at the end of the text.
JsonTextFault SyntaxFault(std::string_view bytes, QJsonParseError::ParseError error, std::size_t offset, bool atEnd) {
    const std::vector<StringSpan> strings = Strings(bytes);
    const std::size_t stop = std::min(offset, bytes.size());
    const std::size_t next = stop > 0 ? stop - 1 : 0; // the unit the reader stumbled on
    const std::size_t before = LastTokenBefore(bytes, next);
    const int nextLine = LineAt(bytes, next);
    const int beforeLine = before == None ? 1 : LineAt(bytes, before);
    const StringSpan* lastString = before == None ? nullptr : StringClosingAt(strings, before);
    // Qt reads a line break inside a string as part of it: a quote left out then pairs with the next
    // string's, and the reader stumbles only behind it. The quote belongs on the line the string began.
    if (lastString != nullptr && SpansLines(bytes, *lastString)) {
        return Fault(LineAt(bytes, lastString->open), CrossesLines);
    }
    // Something missing between the last token and the next belongs behind the last; a line apart, the
    // writer may have meant either, so both are named.
    const auto missing = [&](const QString& what, const QString& atTheEnd) {
        if (atEnd) {
            return Fault(beforeLine, QStringLiteral("文件在这里意外结束，缺少") + atTheEnd);
        }
        if (beforeLine == nextLine) {
            return Fault(nextLine, QStringLiteral("这里缺少") + what);
        }
        return Fault(beforeLine, QStringLiteral("这一行末尾（或第 %1 行开头）缺少").arg(nextLine) + what);
    };
    const char stumbled = next < bytes.size() ? bytes[next] : '\0';
    const char last = before == None ? '\0' : bytes[before];
    switch (error) {
    case QJsonParseError::UnterminatedObject:
        if (!atEnd && stumbled != '"' && stumbled != '}' && (last == '{' || last == ',')) {
            return Fault(nextLine, QStringLiteral("键名要用双引号 \" 括起来"));
        }
        return missing(QStringLiteral("逗号 , 或右花括号 }"), QStringLiteral("右花括号 }"));
    case QJsonParseError::UnterminatedArray:
    case QJsonParseError::MissingValueSeparator:
        return missing(QStringLiteral("逗号 , 或右方括号 ]"), QStringLiteral("右方括号 ]"));
    case QJsonParseError::MissingNameSeparator:
        if (lastString != nullptr) {
            return Fault(beforeLine, QStringLiteral("键“%1”后面缺少冒号 :").arg(Text(bytes, *lastString)));
        }
        return missing(QStringLiteral("冒号 :"), QStringLiteral("冒号 :"));
    case QJsonParseError::MissingObject:
        if (last == ',' && (stumbled == '}' || stumbled == ']')) {
            const QString close = stumbled == '}' ? QStringLiteral("右花括号 }") : QStringLiteral("右方括号 ]");
            if (beforeLine == nextLine) {
                return Fault(nextLine, close + QStringLiteral(" 前多了一个逗号"));
            }
            return Fault(
                beforeLine,
                QStringLiteral("这一行末尾多了一个逗号：第 %1 行的%2 前面不能有逗号").arg(nextLine).arg(close));
        }
        if (last == ':') {
            return missing(QStringLiteral("冒号 : 后面的值"), QStringLiteral("冒号 : 后面的值"));
        }
        return missing(QStringLiteral("一个值"), QStringLiteral("一个值或右括号"));
    case QJsonParseError::UnterminatedString: {
        const auto open =
            std::find_if(strings.begin(), strings.end(), [](const StringSpan& s) { return s.close == None; });
        return Fault(open != strings.end() ? LineAt(bytes, open->open) : beforeLine,
                     QStringLiteral("字符串没有结束：缺少右边的双引号 \""));
    }
    case QJsonParseError::GarbageAtEnd: {
        const std::size_t more = bytes.find_first_not_of(" \t\r\n", next);
        return Fault(LineAt(bytes, more), QStringLiteral("整个文件应当只有一个 { } 对象，这里多出了内容"));
    }
    case QJsonParseError::IllegalEscapeSequence:
    case QJsonParseError::IllegalUTF8String: // a backslash before a character of several units; the bytes are UTF-8
        return Fault(nextLine,
                     QStringLiteral("字符串里有无效的转义；\\u 后面应当是四位十六进制数，反斜杠本身要写成 \\\\"));
    case QJsonParseError::DeepNesting:
        return Fault(nextLine, QStringLiteral("嵌套太深"));
    default: {
        // A value the reader cannot read. It stops on the unit behind the value's first, at the value's
        // first, or on the line break behind a word: whichever it is, that is the word.
        std::size_t word = next;
        if (IsBlank(stumbled) && before != None) {
            word = before;
        } else if (std::string_view("[{,:").find(stumbled) != None && stop < bytes.size()) {
            word = stop;
        }
        const char first = word < bytes.size() ? bytes[word] : '\0';
        if (first == '\'' || (word > 0 && bytes[word - 1] == '\'')) {
            return Fault(LineAt(bytes, word), QStringLiteral("字符串要用双引号 \" 括起来，不能用单引号"));
        }
        if (first == '-' || (first >= '0' && first <= '9')) {
            return Fault(LineAt(bytes, word), QStringLiteral("这个数写得不对"));
        }
        return Fault(LineAt(bytes, word),
                     QStringLiteral("这里应当是一个值（用双引号括起来的字符串、数字、[ ]、{ }、true、false 或 null）"));
    }
    }
}

// What Qt took but the writer cannot have meant, found in one walk over the sound text.
std::optional<JsonTextFault> AcceptedFault(std::string_view bytes) {
    struct Level {
        bool object;
        bool expectsKey;
        std::vector<QString> keys;
    };
    std::vector<Level> levels;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        switch (bytes[i]) {
        case '{':
        case '[':
            levels.push_back({bytes[i] == '{', bytes[i] == '{', {}});
            break;
        case '}':
        case ']':
            if (!levels.empty()) {
                levels.pop_back();
            }
            break;
        case ',':
            if (!levels.empty()) {
                levels.back().expectsKey = levels.back().object;
            }
            break;
        case ':':
            if (!levels.empty()) {
                levels.back().expectsKey = false;
            }
            break;
        case '"': {
            StringSpan s{i, i + 1};
            // Qt took the text, so every string ends; the bound is for a text it took that this misreads.
            for (; s.close < bytes.size() && bytes[s.close] != '"'; ++s.close) {
                if (bytes[s.close] == '\\' && s.close + 1 < bytes.size()) {
                    ++s.close;
                    if (std::string_view("\"\\/bfnrtu").find(bytes[s.close]) == None) {
                        // The unit behind the backslash may begin a character of several.
                        const QString escaped = QString::fromUtf8(bytes.substr(s.close, 4)).left(1);
                        return Fault(
                            LineAt(bytes, s.close),
                            QStringLiteral("字符串里的“\\%1”不是有效的转义；反斜杠本身要写成 \\\\").arg(escaped));
                    }
                } else if (static_cast<unsigned char>(bytes[s.close]) < 0x20) {
                    return Fault(LineAt(bytes, s.open),
                                 bytes[s.close] == '\n' || bytes[s.close] == '\r'
                                     ? CrossesLines
                                     : QStringLiteral("字符串里不能直接写控制字符，制表符要写成 \\t"));
                }
            }
            if (!levels.empty() && levels.back().expectsKey) {
                const QString key = Text(bytes, s);
                std::vector<QString>& keys = levels.back().keys;
                if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
                    return Fault(LineAt(bytes, s.open), QStringLiteral("键“%1”出现了两次").arg(key));
                }
                keys.push_back(key);
            }
            i = s.close;
            break;
        }
        default:
            break;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<JsonTextFault> JsonTextFaultOf(std::string_view bytes) {
    if (std::all_of(bytes.begin(), bytes.end(), IsBlank)) {
        return Fault(LineAt(bytes, bytes.size()), QStringLiteral("文件是空的，应当是一个 { } 对象"));
    }
    const QByteArray text(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QJsonParseError error;
    QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        // Whether the reader ran out of text: with a stray unit behind it, it then stops past the end.
        QJsonParseError extended;
        QJsonDocument::fromJson(text + " \x01", &extended);
        return SyntaxFault(bytes, error.error, static_cast<std::size_t>(std::max(0, error.offset)),
                           extended.offset > text.size());
    }
    return AcceptedFault(bytes);
}

} // namespace Sites
