#include "sites/layout_file.h"

#include "sites/json_with_lines.h"

#include <QStringDecoder>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

namespace Sites {

namespace {

std::u16string ToText(const QString& text) { return text.toStdU16String(); }

using Kind = JsonValue::Kind;

const char16_t* const IndexMarkerKeys[] = {u"listStart",    u"entryOpen", u"entryClose", u"addressOpen",
                                           u"addressClose", u"titleOpen", u"titleClose"};

class LayoutChecker {
public:
    explicit LayoutChecker(QString fileName) : fileName_(std::move(fileName)) {}

    QStringList faults;

    void Fault(int line, const QString& problem) {
        faults.append(QStringLiteral("%1 第 %2 行：%3").arg(fileName_).arg(line).arg(problem));
    }

    // Calls each known key's reader; a key nobody reads is a fault, most often a misspelt one.
    void Members(const JsonValue& object, const QString& where,
                 std::initializer_list<std::pair<const char16_t*, std::function<void(const JsonValue&, int)>>> known) {
        for (std::size_t i = 0; i < object.members.size(); ++i) {
            const QString& key = object.keys[i];
            const JsonValue& value = object.members[i];
            bool found = false;
            for (const auto& [name, read] : known) {
                if (key == QString::fromUtf16(name)) {
                    read(value, object.keyLines[i]);
                    found = true;
                }
            }
            if (!found) {
                QStringList names;
                for (const auto& entry : known) {
                    names.append(QString::fromUtf16(entry.first));
                }
                Fault(object.keyLines[i], QStringLiteral("%1里没有“%2”这个键；可用的键是：%3")
                                              .arg(where, key, names.join(QStringLiteral("、"))));
            }
        }
    }

    bool IsObject(const JsonValue& value, const QString& key) {
        if (value.kind != Kind::Object) {
            Fault(value.line, QStringLiteral("“%1”应当是一个 { } 对象").arg(key));
            return false;
        }
        return true;
    }

    // A marker must be there and hold text: an empty one would match everywhere.
    std::u16string Marker(const JsonValue& object, const char16_t* key, const QString& owner) {
        const JsonValue* value = object.Member(QString::fromUtf16(key));
        if (value == nullptr) {
            Fault(object.line, QStringLiteral("“%1”缺少标记“%2”").arg(owner, QString::fromUtf16(key)));
            return {};
        }
        return NonEmptyText(*value, QString::fromUtf16(key));
    }

    std::u16string NonEmptyText(const JsonValue& value, const QString& key) {
        if (value.kind != Kind::String) {
            Fault(value.line, QStringLiteral("“%1”应当是一个用双引号括起来的字符串").arg(key));
            return {};
        }
        if (value.text.isEmpty()) {
            Fault(value.line, QStringLiteral("“%1”是空的；标记必须是网页里确实出现的一段文字").arg(key));
            return {};
        }
        return ToText(value.text);
    }

    std::vector<std::u16string> Texts(const JsonValue& value, const QString& key) {
        std::vector<std::u16string> texts;
        if (value.kind != Kind::Array) {
            Fault(value.line, QStringLiteral("“%1”应当是一个 [ ] 列表，列出一段段文字").arg(key));
            return texts;
        }
        for (const JsonValue& item : value.items) {
            std::u16string text = NonEmptyText(item, key);
            if (!text.empty()) {
                texts.push_back(std::move(text));
            }
        }
        return texts;
    }

    Module1::AddressMarkers NextPage(const JsonValue& value, const QString& key) {
        Module1::AddressMarkers markers;
        if (!IsObject(value, key)) {
            return markers;
        }
        Members(value, QStringLiteral("“%1”").arg(key),
                {{u"open", [](const JsonValue&, int) {}}, {u"close", [](const JsonValue&, int) {}}});
        markers.open = Marker(value, u"open", key);
        markers.close = Marker(value, u"close", key);
        return markers;
    }

    int32_t Cap(const JsonValue& value, const QString& key, int32_t most) {
        if (value.kind != Kind::Number || value.number != static_cast<double>(static_cast<int64_t>(value.number)) ||
            value.number < 1 || value.number > most) {
            Fault(value.line, QStringLiteral("“%1”应当是 1 到 %2 之间的整数").arg(key).arg(most));
            return 0;
        }
        return static_cast<int32_t>(value.number);
    }

    // The gap between two requests to the site, as [least, most] milliseconds.
    std::optional<std::pair<int32_t, int32_t>> Gap(const JsonValue& value) {
        constexpr int32_t Most = 60'000;
        const auto whole = [](const JsonValue& item) {
            return item.kind == Kind::Number && item.number == static_cast<double>(static_cast<int64_t>(item.number)) &&
                   item.number >= 0 && item.number <= Most;
        };
        if (value.kind != Kind::Array || value.items.size() != 2 || !whole(value.items[0]) || !whole(value.items[1])) {
            Fault(value.line, QStringLiteral("“gapMs”应当是 [最短, 最长] 两个 0 到 %1 之间的整数（毫秒）").arg(Most));
            return std::nullopt;
        }
        const auto least = static_cast<int32_t>(value.items[0].number);
        const auto most = static_cast<int32_t>(value.items[1].number);
        if (least > most) {
            Fault(value.line, QStringLiteral("“gapMs”的最短间隔 %1 大于最长间隔 %2").arg(least).arg(most));
            return std::nullopt;
        }
        return std::pair{least, most};
    }

    DownloadLimits Download(const JsonValue& value) {
        DownloadLimits limits;
        if (!IsObject(value, QStringLiteral("download"))) {
            return limits;
        }
        Members(value, QStringLiteral("“download”"),
                {{u"connections",
                  [&](const JsonValue& c, int) { limits.connections = Cap(c, QStringLiteral("connections"), 32); }},
                 {u"gapMs", [&](const JsonValue& g, int) { limits.gapMs = Gap(g); }}});
        return limits;
    }

    void Replacements(const JsonValue& value, Module1::ChapterRules& chapter) {
        if (value.kind != Kind::Array) {
            Fault(value.line, QStringLiteral("“replace”应当是一个 [ ] 列表，每一项是 {\"from\": …, \"to\": …} 或 "
                                             "{\"uregex\": …, \"to\": …}"));
            return;
        }
        for (const JsonValue& item : value.items) {
            if (!IsObject(item, QStringLiteral("replace 的每一项"))) {
                continue;
            }
            Members(item, QStringLiteral("replace 的一项"),
                    {{u"from", [](const JsonValue&, int) {}},
                     {u"uregex", [](const JsonValue&, int) {}},
                     {u"to", [](const JsonValue&, int) {}}});
            const JsonValue* from = item.Member(QStringLiteral("from"));
            const JsonValue* pattern = item.Member(QStringLiteral("uregex"));
            const JsonValue* to = item.Member(QStringLiteral("to"));
            if ((from == nullptr) == (pattern == nullptr)) {
                Fault(item.line, QStringLiteral("replace 的每一项要么给“from”（原样的文字），要么给“uregex”"
                                                "（正则表达式），只能给其中一个"));
                continue;
            }
            Module1::Replacement step;
            if (to == nullptr) {
                Fault(item.line, QStringLiteral("replace 的这一项缺少“to”（替换成什么；删除就写 \"\"）"));
            } else if (to->kind != Kind::String) {
                Fault(to->line, QStringLiteral("“to”应当是一个用双引号括起来的字符串"));
            } else {
                step.to = ToText(to->text);
            }
            if (from != nullptr) {
                step.from = NonEmptyText(*from, QStringLiteral("from"));
            } else {
                step.from = NonEmptyText(*pattern, QStringLiteral("uregex"));
                if (!step.from.empty()) {
                    Module1::TextPattern::Fault fault;
                    step.pattern = Module1::TextPattern::Compile(step.from, fault);
                    if (!step.pattern) {
                        Fault(pattern->line, QStringLiteral("正则表达式“%1”有误（第 %2 个字符处，%3）")
                                                 .arg(pattern->text)
                                                 .arg(fault.offset)
                                                 .arg(QString::fromStdString(fault.name)));
                    } else if (to != nullptr && !step.pattern->AcceptsReplacement(step.to, fault)) {
                        Fault(to->line, QStringLiteral("“to”里的“%1”有误（第 %2 个字符处，%3）；$1、$2 "
                                                       "指正则表达式里的第几个括号，字面的 $ 要写成 \\\\$")
                                            .arg(to->text)
                                            .arg(fault.offset)
                                            .arg(QString::fromStdString(fault.name)));
                    }
                }
            }
            chapter.replacements.push_back(std::move(step));
        }
    }

    std::optional<PageLayout> Layout(const JsonValue& root) {
        if (root.kind != Kind::Object) {
            Fault(root.line, QStringLiteral("整个文件应当是一个 { } 对象"));
            return std::nullopt;
        }
        PageLayout layout;
        layout.name = ToText(fileName_);
        std::vector<std::u16string> signatures;
        Module1::ChapterRules chapter;
        bool hasChapter = false;
        const JsonValue* charset = nullptr;
        const JsonValue* indexNextPage = nullptr;
        const JsonValue* chapterNextPage = nullptr;
        const JsonValue* chapterOnly = nullptr;
        const JsonValue* download = nullptr;
        const auto note = [](const JsonValue*& slot) { return [&slot](const JsonValue& v, int) { slot = &v; }; };
        Members(root, QStringLiteral("站点规则"),
                {{u"hosts", [&](const JsonValue& v, int) { layout.hosts = Texts(v, QStringLiteral("hosts")); }},
                 {u"signatures", [&](const JsonValue& v, int) { signatures = Texts(v, QStringLiteral("signatures")); }},
                 {u"index",
                  [&](const JsonValue& v, int) {
                      if (!IsObject(v, QStringLiteral("index"))) {
                          return;
                      }
                      Members(v, QStringLiteral("“index”"),
                              {{IndexMarkerKeys[0], [](const JsonValue&, int) {}},
                               {IndexMarkerKeys[1], [](const JsonValue&, int) {}},
                               {IndexMarkerKeys[2], [](const JsonValue&, int) {}},
                               {IndexMarkerKeys[3], [](const JsonValue&, int) {}},
                               {IndexMarkerKeys[4], [](const JsonValue&, int) {}},
                               {IndexMarkerKeys[5], [](const JsonValue&, int) {}},
                               {IndexMarkerKeys[6], [](const JsonValue&, int) {}}});
                      Module1::IndexRules index;
                      std::u16string* const fields[] = {&index.listStart,   &index.entryOpen,    &index.entryClose,
                                                        &index.addressOpen, &index.addressClose, &index.titleOpen,
                                                        &index.titleClose};
                      for (int i = 0; i < 7; ++i) {
                          *fields[i] = Marker(v, IndexMarkerKeys[i], QStringLiteral("index"));
                      }
                      layout.index = std::move(index);
                  }},
                 {u"indexNextPage", note(indexNextPage)},
                 {u"chapter",
                  [&](const JsonValue& v, int) {
                      if (!IsObject(v, QStringLiteral("chapter"))) {
                          return;
                      }
                      Members(v, QStringLiteral("“chapter”"),
                              {{u"start", [](const JsonValue&, int) {}}, {u"end", [](const JsonValue&, int) {}}});
                      chapter.start = Marker(v, u"start", QStringLiteral("chapter"));
                      chapter.end = Marker(v, u"end", QStringLiteral("chapter"));
                      hasChapter = true;
                  }},
                 {u"chapterNextPage", note(chapterNextPage)},
                 {u"replace",
                  [&](const JsonValue& v, int) {
                      chapterOnly = &v;
                      Replacements(v, chapter);
                  }},
                 {u"removeLinesContaining",
                  [&](const JsonValue& v, int) {
                      chapterOnly = &v;
                      chapter.removeLinesContaining = Texts(v, QStringLiteral("removeLinesContaining"));
                  }},
                 {u"charset", note(charset)},
                 {u"download", note(download)},
                 {u"caps", [&](const JsonValue& v, int) {
                      if (!IsObject(v, QStringLiteral("caps"))) {
                          return;
                      }
                      Members(v, QStringLiteral("“caps”"),
                              {{u"indexPages",
                                [&](const JsonValue& c, int) {
                                    layout.indexPageCap = Cap(c, QStringLiteral("indexPages"), 100000);
                                }},
                               {u"chapterPages", [&](const JsonValue& c, int) {
                                    layout.chapterPageCap = Cap(c, QStringLiteral("chapterPages"), 10000);
                                }}});
                  }}});

        layout.indexSignatures = signatures;
        layout.chapterSignatures = std::move(signatures);
        if (layout.hosts.empty() && layout.indexSignatures.empty()) {
            Fault(root.line, QStringLiteral("缺少“hosts”或“signatures”：不知道这套规则用于哪些网页"));
        }
        if (!layout.index && !hasChapter) {
            Fault(root.line, QStringLiteral("缺少“index”（目录页的标记）或“chapter”（章节页的标记），至少要有一个"));
        }
        if (indexNextPage != nullptr) {
            layout.indexNextPage = NextPage(*indexNextPage, QStringLiteral("indexNextPage"));
            if (!layout.index) {
                Fault(indexNextPage->line, QStringLiteral("“indexNextPage”要和“index”一起用"));
            }
        }
        if (chapterNextPage != nullptr) {
            layout.chapterNextPage = NextPage(*chapterNextPage, QStringLiteral("chapterNextPage"));
            if (!hasChapter) {
                Fault(chapterNextPage->line, QStringLiteral("“chapterNextPage”要和“chapter”一起用"));
            }
        }
        if (chapterOnly != nullptr && !hasChapter) {
            Fault(chapterOnly->line, QStringLiteral("“replace”和“removeLinesContaining”要和“chapter”一起用"));
        }
        if (charset != nullptr) {
            const QString label = charset->kind == Kind::String ? charset->text.toLower() : QString();
            if (label != u"utf-8" && label != u"utf8" && label != u"gbk" && label != u"gb2312" && label != u"gb18030") {
                Fault(charset->line, QStringLiteral("“charset”只能是 \"utf-8\"、\"gbk\"、\"gb2312\" 或 \"gb18030\""));
            } else if (layout.hosts.empty()) {
                // The charset must be known before a page is fetched, and only the host is known then.
                Fault(charset->line, QStringLiteral("“charset”要和“hosts”一起用：网页下载之前只能按网址认出站点"));
            }
            layout.charset = label.toStdString();
        }
        if (download != nullptr) {
            layout.download = Download(*download);
            if (layout.hosts.empty()) {
                // A download knows only the chapters' addresses when it picks a host's limits.
                Fault(download->line, QStringLiteral("“download”要和“hosts”一起用：下载时只能按网址认出站点"));
            }
        }
        if (hasChapter) {
            layout.chapter = std::move(chapter);
        }
        if (!faults.isEmpty()) {
            return std::nullopt;
        }
        return layout;
    }

private:
    QString fileName_;
};

} // namespace

LayoutFileResult ReadLayoutFile(std::u16string_view fileName, std::string_view bytes) {
    LayoutFileResult result;
    LayoutChecker checker(QString::fromUtf16(fileName.data(), static_cast<qsizetype>(fileName.size())));
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError()) {
        checker.Fault(1, QStringLiteral("文件不是 UTF-8 编码，请用 UTF-8 保存"));
    } else {
        if (text.startsWith(QChar(0xFEFF))) {
            text.remove(0, 1);
        }
        JsonFault fault;
        const std::optional<JsonValue> root = ParseJsonWithLines(text, fault);
        if (!root) {
            checker.Fault(fault.line, QStringLiteral("JSON 格式有误：") + fault.problem);
        } else {
            result.layout = checker.Layout(*root);
        }
    }
    for (const QString& fault : checker.faults) {
        result.faults.push_back(ToText(fault));
    }
    return result;
}

} // namespace Sites
