#include "book/txt_book_writer.h"

#include "book/failure_numbers.h"
#include "book/save_failure.h"
#include "parsing/failure.h"
#include "retrieval/charset.h"
#include "retrieval/utf.h"

#include <QSaveFile>

#include <cerrno>
#include <optional>

namespace {

constexpr std::string_view Indent = "\u3000\u3000";
constexpr std::size_t PumpEvery = 64; // chapters between two looks at the window's events

// The book is written to a temporary file beside the target, which takes the target's name, once on
// disk, only at Commit: until then an existing book of that name is untouched, and a write that fails or
// is given up leaves nothing behind.
class TxtFile {
public:
    explicit TxtFile(const std::filesystem::path& target)
        : target_(target), file_(QString::fromStdString(target.string())) {
        errno = 0;
        // Unbuffered: a write that fails in QIODevice's buffer is found only at commit's flush, which
        // QSaveFile then takes for success and renames the short file over the old book.
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            Failed();
        }
    }

    void Write(std::string_view bytes) {
        errno = 0;
        if (file_.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
            Failed();
        }
    }

    void Commit() {
        errno = 0;
        if (!file_.commit()) {
            Failed();
        }
    }

private:
    // QSaveFile leaves errno as the failing system call set it, and that tells a read-only folder from a full one.
    [[noreturn]] void Failed() const { ThrowSaveFailure(target_, errno != 0 ? errno : EIO); }

    std::filesystem::path target_;
    QSaveFile file_;
};

// The text goes out in UTF-8 as it is, or into GB18030, which holds every character.
class TxtOut {
public:
    TxtOut(TxtFile& file, TxtEncoding encoding) : file_(file) {
        if (encoding == TxtEncoding::Gb18030) {
            try {
                encoder_.emplace();
            } catch (const Failure&) {
                throw Failure(FailureNumber::WriteFailed, "书没有保存：系统不支持 GB18030 编码。");
            }
        }
    }

    void Put(std::string_view utf8) {
        if (!encoder_) {
            file_.Write(utf8);
            return;
        }
        converted_.clear();
        encoder_->Append(converted_, utf8);
        file_.Write(converted_);
    }

private:
    TxtFile& file_;
    std::optional<MIYXMLHTTP::Gb18030Encoder> encoder_;
    std::string converted_;
};

} // namespace

MissingChapters WriteTxtBook(const BookSource& book, const std::filesystem::path& target, TxtEncoding encoding,
                             const WritePump& pump) {
    TxtFile file(target);
    TxtOut out(file, encoding);
    MissingChapters missing;
    std::string chunk;
    chunk.append(MIYXMLHTTP::ToUtf8(book.title)).append("\n\n");
    std::string stored;
    std::string suspect;
    for (std::size_t i = 0; i < book.chapters.size(); ++i) {
        const MIYXMLHTTP::BookChapter& chapter = book.chapters[i];
        if (i > 0) {
            chunk.push_back('\n');
        }
        chunk.append(HeadingText(chapter, i)).append("\n\n");
        const std::optional<std::string_view> text =
            book.cache.Read(static_cast<int32_t>(i + 1), MIYXMLHTTP::ToUtf8(chapter.address), stored, &suspect);
        if (text && !suspect.empty()) {
            chunk.append(SuspectLineText(suspect)).push_back('\n');
        }
        if (!text) {
            missing.push_back(i);
            chunk.append(GapLine(chapter)).push_back('\n');
        } else if (!text->empty()) {
            // The cache holds one trimmed paragraph a line, so a paragraph needs only its indent.
            std::size_t start = 0;
            while (start < text->size()) {
                std::size_t end = text->find('\n', start);
                if (end == std::string_view::npos) {
                    end = text->size();
                }
                chunk.append(Indent).append(text->substr(start, end - start)).push_back('\n');
                start = end + 1;
            }
        }
        out.Put(chunk);
        chunk.clear();
        if (pump && (i + 1) % PumpEvery == 0 && !pump()) {
            throw Failure(FailureNumber::WriteCancelled, "已取消保存，没有写入任何文件。");
        }
    }
    file.Commit();
    return missing;
}
