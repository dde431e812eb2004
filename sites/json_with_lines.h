#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A JSON value that remembers the line it stands on, so that a fault in a file a reader wrote can be
// named by its line. Qt's own reader only gives the offset of a syntax error.
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    int line = 1;
    bool boolean = false;
    double number = 0;
    QString text;
    std::vector<JsonValue> items;   // an array's
    std::vector<QString> keys;      // an object's, in file order
    std::vector<JsonValue> members; // the value of each key
    std::vector<int> keyLines;      // the line of each member's key

    const JsonValue* Member(const QString& key) const;
};

struct JsonFault {
    int line = 0;
    QString problem; // in Chinese, for the reader
};

// The whole text as one value, or the first syntax fault. A key that an object holds twice is a fault
// too: which of the two was meant cannot be told.
std::optional<JsonValue> ParseJsonWithLines(const QString& text, JsonFault& fault);
