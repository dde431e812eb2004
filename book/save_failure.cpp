/*
 * Turns the errno of a failed save into a Failure, grouped by what the reader can do about it:
 * pick a folder that exists, pick one that can be written to, or free some space. Other codes get
 * the system's own text and the file's full path. Every branch throws, so control does not return
 * to the caller.
 */
#include "book/save_failure.h"

#include "book/failure_numbers.h"
#include "parsing/failure.h"

#include <cerrno>
#include <cstring>
#include <string>

void ThrowSaveFailure(const std::filesystem::path& target, int error) {
    // A bare name such as book.txt has no parent path, so its folder is shown as ".".
    const std::string folder = (target.has_parent_path() ? target.parent_path() : ".").string();
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        throw Failure(FailureNumber::TargetMissing, "书没有保存：这个文件夹不存在。请换一个文件夹再保存。\n文件夹：" +
                                                        folder + "\n已下载的章节仍保存在缓存中。");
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
        throw Failure(FailureNumber::WriteFailed, "书没有保存：写入文件时出错。\n文件：" + target.string() +
                                                      "\n原因：" + std::strerror(error) +
                                                      "\n已下载的章节仍保存在缓存中。");
    }
}
