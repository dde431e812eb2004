/*
 * Writes a book through a temporary neighbour of the target and renames it into place at the end.
 * Write gathers bytes in a buffer that Flush hands to the descriptor, and Commit flushes the rest,
 * syncs, closes and renames. A writer that works by path calls CloseForPathWriter, fills the file
 * at TempPath and then calls Commit, which sees fd_ at -1 and takes its other branch.
 */
#include "book/book_file.h"

#include "parsing/failure.h"
#include "parsing/failure_numbers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {
// 1 << 20 is 1,048,576 bytes. It is a threshold and not a cap: Write appends the whole piece
// before it looks at the size.
constexpr std::size_t BufferBytes = 1 << 20;
}

TempBookFile::TempBookFile(std::filesystem::path target) : target_(std::move(target)) {
    const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    // Hidden, and named after the book, so that a file left by a crash is easy to recognise.
    const std::string pattern = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
    // mkostemp puts the final name in place of the six X, so it needs a writable, null-terminated
    // copy: out/a.txt gives the pattern out/.a.txt.XXXXXX.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        Fail(errno);
    }
    temp_ = name.data();
    ::fchmod(fd_, 0644);
    buffer_.reserve(BufferBytes);
}

TempBookFile::~TempBookFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!committed_ && !temp_.empty()) {
        ::unlink(temp_.c_str());
    }
}

void TempBookFile::Write(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= BufferBytes) {
        Flush();
    }
}

void TempBookFile::Flush() {
    std::string_view rest(buffer_);
    // write may take less than it is offered: if 4 of 10 bytes go out, the next turn offers the
    // other 6.
    while (!rest.empty()) {
        const ssize_t written = ::write(fd_, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A return of 0 sets no errno, so it is reported as a full disk instead of being tried for
        // ever.
        if (written <= 0) {
            Fail(written < 0 ? errno : ENOSPC);
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    buffer_.clear();
}

void TempBookFile::CloseForPathWriter() {
    if (fd_ >= 0) {
        Flush();
        ::close(fd_);
        fd_ = -1;
    }
}

void TempBookFile::Commit() {
    if (fd_ >= 0) {
        Flush();
        // On disk before it takes the name: a crash right after must not leave an empty book there.
        if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
            const int error = errno;
            fd_ = -1;
            Fail(error);
        }
        fd_ = -1;
    } else if (const int written = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC); written >= 0) {
        ::fsync(written); // filled by its path
        ::close(written);
    }
    // The rename replaces the target in one step because both names lie in the same folder.
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        Fail(errno);
    }
    committed_ = true;
}

void TempBookFile::Fail(int error) const {
    const std::string folder = (target_.has_parent_path() ? target_.parent_path() : ".").string();
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        throw Failure(FailureNumber::TargetUnwritable,
                      "书没有保存：这个文件夹是只读的，或者您没有在其中写入的权限。请换一个文件夹再保存。\n文件夹：" +
                          folder + "\n已下载的章节仍保存在缓存中。");
    case ENOSPC:
    case EDQUOT:
        throw Failure(FailureNumber::TargetFull,
                      "书没有保存：磁盘空间不足。请腾出空间或换一个文件夹再保存。\n文件夹：" + folder +
                          "\n已下载的章节仍保存在缓存中。");
    default:
        throw Failure(FailureNumber::WriteFailed, "书没有保存：写入文件时出错。\n文件：" + target_.string() +
                                                      "\n原因：" + std::strerror(error) +
                                                      "\n已下载的章节仍保存在缓存中。");
    }
}
