/*
 * Keeps a book's chapters as text files in one folder, named by a hash of the book's index
 * address. Prepare creates the folder and Empty deletes it, so Prepare has to run before the first
 * Store and again after Empty. Store writes the chapter's address, an optional marked reason and
 * the paragraphs to a partial file, then renames it into place. Read takes that layout apart again
 * and treats whatever does not match as not kept, while failures to write or clear are thrown.
 */
#include "retrieval/chapter_cache.h"

#include "parsing/failure.h"
#include "retrieval/failure_numbers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace MIYXMLHTTP {

namespace {

constexpr char SuspectMark = '\x1f';

// FNV-1a: a stable name for the book's folder on every run and every build.
std::string FolderName(std::string_view address) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : address) {
        // Without the cast, a byte above 0x7F would be sign-extended where char is signed, giving
        // the folder another name there.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    // Sixteen hex digits, padded with zeros, and the terminator.
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}

[[noreturn]] void Unwritable(const std::filesystem::path& folder, int error) {
    throw Failure(FailureNumber::CacheUnwritable, "无法写入章节缓存文件夹，已下载的章节无法保存。\n文件夹：" +
                                                      folder.string() + "\n原因：" + std::strerror(error));
}

class File {
public:
    explicit File(int fd) : fd_(fd) {}
    ~File() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    int Get() const { return fd_; }
    // Hands the descriptor over, so that Store can check what close returns and the destructor
    // does not close it again.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// A write may take only part of the bytes, so the rest is offered again until none is left. On
// false, errno still holds the reason.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

ChapterCache::ChapterCache(std::filesystem::path root, std::string_view indexAddressUtf8)
    : folder_(std::move(root) / FolderName(indexAddressUtf8)) {}

std::filesystem::path ChapterCache::ChapterFile(int32_t position) const {
    return folder_ / (std::to_string(position) + ".txt");
}

void ChapterCache::Prepare() const {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) {
        Unwritable(folder_, error.value());
    }
    // An existing folder passes the step above even if it is read-only; adding files to it needs
    // both write and search permission.
    if (::access(folder_.c_str(), W_OK | X_OK) != 0) {
        Unwritable(folder_, errno);
    }
}

bool ChapterCache::Has(int32_t position, std::string_view addressUtf8) const {
    std::string buffer;
    return Read(position, addressUtf8, buffer).has_value();
}

std::optional<std::string_view> ChapterCache::Read(int32_t position, std::string_view addressUtf8, std::string& buffer,
                                                   std::string* suspect) const {
    // Cleared before any return, so a reason from the chapter read before cannot linger.
    if (suspect != nullptr) {
        suspect->clear();
    }
    const File file(::open(ChapterFile(position).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0) {
        return std::nullopt;
    }
    // The view returned points into buffer, so it holds only until the caller changes or reuses
    // buffer.
    buffer.resize(static_cast<std::size_t>(status.st_size));
    std::size_t got = 0;
    while (got < buffer.size()) {
        const ssize_t read = ::read(file.Get(), buffer.data() + got, buffer.size() - got);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            return std::nullopt;
        }
        got += static_cast<std::size_t>(read);
    }
    const std::string_view stored(buffer);
    // The newline check keeps an address from matching a longer one: asked for "a/1", a file kept
    // for "a/12" has '2' there and is refused.
    if (stored.size() <= addressUtf8.size() || !stored.starts_with(addressUtf8) || stored[addressUtf8.size()] != '\n') {
        return std::nullopt;
    }
    std::string_view paragraphs = stored.substr(addressUtf8.size() + 1);
    // With "\x1fshort\ntext", end is 6: the reason is the 5 characters from 1, and 7 are dropped
    // to leave "text".
    if (paragraphs.starts_with(SuspectMark)) {
        const std::size_t end = paragraphs.find('\n');
        if (suspect != nullptr) {
            suspect->assign(paragraphs.substr(1, end == std::string_view::npos ? end : end - 1));
        }
        paragraphs.remove_prefix(end == std::string_view::npos ? paragraphs.size() : end + 1);
    }
    return paragraphs;
}

void ChapterCache::Store(int32_t position, std::string_view addressUtf8, std::string_view paragraphsUtf8,
                         std::string_view suspect) const {
    const std::filesystem::path target = ChapterFile(position);
    std::filesystem::path partial = target;
    partial += ".part";
    File file(::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.Get() < 0) {
        Unwritable(folder_, errno);
    }
    // The reason must hold no newline, as Read ends it at the first one.
    const bool written = WriteAll(file.Get(), addressUtf8) && WriteAll(file.Get(), "\n") &&
                         (suspect.empty() || (WriteAll(file.Get(), std::string_view(&SuspectMark, 1)) &&
                                              WriteAll(file.Get(), suspect) && WriteAll(file.Get(), "\n"))) &&
                         WriteAll(file.Get(), paragraphsUtf8);
    const int writeError = errno;
    // Close comes first in the condition so that it runs even after a failed write; it can itself
    // report a write error.
    if (::close(file.Release()) != 0 || !written) {
        const int error = written ? errno : writeError;
        ::unlink(partial.c_str());
        Unwritable(folder_, error);
    }
    if (::rename(partial.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(partial.c_str());
        Unwritable(folder_, error);
    }
}

void ChapterCache::Empty() const {
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
    if (error) {
        throw Failure(FailureNumber::CacheUnwritable,
                      "无法清空章节缓存。\n文件夹：" + folder_.string() + "\n原因：" + error.message());
    }
}

} // namespace MIYXMLHTTP
