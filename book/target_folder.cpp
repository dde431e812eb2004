#include "book/target_folder.h"

#include "book/failure_numbers.h"
#include "parsing/failure.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

void CheckTargetFolder(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // A trial file, as the writers make theirs beside the target: the superuser's rights and read-only
    // mounts are met as the real write would meet them, which no look at the folder's permission bits does.
    std::string trial = (folder / ".mozhou-XXXXXX").string();
    errno = 0;
    const int file = ::mkstemp(trial.data());
    if (file >= 0) {
        ::close(file);
        ::unlink(trial.c_str());
        return;
    }
    const int error = errno;
    const std::string where = "\n文件夹：" + folder.string();
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        throw Failure(FailureNumber::TargetMissing,
                      "不能保存到这里：这个文件夹不存在。请换一个文件夹。" + where + "\n还没有下载任何章节。");
    case EACCES:
    case EPERM:
    case EROFS:
        throw Failure(FailureNumber::TargetUnwritable,
                      "不能保存到这里：这个文件夹是只读的，或者您没有在其中写入的权限。请换一个文件夹。" + where +
                          "\n还没有下载任何章节。");
    default:
        throw Failure(FailureNumber::WriteFailed, "不能保存到这里：无法在这个文件夹里写入文件。请换一个文件夹。" +
                                                      where + "\n原因：" + std::strerror(error) +
                                                      "\n还没有下载任何章节。");
    }
}
