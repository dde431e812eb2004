/*
 * Reads a JSON text by recursive descent into a tree of JsonValue, each carrying the line it
 * starts on. Value looks at one character to choose the reading method; Object and Array come back
 * to Value through the shared loop in Items. The methods share one position and one line count, so
 * each leaves the position just past what it read. Fail writes the first fault, and the empty
 * results then pass straight up, so no later fault overwrites it.
 */
#include "sites/json_with_lines.h"

namespace {

class Reader {
public:
    Reader(const QString& text, JsonFault& fault) : text_(text), fault_(fault) {}

    std::optional<JsonValue> Document() {
        SkipBlanks();
        if (AtEnd()) {
            return Fail(QStringLiteral("文件是空的，应当是一个 { } 对象"));
        }
        std::optional<JsonValue> value = Value(0);
        if (!value) {
            return std::nullopt;
        }
        SkipBlanks();
        if (!AtEnd()) {
            return Fail(QStringLiteral("整个文件应当只有一个 { } 对象，这里多出了内容"));
        }
        return value;
    }

private:
    // The outermost value has depth 0, so 65 arrays inside one another are read and a value inside
    // the innermost is refused. The limit bounds the recursion and with it the stack.
    static constexpr int MaxDepth = 64;

    bool AtEnd() const { return at_ >= text_.size(); }
    // The null QChar given at the end equals none of the characters the callers test for, so they
    // may peek without asking AtEnd first.
    QChar Peek() const { return AtEnd() ? QChar() : text_[at_]; }

    std::nullopt_t Fail(const QString& problem) {
        fault_ = {line_, problem};
        return std::nullopt;
    }

    // The one place where line_ goes up. That is enough because a raw line break inside a string
    // is a fault, and numbers and literals cannot hold one.
    void SkipBlanks() {
        while (!AtEnd()) {
            const QChar c = text_[at_];
            if (c == u'\n') {
                ++line_;
            } else if (c != u' ' && c != u'\t' && c != u'\r') {
                return;
            }
            ++at_;
        }
    }

    // Moves only on a match, so a failed try leaves the position for the next word. What follows
    // the word is left to the caller: in [truex] Items finds no comma at the x.
    bool Literal(const char16_t* word) {
        const QString expected = QString::fromUtf16(word);
        if (text_.mid(at_, expected.size()) != expected) {
            return false;
        }
        at_ += expected.size();
        return true;
    }

    std::optional<JsonValue> Value(int depth) {
        if (depth > MaxDepth) {
            return Fail(QStringLiteral("嵌套太深"));
        }
        SkipBlanks();
        JsonValue value;
        // Taken after the blanks, so an object or array keeps the line of its opening bracket
        // although line_ moves on with its contents.
        value.line = line_;
        const QChar c = Peek();
        if (c == u'{') {
            return Object(std::move(value), depth);
        }
        if (c == u'[') {
            return Array(std::move(value), depth);
        }
        if (c == u'"') {
            value.kind = JsonValue::Kind::String;
            if (!String(value.text)) {
                return std::nullopt;
            }
            return value;
        }
        if (c == u'-' || (c >= u'0' && c <= u'9')) {
            return Number(std::move(value));
        }
        if (Literal(u"true") || Literal(u"false")) {
            value.kind = JsonValue::Kind::Bool;
            // The last two letters tell which word matched: true ends in "ue", false in "se".
            value.boolean = text_[at_ - 1] == u'e' && text_[at_ - 2] == u'u';
            return value;
        }
        if (Literal(u"null")) {
            return value;
        }
        if (AtEnd()) {
            return Fail(QStringLiteral("文件在这里意外结束，缺少一个值或右括号"));
        }
        if (c == u'\'') {
            return Fail(QStringLiteral("字符串要用双引号 \" 括起来，不能用单引号"));
        }
        return Fail(QStringLiteral("这里应当是一个值（字符串、数字、[ ] 或 { }），却是“%1”").arg(c));
    }

    // The items of an object or an array, separated by commas, up to `close`: each read by `item`,
    // which fails with its own fault. The bracket is named in the faults as `closeName`.
    template <typename Item> bool Items(char16_t close, const QString& closeName, const Item& item) {
        ++at_; // the opening bracket
        SkipBlanks();
        if (Peek() == close) {
            ++at_;
            return true;
        }
        // An empty pair of brackets was dealt with above, so a closing bracket met at the top of
        // this loop can only follow a comma, as in [1,].
        while (true) {
            SkipBlanks();
            if (Peek() == close) {
                Fail(QStringLiteral("%1 前多了一个逗号").arg(closeName));
                return false;
            }
            if (AtEnd()) {
                Fail(QStringLiteral("文件在这里意外结束，缺少%1").arg(closeName));
                return false;
            }
            if (!item()) {
                return false;
            }
            SkipBlanks();
            if (Peek() == u',') {
                ++at_;
                continue;
            }
            if (Peek() == close) {
                ++at_;
                return true;
            }
            Fail(AtEnd() ? QStringLiteral("文件在这里意外结束，缺少%1").arg(closeName)
                         : QStringLiteral("这里缺少逗号 , 或%1").arg(closeName));
            return false;
        }
    }

    std::optional<JsonValue> Object(JsonValue value, int depth) {
        value.kind = JsonValue::Kind::Object;
        const bool read = Items(u'}', QStringLiteral("右花括号 }"), [&] {
            if (Peek() != u'"') {
                Fail(QStringLiteral("键名要用双引号 \" 括起来"));
                return false;
            }
            // Kept now because the value may run over many lines before the key is stored.
            const int keyLine = line_;
            QString key;
            if (!String(key)) {
                return false;
            }
            for (const QString& earlier : value.keys) {
                if (earlier == key) {
                    line_ = keyLine;
                    Fail(QStringLiteral("键“%1”出现了两次").arg(key));
                    return false;
                }
            }
            SkipBlanks();
            if (Peek() != u':') {
                Fail(QStringLiteral("键“%1”后面缺少冒号 :").arg(key));
                return false;
            }
            ++at_;
            std::optional<JsonValue> member = Value(depth + 1);
            if (!member) {
                return false;
            }
            // The three lists grow together, and only once the value is read, so one index names
            // the same member in each. JsonValue::Member relies on this.
            value.keys.push_back(std::move(key));
            value.members.push_back(std::move(*member));
            value.keyLines.push_back(keyLine);
            return true;
        });
        return read ? std::optional<JsonValue>(std::move(value)) : std::nullopt;
    }

    std::optional<JsonValue> Array(JsonValue value, int depth) {
        value.kind = JsonValue::Kind::Array;
        const bool read = Items(u']', QStringLiteral("右方括号 ]"), [&] {
            std::optional<JsonValue> item = Value(depth + 1);
            if (!item) {
                return false;
            }
            value.items.push_back(std::move(*item));
            return true;
        });
        return read ? std::optional<JsonValue>(std::move(value)) : std::nullopt;
    }

    std::optional<JsonValue> Number(JsonValue value) {
        const qsizetype start = at_;
        while (!AtEnd() && QStringView(u"+-0123456789.eE").contains(text_[at_])) {
            ++at_;
        }
        bool ok = false;
        value.number = text_.mid(start, at_ - start).toDouble(&ok);
        if (!ok) {
            return Fail(QStringLiteral("“%1”不是一个数").arg(text_.mid(start, at_ - start)));
        }
        value.kind = JsonValue::Kind::Number;
        return value;
    }

    int HexDigit(QChar c) const {
        if (c >= u'0' && c <= u'9') {
            return c.unicode() - u'0';
        }
        if (c >= u'a' && c <= u'f') {
            return c.unicode() - u'a' + 10;
        }
        if (c >= u'A' && c <= u'F') {
            return c.unicode() - u'A' + 10;
        }
        return -1;
    }

    // Expects the position on the opening quote. Text is appended to out, which must therefore
    // start empty, and a failure may leave part of the string there.
    bool String(QString& out) {
        ++at_; // "
        while (true) {
            if (AtEnd()) {
                Fail(QStringLiteral("字符串没有结束：缺少右边的双引号 \""));
                return false;
            }
            const QChar c = text_[at_++];
            if (c == u'"') {
                return true;
            }
            // Tested before the other control characters to give its own message. line_ is not
            // raised, so the fault names the line the string opened on.
            if (c == u'\n') {
                Fail(QStringLiteral("字符串不能跨行：缺少右边的双引号 \"，或换行要写成 \\n"));
                return false;
            }
            if (c.unicode() < 0x20) {
                Fail(QStringLiteral("字符串里不能直接写控制字符，制表符要写成 \\t"));
                return false;
            }
            if (c != u'\\') {
                out.append(c);
                continue;
            }
            // After a backslash that ends the text, the position goes one past the size; AtEnd
            // allows for that, and the default case reports the fault.
            const QChar e = Peek();
            ++at_;
            switch (e.unicode()) {
            case u'"':
            case u'\\':
            case u'/':
                out.append(e);
                break;
            case u'b':
                out.append(QChar(u'\b'));
                break;
            case u'f':
                out.append(QChar(u'\f'));
                break;
            case u'n':
                out.append(QChar(u'\n'));
                break;
            case u'r':
                out.append(QChar(u'\r'));
                break;
            case u't':
                out.append(QChar(u'\t'));
                break;
            case u'u': {
                int unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = AtEnd() ? -1 : HexDigit(text_[at_]);
                    if (digit < 0) {
                        Fail(QStringLiteral("\\u 后面应当是四位十六进制数"));
                        return false;
                    }
                    unit = unit * 16 + digit;
                    ++at_;
                }
                out.append(QChar(static_cast<char16_t>(unit)));
                break;
            }
            default:
                Fail(QStringLiteral("字符串里的“\\%1”不是有效的转义；反斜杠本身要写成 \\\\").arg(e));
                return false;
            }
        }
    }

    const QString& text_;
    JsonFault& fault_;
    qsizetype at_ = 0;
    int line_ = 1;
};

} // namespace

// The pointer leads into members and lasts only while that vector is unchanged.
const JsonValue* JsonValue::Member(const QString& key) const {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) {
            return &members[i];
        }
    }
    return nullptr;
}

std::optional<JsonValue> ParseJsonWithLines(const QString& text, JsonFault& fault) {
    return Reader(text, fault).Document();
}
