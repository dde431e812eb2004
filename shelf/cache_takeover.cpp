#include "shelf/cache_takeover.h"

#include "parsing/failure.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>

namespace Shelf {

namespace {

// A kept chapter's file is named by its position; a ".part" file is one that was never finished.
std::optional<int32_t> PositionOf(const std::filesystem::path& file) {
    if (file.extension() != ".txt") {
        return std::nullopt;
    }
    const std::string stem = file.stem().string();
    int32_t position = 0;
    const auto [end, error] = std::from_chars(stem.data(), stem.data() + stem.size(), position);
    if (error != std::errc() || end != stem.data() + stem.size() || position < 1) {
        return std::nullopt;
    }
    return position;
}

// The chapters go into the store a batch at a time, each batch one transaction, so that memory stays
// small for a book of thousands of chapters; a reader stopped half-way takes the rest over next time.
constexpr std::size_t Batch = 256;

constexpr char SuspectMark = '\x1f';

// Takes one book's folder over; false, with why, when something of it stays.
bool TakeOverFolder(Store& store, const std::filesystem::path& folder, TakeOver& result) {
    std::vector<TakenOverChapter> batch;
    bool whole = true;
    std::error_code error;
    const std::string name = folder.filename().string();
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::optional<int32_t> position = PositionOf(entry.path());
        if (!position) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        const std::size_t lineEnd = bytes.find('\n');
        if (!in.good() && !in.eof()) {
            result.left.push_back(entry.path().string() + "：无法读取");
            whole = false;
            continue;
        }
        if (lineEnd == std::string::npos) {
            result.left.push_back(entry.path().string() + "：不是章节缓存文件");
            whole = false;
            continue;
        }
        TakenOverChapter& chapter = batch.emplace_back();
        chapter.position = *position;
        chapter.address = bytes.substr(0, lineEnd);
        std::string_view paragraphs = std::string_view(bytes).substr(lineEnd + 1);
        // A chapter kept although it looked incomplete has why on its second line, behind a U+001F.
        if (paragraphs.starts_with(SuspectMark)) {
            const std::size_t end = std::min(paragraphs.find('\n'), paragraphs.size());
            chapter.suspectReason = paragraphs.substr(1, end - 1);
            paragraphs.remove_prefix(std::min(end + 1, paragraphs.size()));
        }
        chapter.text = paragraphs;
        if (batch.size() == Batch) {
            store.KeepTakenOverChapters(name, batch);
            result.chapters += static_cast<int32_t>(batch.size());
            batch.clear();
        }
    }
    if (error) {
        result.left.push_back(folder.string() + "：" + error.message());
        return false;
    }
    if (!batch.empty()) {
        store.KeepTakenOverChapters(name, batch);
        result.chapters += static_cast<int32_t>(batch.size());
    }
    return whole;
}

} // namespace

TakeOver TakeOverCacheFolders(Store& store, const std::filesystem::path& root) {
    TakeOver result;
    std::error_code error;
    if (!std::filesystem::is_directory(root, error)) {
        return result;
    }
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        if (!entry.is_directory(error)) {
            continue;
        }
        try {
            if (!TakeOverFolder(store, entry.path(), result)) {
                continue;
            }
        } catch (const Failure& failure) {
            result.left.push_back(entry.path().string() + "：" + failure.description());
            continue;
        }
        ++result.books;
        std::filesystem::remove_all(entry.path(), error);
        if (error) {
            result.left.push_back(entry.path().string() + "：" + error.message());
        }
    }
    std::filesystem::remove(root, error); // only when nothing is left in it
    return result;
}

} // namespace Shelf
