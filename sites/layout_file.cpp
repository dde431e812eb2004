/*
 * Turns the bytes of a layout file into a PageLayout, or into a list of faults written for the
 * person who made the file. ReadLayoutFile goes in stages, encoding, JSON text, then content, and
 * a fault in one stage keeps the next from running. Within the content stage LayoutChecker does
 * not stop at a fault: its methods add to one shared list and go on with a stand-by value, so one
 * reading can report many mistakes. The layout is handed out only when that list is empty.
 */
#include "sites/layout_file.h"

#include "sites/json_faults.h"
#include "sites/pattern_fault_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QStringList>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>

namespace Sites {

namespace {

std::u16string ToText(const QString& text) { return text.toStdU16String(); }

// The order must match the array of fields in LayoutChecker::Layout, which pairs key and field by
// position.
const char16_t* const IndexMarkerKeys[] = {u"listStart",    u"entryOpen", u"entryClose", u"addressOpen",
                                           u"addressClose", u"titleOpen", u"titleClose"};

// Where a value stands in the file, as a key path: "index.entryOpen", "replace[2].to" (items count from 1).
QString Member(const QString& path, const QString& key) { return path.isEmpty() ? key : path + u'.' + key; }
QString Item(const QString& path, qsizetype index) { return QStringLiteral("%1[%2]").arg(path).arg(index + 1); }

bool IsWholeNumber(const QJsonValue& value, double least, double most) {
    const double number = value.toDouble();
    return value.isDouble() && std::trunc(number) == number && number >= least && number <= most;
}

// Checks one file and gathers its faults. After a fault the reading methods return something
// empty, zero or half filled; none of it gets out, because Layout gives nothing once faults holds
// an entry.
class LayoutChecker {
public:
    explicit LayoutChecker(QString fileName) : fileName_(std::move(fileName)) {}

    QStringList faults;

    void LineFault(int line, const QString& problem) {
        faults.append(QStringLiteral("%1 第 %2 行：%3").arg(fileName_).arg(line).arg(problem));
    }

    // An empty path stands for the file as a whole. The strings go in through a single arg call,
    // which fills all places at once, so a %1 inside a key or a message is not taken for a place
    // to fill.
    void Fault(const QString& path, const QString& problem) {
        faults.append(path.isEmpty() ? QStringLiteral("%1：%2").arg(fileName_, problem)
                                     : QStringLiteral("%1：%2：%3").arg(fileName_, path, problem));
    }

    using Reader = std::function<void(const QJsonValue&, const QString& path)>;

    // Calls each known key's reader; a key nobody reads is a fault, most often a misspelt one.
    void Members(const QJsonObject& object, const QString& path, const QString& where,
                 std::initializer_list<std::pair<const char16_t*, Reader>> known) {
        // Walks the keys the object holds, not the known ones, so a known key that is absent goes
        // unnoticed here and must be checked by the caller, as Marker does. The readers run in the
        // order QJsonObject keeps its keys, not in file order, so no reader may count on another
        // having run.
        for (auto member = object.begin(); member != object.end(); ++member) {
            const auto read = std::find_if(known.begin(), known.end(), [&](const auto& entry) {
                return member.key() == QString::fromUtf16(entry.first);
            });
            if (read != known.end()) {
                read->second(member.value(), Member(path, member.key()));
                continue;
            }
            QStringList names;
            for (const auto& entry : known) {
                names.append(QString::fromUtf16(entry.first));
            }
            Fault(Member(path, member.key()), QStringLiteral("%1里没有“%2”这个键；可用的键是：%3")
                                                  .arg(where, member.key(), names.join(QStringLiteral("、"))));
        }
    }

    // Makes a key known without reading it. Used where the caller fetches the value itself
    // afterwards, so that an absent key can be reported too.
    static Reader Ignored() {
        return [](const QJsonValue&, const QString&) {};
    }

    bool IsObject(const QJsonValue& value, const QString& path, const QString& key) {
        if (!value.isObject()) {
            Fault(path, QStringLiteral("“%1”应当是一个 { } 对象").arg(key));
            return false;
        }
        return true;
    }

    // A marker must be there and hold text: an empty one would match everywhere.
    std::u16string Marker(const QJsonObject& object, const char16_t* key, const QString& owner, const QString& path) {
        const QString name = QString::fromUtf16(key);
        // Absence is tested apart from the value so that a missing marker and one of the wrong
        // type get different messages.
        if (!object.contains(name)) {
            Fault(Member(path, name), QStringLiteral("“%1”缺少标记“%2”").arg(owner, name));
            return {};
        }
        return NonEmptyText(object.value(name), Member(path, name), name);
    }

    // Returns an empty text exactly when it has reported a fault, so callers can take an empty
    // result as already dealt with and add no second message.
    std::u16string NonEmptyText(const QJsonValue& value, const QString& path, const QString& key) {
        if (!value.isString()) {
            Fault(path, QStringLiteral("“%1”应当是一个用双引号括起来的字符串").arg(key));
            return {};
        }
        if (value.toString().isEmpty()) {
            Fault(path, QStringLiteral("“%1”是空的；标记必须是网页里确实出现的一段文字").arg(key));
            return {};
        }
        return ToText(value.toString());
    }

    std::vector<std::u16string> Texts(const QJsonValue& value, const QString& path, const QString& key) {
        std::vector<std::u16string> texts;
        if (!value.isArray()) {
            Fault(path, QStringLiteral("“%1”应当是一个 [ ] 列表，列出一段段文字").arg(key));
            return texts;
        }
        // Faulty items are reported and left out while the rest are still read. An empty list is
        // no fault here; Layout then sees the same as if the key were absent.
        const QJsonArray items = value.toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            std::u16string text = NonEmptyText(items[i], Item(path, i), key);
            if (!text.empty()) {
                texts.push_back(std::move(text));
            }
        }
        return texts;
    }

    // A host is matched by its name alone, whatever port an address gives: a port, a scheme or a path
    // written here would keep the layout from ever applying.
    std::vector<std::u16string> Hosts(const QJsonValue& value, const QString& path) {
        std::vector<std::u16string> hosts = Texts(value, path, QStringLiteral("hosts"));
        for (std::size_t i = 0; i < hosts.size(); ++i) {
            const QString host = QString::fromStdU16String(hosts[i]);
            const QString where = Item(path, static_cast<qsizetype>(i));
            if (host.contains(u'/')) {
                Fault(
                    where,
                    QStringLiteral("“%1”不是主机名：只写主机名，不带 http:// 和路径，例如 \"example.org\"").arg(host));
            } else if (const qsizetype colon = host.lastIndexOf(u':'); colon >= 0 && !host.startsWith(u'[')) {
                // For example.org:8080 the colon is at 11, and the message proposes the 11
                // characters before it, example.org. A name that starts with [ is left alone,
                // since an IPv6 address has colons of its own.
                Fault(where, QStringLiteral("“%1”带了端口：端口不算，同一主机的每个端口都用这套规则，请只写 \"%2\"")
                                 .arg(host, host.left(colon)));
            }
        }
        return hosts;
    }

    Module1::AddressMarkers NextPage(const QJsonValue& value, const QString& path, const QString& key) {
        Module1::AddressMarkers markers;
        if (!IsObject(value, path, key)) {
            return markers;
        }
        const QJsonObject object = value.toObject();
        // This call only catches unknown keys; the two Marker calls below read the values and
        // report a missing one.
        Members(object, path, QStringLiteral("“%1”").arg(key), {{u"open", Ignored()}, {u"close", Ignored()}});
        markers.open = Marker(object, u"open", key, path);
        markers.close = Marker(object, u"close", key, path);
        return markers;
    }

    // Both ends of the range are allowed. The 0 returned after a fault lies outside it and never
    // reaches a finished layout.
    int32_t Cap(const QJsonValue& value, const QString& path, const QString& key, int32_t most) {
        if (!IsWholeNumber(value, 1, most)) {
            Fault(path, QStringLiteral("“%1”应当是 1 到 %2 之间的整数").arg(key).arg(most));
            return 0;
        }
        return static_cast<int32_t>(value.toDouble());
    }

    // The gap between two requests to the site, as [least, most] milliseconds.
    std::optional<std::pair<int32_t, int32_t>> Gap(const QJsonValue& value, const QString& path) {
        constexpr int32_t Most = 60'000;
        // toArray gives an empty array for any other type, and the size is tested before the items
        // are read. [500, 1500] is taken, and so is [800, 800]; [1500, 500] passes this test and
        // is refused by the comparison further down.
        const QJsonArray pair = value.toArray();
        if (!value.isArray() || pair.size() != 2 || !IsWholeNumber(pair[0], 0, Most) ||
            !IsWholeNumber(pair[1], 0, Most)) {
            Fault(path, QStringLiteral("“gapMs”应当是 [最短, 最长] 两个 0 到 %1 之间的整数（毫秒）").arg(Most));
            return std::nullopt;
        }
        const auto least = static_cast<int32_t>(pair[0].toDouble());
        const auto most = static_cast<int32_t>(pair[1].toDouble());
        if (least > most) {
            Fault(path, QStringLiteral("“gapMs”的最短间隔 %1 大于最长间隔 %2").arg(least).arg(most));
            return std::nullopt;
        }
        return std::pair{least, most};
    }

    // Both keys are optional: one that is absent leaves the default of DownloadLimits in place, so
    // an empty object is no fault.
    DownloadLimits Download(const QJsonValue& value, const QString& path) {
        DownloadLimits limits;
        if (!IsObject(value, path, QStringLiteral("download"))) {
            return limits;
        }
        Members(value.toObject(), path, QStringLiteral("“download”"),
                {{u"connections",
                  [&](const QJsonValue& c, const QString& at) {
                      limits.connections = Cap(c, at, QStringLiteral("connections"), 32);
                  }},
                 {u"gapMs", [&](const QJsonValue& g, const QString& at) { limits.gapMs = Gap(g, at); }}});
        return limits;
    }

    // A regular expression's fault, said in Chinese; ICU's own name for it stays for whoever asks further.
    QString PatternFault(const QString& what, const Module1::TextPattern::Fault& fault) {
        return QStringLiteral("%1有误：%2（第 %3 个字符处；技术信息：%4）")
            .arg(what, QString::fromStdU16String(PatternFaultText(fault.name)))
            .arg(fault.offset)
            .arg(QString::fromStdString(fault.name));
    }

    // Reads each item into one Replacement and appends it to the chapter's rules in file order. An
    // item that is no object, or that does not hold exactly one of from and uregex, is reported
    // and skipped; other faults let the rest of the item be checked as well.
    void Replacements(const QJsonValue& value, const QString& path, Module1::ChapterRules& chapter) {
        if (!value.isArray()) {
            Fault(path, QStringLiteral("“replace”应当是一个 [ ] 列表，每一项是 {\"from\": …, \"to\": …} 或 "
                                       "{\"uregex\": …, \"to\": …}"));
            return;
        }
        const QJsonArray items = value.toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString at = Item(path, i);
            if (!IsObject(items[i], at, QStringLiteral("replace 的每一项"))) {
                continue;
            }
            const QJsonObject item = items[i].toObject();
            Members(item, at, QStringLiteral("replace 的一项"),
                    {{u"from", Ignored()}, {u"uregex", Ignored()}, {u"to", Ignored()}});
            const bool literal = item.contains(QStringLiteral("from"));
            const bool pattern = item.contains(QStringLiteral("uregex"));
            // One comparison catches both mistakes: the two are equal when both keys are given and
            // when neither is.
            if (literal == pattern) {
                Fault(at, QStringLiteral("replace 的每一项要么给“from”（原样的文字），要么给“uregex”"
                                         "（正则表达式），只能给其中一个"));
                continue;
            }
            Module1::Replacement step;
            // An absent "to" is a fault, while an empty one is allowed and means deletion. Either
            // way the search text below is still checked, so both halves of an item can be
            // reported together.
            const QJsonValue to = item.value(QStringLiteral("to"));
            if (to.isUndefined()) {
                Fault(at, QStringLiteral("replace 的这一项缺少“to”（替换成什么；删除就写 \"\"）"));
            } else if (!to.isString()) {
                Fault(Member(at, QStringLiteral("to")), QStringLiteral("“to”应当是一个用双引号括起来的字符串"));
            } else {
                step.to = ToText(to.toString());
            }
            if (literal) {
                step.from = NonEmptyText(item.value(QStringLiteral("from")), Member(at, QStringLiteral("from")),
                                         QStringLiteral("from"));
            } else {
                const QString where = Member(at, QStringLiteral("uregex"));
                step.from = NonEmptyText(item.value(QStringLiteral("uregex")), where, QStringLiteral("uregex"));
                // An empty text was reported just above, so there is nothing to compile.
                if (!step.from.empty()) {
                    Module1::TextPattern::Fault fault;
                    step.pattern = Module1::TextPattern::Compile(step.from, fault);
                    if (!step.pattern) {
                        Fault(where,
                              PatternFault(QStringLiteral("正则表达式“%1”").arg(QString::fromStdU16String(step.from)),
                                           fault));
                    } else if (to.isString() && !step.pattern->AcceptsReplacement(step.to, fault)) {
                        // Reached only when the pattern compiled and "to" is a string, because a
                        // replacement is judged against the pattern it belongs to.
                        Fault(Member(at, QStringLiteral("to")),
                              PatternFault(QStringLiteral("“to”里的“%1”").arg(to.toString()), fault) +
                                  QStringLiteral("；$1、$2 指正则表达式里的第几个括号，字面的 $ 要写成 \\\\$"));
                    }
                }
            }
            // A step with a fault is appended too; this does no harm, as the reported fault keeps
            // the whole layout from being returned.
            chapter.replacements.push_back(std::move(step));
        }
    }

    // Works in two passes. Members first hands each key to its reader, which fills the layout or a
    // local slot; then the rules that tie keys together are tested, when it no longer matters
    // which key came first.
    std::optional<PageLayout> Layout(const QJsonObject& root) {
        PageLayout layout;
        layout.name = ToText(fileName_);
        std::vector<std::u16string> signatures;
        // Gathered apart from the layout because three keys fill it: chapter gives the markers,
        // while replace and removeLinesContaining give the rest and may be read before or after
        // it.
        Module1::ChapterRules chapter;
        bool hasChapter = false;
        // Keys that only mean something beside others are read once all are known.
        std::optional<QJsonValue> charset;
        std::optional<QJsonValue> indexNextPage;
        std::optional<QJsonValue> chapterNextPage;
        std::optional<QJsonValue> download;
        // The path of whichever of replace and removeLinesContaining was read last, used to place
        // the fault when there is no chapter. Empty means neither was given.
        QString chapterOnly;
        // Makes a reader that only stores the value. It keeps a reference to the slot, so the
        // slots must live until Members returns.
        const auto later = [](std::optional<QJsonValue>& slot) {
            return [&slot](const QJsonValue& v, const QString&) { slot = v; };
        };
        Members(root, {}, QStringLiteral("站点规则"),
                {{u"hosts", [&](const QJsonValue& v, const QString& at) { layout.hosts = Hosts(v, at); }},
                 {u"signatures", [&](const QJsonValue& v,
                                     const QString& at) { signatures = Texts(v, at, QStringLiteral("signatures")); }},
                 {u"index",
                  [&](const QJsonValue& v, const QString& at) {
                      if (!IsObject(v, at, QStringLiteral("index"))) {
                          return;
                      }
                      const QJsonObject object = v.toObject();
                      Members(object, at, QStringLiteral("“index”"),
                              {{IndexMarkerKeys[0], Ignored()},
                               {IndexMarkerKeys[1], Ignored()},
                               {IndexMarkerKeys[2], Ignored()},
                               {IndexMarkerKeys[3], Ignored()},
                               {IndexMarkerKeys[4], Ignored()},
                               {IndexMarkerKeys[5], Ignored()},
                               {IndexMarkerKeys[6], Ignored()}});
                      Module1::IndexRules index;
                      // Same order as IndexMarkerKeys: place 1, for example, pairs entryOpen with
                      // index.entryOpen. A marker added to one list must be added at the same
                      // place in the other, in the known keys above and in the loop's count.
                      std::u16string* const fields[] = {&index.listStart,   &index.entryOpen,    &index.entryClose,
                                                        &index.addressOpen, &index.addressClose, &index.titleOpen,
                                                        &index.titleClose};
                      for (int i = 0; i < 7; ++i) {
                          *fields[i] = Marker(object, IndexMarkerKeys[i], QStringLiteral("index"), at);
                      }
                      // Set even when a marker was faulty, so that the checks below do not also
                      // complain that index is missing.
                      layout.index = std::move(index);
                  }},
                 {u"indexNextPage", later(indexNextPage)},
                 {u"chapter",
                  [&](const QJsonValue& v, const QString& at) {
                      if (!IsObject(v, at, QStringLiteral("chapter"))) {
                          return;
                      }
                      const QJsonObject object = v.toObject();
                      Members(object, at, QStringLiteral("“chapter”"), {{u"start", Ignored()}, {u"end", Ignored()}});
                      chapter.start = Marker(object, u"start", QStringLiteral("chapter"), at);
                      chapter.end = Marker(object, u"end", QStringLiteral("chapter"), at);
                      // Set once chapter is an object, whatever its markers; otherwise a misspelt
                      // marker would also bring up the fault that the chapter is missing.
                      hasChapter = true;
                  }},
                 {u"chapterNextPage", later(chapterNextPage)},
                 {u"replace",
                  [&](const QJsonValue& v, const QString& at) {
                      chapterOnly = at;
                      Replacements(v, at, chapter);
                  }},
                 {u"removeLinesContaining",
                  [&](const QJsonValue& v, const QString& at) {
                      chapterOnly = at;
                      chapter.removeLinesContaining = Texts(v, at, QStringLiteral("removeLinesContaining"));
                  }},
                 {u"charset", later(charset)},
                 {u"download", later(download)},
                 {u"caps", [&](const QJsonValue& v, const QString& at) {
                      if (!IsObject(v, at, QStringLiteral("caps"))) {
                          return;
                      }
                      // Each cap is optional, and an absent one leaves the layout's default as it
                      // was.
                      Members(v.toObject(), at, QStringLiteral("“caps”"),
                              {{u"indexPages",
                                [&](const QJsonValue& c, const QString& where) {
                                    layout.indexPageCap = Cap(c, where, QStringLiteral("indexPages"), 100000);
                                }},
                               {u"chapterPages", [&](const QJsonValue& c, const QString& where) {
                                    layout.chapterPageCap = Cap(c, where, QStringLiteral("chapterPages"), 10000);
                                }}});
                  }}});

        // One list in the file serves both kinds of page. The copy must come before the move,
        // which gives the list away.
        layout.indexSignatures = signatures;
        layout.chapterSignatures = std::move(signatures);
        if (layout.hosts.empty() && layout.indexSignatures.empty()) {
            Fault({}, QStringLiteral("缺少“hosts”或“signatures”：不知道这套规则用于哪些网页"));
        }
        if (!layout.index && !hasChapter) {
            Fault({}, QStringLiteral("缺少“index”（目录页的标记）或“chapter”（章节页的标记），至少要有一个"));
        }
        // The markers are read even without an index, so their own faults appear together with the
        // fault about the missing key.
        if (indexNextPage) {
            layout.indexNextPage =
                NextPage(*indexNextPage, QStringLiteral("indexNextPage"), QStringLiteral("indexNextPage"));
            if (!layout.index) {
                Fault(QStringLiteral("indexNextPage"), QStringLiteral("“indexNextPage”要和“index”一起用"));
            }
        }
        if (chapterNextPage) {
            layout.chapterNextPage =
                NextPage(*chapterNextPage, QStringLiteral("chapterNextPage"), QStringLiteral("chapterNextPage"));
            if (!hasChapter) {
                Fault(QStringLiteral("chapterNextPage"), QStringLiteral("“chapterNextPage”要和“chapter”一起用"));
            }
        }
        if (!chapterOnly.isEmpty() && !hasChapter) {
            Fault(chapterOnly, QStringLiteral("“replace”和“removeLinesContaining”要和“chapter”一起用"));
        }
        if (charset) {
            // A value that is no string gives an empty label and fails the test below. Lowering
            // the case lets "GBK" pass, and the lowered form is what gets stored; utf8 and utf-8
            // stay two spellings, so code that reads the charset meets both.
            const QString label = charset->toString().toLower();
            if (label != u"utf-8" && label != u"utf8" && label != u"gbk" && label != u"gb2312" && label != u"gb18030") {
                Fault(QStringLiteral("charset"),
                      QStringLiteral("“charset”只能是 \"utf-8\"、\"gbk\"、\"gb2312\" 或 \"gb18030\""));
            } else if (layout.hosts.empty()) {
                // The charset must be known before a page is fetched, and only the host is known then.
                Fault(QStringLiteral("charset"),
                      QStringLiteral("“charset”要和“hosts”一起用：网页下载之前只能按网址认出站点"));
            }
            layout.charset = label.toStdString();
        }
        if (download) {
            layout.download = Download(*download, QStringLiteral("download"));
            if (layout.hosts.empty()) {
                // A download knows only the chapters' addresses when it picks a host's limits.
                Fault(QStringLiteral("download"),
                      QStringLiteral("“download”要和“hosts”一起用：下载时只能按网址认出站点"));
            }
        }
        // Without a chapter key the collected rules are dropped, and layout.chapter stays empty as
        // the mark that this layout reads no chapters.
        if (hasChapter) {
            layout.chapter = std::move(chapter);
        }
        // A single fault anywhere withholds the whole layout, so a half-checked one is never used.
        if (!faults.isEmpty()) {
            return std::nullopt;
        }
        return layout;
    }

private:
    QString fileName_;
};

} // namespace

// The result holds either a layout or at least one fault, never both and never neither.
LayoutFileResult ReadLayoutFile(std::u16string_view fileName, std::string_view bytes) {
    LayoutFileResult result;
    LayoutChecker checker(QString::fromUtf16(fileName.data(), static_cast<qsizetype>(fileName.size())));
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Converting to QString is what runs the decoder, and hasError can only be asked afterwards.
    // The JSON itself is read from the bytes, not from this text.
    const QString decoded = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // A byte order mark is not part of the JSON text, so it is taken off before JsonTextFaultOf
    // and Qt's reader see the bytes.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    if (decoder.hasError()) {
        checker.LineFault(1, QStringLiteral("文件不是 UTF-8 编码，请用 UTF-8 保存"));
    } else if (const std::optional<JsonTextFault> fault = JsonTextFaultOf(bytes)) {
        checker.LineFault(fault->line, QStringLiteral("JSON 格式有误：") + QString::fromStdU16String(fault->problem));
    } else {
        // fromRawData does not copy, so the bytes must stay in place while fromJson reads them.
        // Should Qt refuse the text after all, the document is null, which is no object either,
        // and the test below still reports a fault.
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
        if (!document.isObject()) {
            checker.Fault({}, QStringLiteral("整个文件应当是一个 { } 对象"));
        } else {
            result.layout = checker.Layout(document.object());
        }
    }
    for (const QString& fault : checker.faults) {
        result.faults.push_back(ToText(fault));
    }
    return result;
}

} // namespace Sites
