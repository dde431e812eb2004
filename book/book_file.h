#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A book file being written: the bytes go to a temporary file beside the target, which takes the
// target's name only when Commit succeeds. Until then an existing file of that name is untouched, and
// a write that fails or is given up leaves nothing behind. Failures are thrown with a message that
// says whether the folder is read-only or full.
class TempBookFile {
public:
    explicit TempBookFile(std::filesystem::path target);
    ~TempBookFile();
    TempBookFile(const TempBookFile&) = delete;
    TempBookFile& operator=(const TempBookFile&) = delete;

    const std::filesystem::path& TempPath() const { return temp_; }
    void Write(std::string_view bytes);
    // Closes the temporary file without committing, for a writer that fills it by its path.
    void CloseForPathWriter();
    void Commit();
    // A failure while writing into the target's folder, described for a reader.
    [[noreturn]] void Fail(int error) const;

private:
    void Flush();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool committed_ = false;
    std::string buffer_;
};
