/*
 * Builds an EPUB by registering entries with libzip and letting it pull the chapters through a
 * callback. WriteEpubBook makes the package, navigation and NCX documents in memory, adds them,
 * and then adds one source per chapter. A chapter's XHTML is made when libzip asks for its size or
 * its bytes, so reading the cache, asking the pump and compressing happen while the archive is
 * closed. The callbacks leave their results in the shared ChapterSources object, whose missing
 * list and cancelled flag therefore mean something only after that.
 */
#include "book/epub_book_writer.h"

#include "book/failure_numbers.h"
#include "book/save_failure.h"
#include "book/zip_library.h"
#include "parsing/failure.h"
#include "retrieval/utf.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QXmlStreamWriter>

#include <cerrno>
#include <cstring>
#include <list>
#include <optional>

namespace {

// Counted in chapters: the pump is asked at chapter 64, 128 and so on, so a book of 63 chapters is
// written without asking it.
constexpr std::size_t PumpEvery = 64;
constexpr int DeflateLevel = 6; // zlib's own default: most of the gain of 9 at a fraction of its time
constexpr char XhtmlNamespace[] = "http://www.w3.org/1999/xhtml";
constexpr char OpsNamespace[] = "http://www.idpf.org/2007/ops";

QString QFromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// XML 1.0 allows neither most control characters nor lone surrogates; a page may still hold them.
QString XmlText(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode(); // read without detaching: most text needs no change
        const bool control = c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
        bool loneSurrogate = false;
        if (QChar::isHighSurrogate(c)) {
            loneSurrogate = i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
            if (!loneSurrogate) {
                // A proper pair takes two units; stepping over the low half keeps the next turn
                // from calling it a lone one.
                ++i;
                continue;
            }
        } else if (QChar::isLowSurrogate(c)) {
            loneSurrogate = true;
        }
        // One unit is replaced by one unit, so the length and the later positions stay as they
        // were: "a", U+0001, "b" becomes "a", U+FFFD, "b". U+FFFE and U+FFFF are tested by value
        // because they are neither controls nor surrogates, yet XML forbids them.
        if (control || loneSurrogate || c == 0xFFFE || c == 0xFFFF) {
            text[i] = QChar(0xFFFD);
        }
    }
    return text;
}

// The path is relative to OEBPS, where the package document, nav.xhtml and toc.ncx lie, so the
// same string serves as manifest href and as link. Index 0 gives text/1.xhtml.
QString ChapterFile(std::size_t index) { return QStringLiteral("text/%1.xhtml").arg(index + 1); }

// Leaves body open for the caller to fill; the caller's writeEndDocument closes body and html with
// whatever else is still open. The title must have been through XmlText already, since the writer
// escapes markup but does not replace forbidden characters.
void StartXhtml(QXmlStreamWriter& xml, const QString& title) {
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE html>"));
    // Declared before html is started, so that html takes this namespace without a prefix. The
    // epub prefix is declared after the start, which puts it on the same element, ready for the
    // epub:type attributes.
    xml.writeDefaultNamespace(QLatin1String(XhtmlNamespace));
    xml.writeStartElement(QLatin1String(XhtmlNamespace), QStringLiteral("html"));
    xml.writeNamespace(QLatin1String(OpsNamespace), QStringLiteral("epub"));
    xml.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("zh-CN"));
    xml.writeAttribute(QStringLiteral("lang"), QStringLiteral("zh-CN"));
    xml.writeStartElement(QStringLiteral("head"));
    xml.writeTextElement(QStringLiteral("title"), title);
    xml.writeEmptyElement(QStringLiteral("meta"));
    xml.writeAttribute(QStringLiteral("charset"), QStringLiteral("utf-8"));
    // The empty meta needs no end of its own, so this one closes head.
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("body"));
}

// Chapters are handed to libzip as sources that make their XHTML only when libzip asks for it, so
// that no more than one chapter is held at a time.
class ChapterSources {
public:
    // Both are held by reference: the book and the pump must live as long as libzip may still call
    // back.
    ChapterSources(const BookSource& book, const WritePump& pump) : book_(book), pump_(pump) {}

    // Filled by Xhtml as the chapters are made, in ascending order and without duplicates;
    // complete once Archive::Close has returned.
    MissingChapters missing;
    // Set when the pump answers false, so that Close can tell a cancelled write from a failed one.
    bool cancelled = false;

    // Registers the callback with an Entry of its own as its state. If libzip cannot make the
    // source, the null goes on to Archive::Add, which turns it into a Failure.
    zip_source_t* Make(zip_t* archive, std::size_t index) {
        Entry& entry = entries_.emplace_back(Entry{this, index, 0});
        return Zip().source_function(archive, &ChapterSources::Callback, &entry);
    }

private:
    // libzip gives the callback a single user pointer, so each entry carries its owner along with
    // its chapter and its read position.
    struct Entry {
        ChapterSources* owner;
        std::size_t index;
        // Bytes of the XHTML handed out since the last open.
        qsizetype offset;
    };

    // The chapter in hand: libzip asks for a chapter's size and then reads it, so it is made once.
    const QByteArray& Xhtml(std::size_t index) {
        // Each READ comes through here again, so a hit must be cheap. Asking for another index
        // overwrites made_, so the returned reference must not be kept past the next call.
        if (madeIndex_ == index) {
            return made_;
        }
        const MIYXMLHTTP::BookChapter& chapter = book_.chapters[index];
        const QString heading = XmlText(QFromUtf8(HeadingText(chapter, index)));
        // Written as UTF-16 and encoded once: the writer's own encoding, call by call, costs more than
        // the compression of the result.
        xhtml_.clear();
        QXmlStreamWriter xml(&xhtml_);
        StartXhtml(xml, heading);
        xml.writeStartElement(QStringLiteral("section"));
        xml.writeAttribute(QLatin1String(OpsNamespace), QStringLiteral("type"), QStringLiteral("chapter"));
        xml.writeTextElement(QStringLiteral("h2"), heading);
        // The cache numbers chapters from 1 and the list from 0: index 4 is asked for as chapter
        // 5. No value means a gap, while an empty text is a chapter that has only its heading.
        const std::optional<std::string_view> text =
            book_.cache.Read(static_cast<int32_t>(index + 1), MIYXMLHTTP::ToUtf8(chapter.address), stored_, &suspect_);
        if (text && !suspect_.empty()) {
            xml.writeTextElement(QStringLiteral("p"), XmlText(QFromUtf8(SuspectLineText(suspect_))));
        }
        if (!text) {
            // A chapter may be made again after another has taken its place in made_. With 2 and 5
            // already listed, a second visit to 2 adds nothing, because 5 is not below 2.
            if (missing.empty() || missing.back() < index) {
                missing.push_back(index);
            }
            xml.writeTextElement(QStringLiteral("p"), XmlText(QFromUtf8(GapLine(chapter))));
        } else {
            // The cache holds only characters XML allows (see ChapterParagraphs).
            const QString paragraphs = QFromUtf8(*text);
            // Each line becomes one p: "a\nb" is cut at 0 to 1 and 2 to 3. A newline at the very
            // end adds no empty paragraph, because start then equals the size.
            qsizetype start = 0;
            while (start < paragraphs.size()) {
                qsizetype end = paragraphs.indexOf(QLatin1Char('\n'), start);
                if (end < 0) {
                    end = paragraphs.size();
                }
                // fromRawData wraps the slice without copying it, which holds because paragraphs
                // stays alive and unchanged through the loop.
                xml.writeTextElement(QStringLiteral("p"),
                                     QString::fromRawData(paragraphs.constData() + start, end - start));
                start = end + 1;
            }
        }
        xml.writeEndDocument();
        made_ = xhtml_.toUtf8();
        // Set together with made_, so the test at the top cannot pair an index with another
        // chapter's bytes.
        madeIndex_ = index;
        return made_;
    }

    // Answers libzip's commands for one chapter. What data and length mean depends on the command,
    // and a return of -1 makes libzip ask for the reason with ZIP_SOURCE_ERROR, so error_ has to
    // be set before it.
    static zip_int64_t Callback(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        Entry& entry = *static_cast<Entry*>(user);
        ChapterSources& self = *entry.owner;
        switch (command) {
        case ZIP_SOURCE_OPEN:
            // An empty pump is not asked. A false answer fails the open, which in turn makes the
            // closing of the archive fail and ends the write.
            if (self.pump_ && (entry.index + 1) % PumpEvery == 0 && !self.pump_()) {
                self.cancelled = true;
                Zip().error_set(&self.error_, ZIP_ER_CANCELLED, 0);
                return -1;
            }
            // A source can be opened more than once, so every open starts again at the first byte.
            entry.offset = 0;
            self.Xhtml(entry.index);
            return 0;
        case ZIP_SOURCE_READ: {
            const QByteArray& xhtml = self.Xhtml(entry.index);
            // Never more than what is left: 10,000 bytes asked for in pieces of 8,192 give 8,192,
            // then 1,808, then 0, which libzip takes as the end.
            const qsizetype count = std::min<qsizetype>(static_cast<qsizetype>(length), xhtml.size() - entry.offset);
            std::memcpy(data, xhtml.constData() + entry.offset, static_cast<std::size_t>(count));
            entry.offset += count;
            return count;
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            // Resets the whole struct, so that of its fields only the size, flagged below, is
            // reported as known.
            Zip().stat_init(stat);
            // The length of the encoded bytes, taken from the same array that READ serves, so that
            // the two agree.
            stat->size = static_cast<zip_uint64_t>(self.Xhtml(entry.index).size());
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return Zip().error_to_data(&self.error_, data, length);
        // Nothing to release: the Entry belongs to entries_. It must still exist when this command
        // comes, as user is turned into an Entry before the switch.
        case ZIP_SOURCE_FREE:
            return 0;
        // Names the commands handled above, with -1 ending the list. No seek is offered, so libzip
        // has to read a chapter from front to back.
        case ZIP_SOURCE_SUPPORTS:
            return Zip().source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                    ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            Zip().error_set(&self.error_, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    const BookSource& book_;
    const WritePump& pump_;
    std::list<Entry> entries_; // stable addresses for libzip's callbacks
    // The chapter that made_ holds; empty at first, so that index 0 is not taken for one already
    // made.
    std::optional<std::size_t> madeIndex_;
    QByteArray made_;
    QString xhtml_;
    std::string stored_;
    std::string suspect_;
    // One error for all entries: set by the command that fails and handed over on
    // ZIP_SOURCE_ERROR.
    zip_error_t error_{};
};

// The full-path here must stay equal to the name under which WriteEpubBook adds the package
// document, or a reader cannot find the book's contents.
QByteArray ContainerXml() {
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
        "  <rootfiles>\n"
        "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
        "  </rootfiles>\n"
        "</container>\n");
}

// Writes the metadata, the manifest of files and the spine, which gives the reading order. The
// manifest ids tie them together: index 0 is c1 in both loops and points to text/1.xhtml, so the
// two must number alike. The title must be cleaned by XmlText beforehand.
QByteArray PackageDocument(const BookSource& book, const QString& title, const QString& identifier) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    const QString opf = QStringLiteral("http://www.idpf.org/2007/opf");
    const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
    xml.writeDefaultNamespace(opf);
    xml.writeStartElement(opf, QStringLiteral("package"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("3.0"));
    // Refers to the id of the dc:identifier element below; the two strings must stay the same.
    xml.writeAttribute(QStringLiteral("unique-identifier"), QStringLiteral("book-id"));
    xml.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("zh-CN"));
    xml.writeStartElement(opf, QStringLiteral("metadata"));
    xml.writeNamespace(dc, QStringLiteral("dc"));
    xml.writeStartElement(dc, QStringLiteral("identifier"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("book-id"));
    xml.writeCharacters(identifier);
    xml.writeEndElement();
    xml.writeTextElement(dc, QStringLiteral("title"), title);
    xml.writeTextElement(dc, QStringLiteral("language"), QStringLiteral("zh-CN"));
    xml.writeStartElement(opf, QStringLiteral("meta"));
    xml.writeAttribute(QStringLiteral("property"), QStringLiteral("dcterms:modified"));
    // The Z states UTC, so the time has to be taken in UTC. Two saves of one book differ here
    // although their identifier is the same.
    xml.writeCharacters(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
    xml.writeEndElement();
    xml.writeEndElement(); // metadata
    xml.writeStartElement(opf, QStringLiteral("manifest"));
    // The item's tag stays open until the next element is written, so an attribute written right
    // after the call still lands on it. The nav entry gets its properties that way, and nothing
    // may come between the two.
    const auto item = [&xml, &opf](const QString& id, const QString& href, const QString& type) {
        xml.writeEmptyElement(opf, QStringLiteral("item"));
        xml.writeAttribute(QStringLiteral("id"), id);
        xml.writeAttribute(QStringLiteral("href"), href);
        xml.writeAttribute(QStringLiteral("media-type"), type);
    };
    item(QStringLiteral("nav"), QStringLiteral("nav.xhtml"), QStringLiteral("application/xhtml+xml"));
    xml.writeAttribute(QStringLiteral("properties"), QStringLiteral("nav"));
    item(QStringLiteral("ncx"), QStringLiteral("toc.ncx"), QStringLiteral("application/x-dtbncx+xml"));
    for (std::size_t i = 0; i < book.chapters.size(); ++i) {
        item(QStringLiteral("c%1").arg(i + 1), ChapterFile(i), QStringLiteral("application/xhtml+xml"));
    }
    xml.writeEndElement(); // manifest
    xml.writeStartElement(opf, QStringLiteral("spine"));
    // Points to the NCX by its manifest id, for readers that know only the EPUB 2 contents list.
    xml.writeAttribute(QStringLiteral("toc"), QStringLiteral("ncx"));
    for (std::size_t i = 0; i < book.chapters.size(); ++i) {
        xml.writeEmptyElement(opf, QStringLiteral("itemref"));
        xml.writeAttribute(QStringLiteral("idref"), QStringLiteral("c%1").arg(i + 1));
    }
    xml.writeEndDocument();
    return bytes;
}

// Makes the EPUB 3 contents list, one link per chapter. The link text comes from HeadingText with
// the same index as the chapter's own h2, so the two match even for a chapter without a title.
QByteArray NavigationDocument(const BookSource& book, const QString& title) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    StartXhtml(xml, title);
    xml.writeStartElement(QStringLiteral("nav"));
    xml.writeAttribute(QLatin1String(OpsNamespace), QStringLiteral("type"), QStringLiteral("toc"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("toc"));
    xml.writeTextElement(QStringLiteral("h1"), QStringLiteral("目录"));
    xml.writeStartElement(QStringLiteral("ol"));
    for (std::size_t i = 0; i < book.chapters.size(); ++i) {
        xml.writeStartElement(QStringLiteral("li"));
        xml.writeStartElement(QStringLiteral("a"));
        xml.writeAttribute(QStringLiteral("href"), ChapterFile(i));
        xml.writeCharacters(XmlText(QFromUtf8(HeadingText(book.chapters[i], i))));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return bytes;
}

// Makes the EPUB 2 contents list. Its dtb:uid has to equal the package document's identifier,
// which is why WriteEpubBook passes one string to both.
QByteArray NcxDocument(const BookSource& book, const QString& title, const QString& identifier) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    const QString ncx = QStringLiteral("http://www.daisy.org/z3986/2005/ncx/");
    xml.writeDefaultNamespace(ncx);
    xml.writeStartElement(ncx, QStringLiteral("ncx"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2005-1"));
    xml.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("zh-CN"));
    xml.writeStartElement(ncx, QStringLiteral("head"));
    const auto meta = [&xml, &ncx](const QString& name, const QString& content) {
        xml.writeEmptyElement(ncx, QStringLiteral("meta"));
        xml.writeAttribute(QStringLiteral("name"), name);
        xml.writeAttribute(QStringLiteral("content"), content);
    };
    meta(QStringLiteral("dtb:uid"), identifier);
    // One level, since the navPoints below are not nested; the zeros say that the book has no page
    // list.
    meta(QStringLiteral("dtb:depth"), QStringLiteral("1"));
    meta(QStringLiteral("dtb:totalPageCount"), QStringLiteral("0"));
    meta(QStringLiteral("dtb:maxPageNumber"), QStringLiteral("0"));
    xml.writeEndElement();
    xml.writeStartElement(ncx, QStringLiteral("docTitle"));
    xml.writeTextElement(ncx, QStringLiteral("text"), title);
    xml.writeEndElement();
    xml.writeStartElement(ncx, QStringLiteral("navMap"));
    for (std::size_t i = 0; i < book.chapters.size(); ++i) {
        xml.writeStartElement(ncx, QStringLiteral("navPoint"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("n%1").arg(i + 1));
        xml.writeAttribute(QStringLiteral("playOrder"), QString::number(i + 1));
        xml.writeStartElement(ncx, QStringLiteral("navLabel"));
        xml.writeTextElement(ncx, QStringLiteral("text"), XmlText(QFromUtf8(HeadingText(book.chapters[i], i))));
        xml.writeEndElement();
        xml.writeEmptyElement(ncx, QStringLiteral("content"));
        xml.writeAttribute(QStringLiteral("src"), ChapterFile(i));
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return bytes;
}

// libzip writes the archive at Close into a temporary file beside the target and renames it over the
// target only when all of it is written: until then an existing book of that name is untouched, and a
// write that fails or is given up leaves nothing behind.
class Archive {
public:
    // ZIP_TRUNCATE ignores what an existing file holds, so no old entry gets into the new book.
    // When the open fails there is no archive to ask, so its code goes through a zip_error_t,
    // which picks up errno and must therefore be filled before other calls change it. Without a
    // system code EIO stands in.
    explicit Archive(const std::filesystem::path& target) : target_(target) {
        int error = 0;
        archive_ = Zip().open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (archive_ == nullptr) {
            zip_error_t details;
            Zip().error_init_with_code(&details, error);
            const int system = Zip().error_code_system(&details);
            Zip().error_fini(&details);
            ThrowSaveFailure(target_, system != 0 ? system : EIO);
        }
    }
    ~Archive() {
        // Still set if Close failed or was never reached; discard then frees the archive and its
        // sources without writing.
        if (archive_ != nullptr) {
            Zip().discard(archive_);
        }
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // The bytes must live until Close.
    void AddKept(const char* name, const QByteArray& bytes, bool compressed) {
        // The last argument, 0, tells libzip not to free the bytes; it keeps only a pointer to
        // them.
        zip_source_t* source =
            Zip().source_buffer(archive_, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
        Add(name, source, compressed);
    }

    // Takes the source over: libzip owns it once file_add succeeds, and until then it has to be
    // freed here. A null source means that making it failed, with the reason left on the archive
    // for Failed to read.
    void Add(const char* name, zip_source_t* source, bool compressed) {
        if (source == nullptr) {
            Failed();
        }
        const zip_int64_t index = Zip().file_add(archive_, name, source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            Zip().source_free(source);
            Failed();
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        if (compressed) {
            Zip().set_file_compression(archive_, entry, ZIP_CM_DEFLATE, DeflateLevel);
        } else {
            Zip().set_file_compression(archive_, entry, ZIP_CM_STORE, 0);
        }
    }

    zip_t* Get() { return archive_; }

    // cancelled is read once the archive has been written: the chapters' sources set it on the way.
    void Close(const bool& cancelled) {
        // The callbacks for the chapters run inside this call. A failed close leaves the archive
        // open, so Failed can still read its error and the destructor can discard it. Cancelling
        // shows up as such a failure too, so it is tested first.
        if (Zip().close(archive_) != 0) {
            if (cancelled) {
                throw Failure(FailureNumber::WriteCancelled, "已取消保存，没有写入任何文件。");
            }
            Failed();
        }
        // A successful close has freed the archive; null keeps the destructor from discarding it
        // again.
        archive_ = nullptr;
    }

private:
    // Needs archive_ to be open still, as the error is read from it. The system code is an errno
    // only for errors of type ZIP_ET_SYS; for zlib's errors it is zlib's own number, so those are
    // reported in libzip's words instead.
    [[noreturn]] void Failed() {
        const int system = Zip().error_code_system(Zip().get_error(archive_));
        if (system != 0 && Zip().error_system_type(Zip().get_error(archive_)) == ZIP_ET_SYS) {
            ThrowSaveFailure(target_, system);
        }
        throw Failure(FailureNumber::WriteFailed, std::string("书没有保存：生成 EPUB 文件时出错（") +
                                                      Zip().strerror(archive_) + "）。\n已下载的章节仍保存在缓存中。");
    }

    std::filesystem::path target_;
    zip_t* archive_ = nullptr;
};

} // namespace

MissingChapters WriteEpubBook(const BookSource& book, const std::filesystem::path& target, const WritePump& pump) {
    Zip(); // a libzip that cannot be loaded fails the save before anything is written
    const QString title = XmlText(QString::fromStdU16String(book.title));
    // The same book gets the same identifier each time it is saved, so a reader knows it again.
    const QString identifier = QStringLiteral("urn:uuid:") +
                               QUuid::createUuidV5(QUuid(QStringLiteral("{6ba7b811-9dad-11d1-80b4-00c04fd430c8}")),
                                                   QString::fromStdU16String(book.indexAddress))
                                   .toString(QUuid::WithoutBraces);
    // libzip reads these five arrays in place, so they stand before the archive and outlive it
    // even when an exception unwinds the function.
    const QByteArray mimetype = QByteArrayLiteral("application/epub+zip");
    const QByteArray container = ContainerXml();
    const QByteArray package = PackageDocument(book, title, identifier);
    const QByteArray navigation = NavigationDocument(book, title);
    const QByteArray ncx = NcxDocument(book, title, identifier);

    // Declared before the archive, which hands them back to their sources when it is discarded.
    ChapterSources chapters(book, pump);
    Archive archive(target);
    archive.AddKept("mimetype", mimetype, false); // first and stored, so that it can be recognised unopened
    archive.AddKept("META-INF/container.xml", container, true);
    archive.AddKept("OEBPS/content.opf", package, true);
    archive.AddKept("OEBPS/nav.xhtml", navigation, true);
    archive.AddKept("OEBPS/toc.ncx", ncx, true);
    for (std::size_t i = 0; i < book.chapters.size(); ++i) {
        // Needed only during the call, as libzip copies entry names. The prefix puts the file
        // where the manifest's relative href looks for it.
        const std::string name = "OEBPS/" + ChapterFile(i).toStdString();
        archive.Add(name.c_str(), chapters.Make(archive.Get(), i), true);
    }
    archive.Close(chapters.cancelled);
    return chapters.missing;
}
