/*
 * Checks that chapters kept as text files, one folder per book, move into the store, and that a
 * file which can't be read as a chapter stays on disk. The test builds two old folders, opens a
 * store that holds a newer copy of one chapter, runs TakeOverCacheFolders, and compares its
 * counts, the store's answers and the folders left behind. It then removes the odd file and runs
 * the takeover again on the same store.
 */
#include "shelf/book_chapter_cache.h"
#include "shelf/cache_takeover.h"
#include "shelf/store_opening.h"
#include "tests/shelf_test_folder.h"

#include <gtest/gtest.h>

namespace {

using namespace Shelf;

// A chapter file as the folder cache wrote it: the address, a line break, the paragraphs.
void WriteOldChapter(const std::filesystem::path& root, const std::string& index, const std::string& file,
                     const std::string& content) {
    // The folder name is derived from the book's index address, so calls with the same index fill
    // one folder.
    const std::filesystem::path folder = root / CacheFolderName(index);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / file, std::ios::binary) << content;
}

// Copies the view into a string before buffer goes out of scope. A missing chapter gives “（无）”, so
// it can't be confused with one stored with empty text.
std::string Kept(Store& store, const std::string& index, int32_t position, const std::string& address) {
    std::string buffer;
    const std::optional<std::string_view> text = BookChapterCache(store, index).Read(position, address, buffer);
    return text ? std::string(*text) : "（无）";
}

TEST(ShelfTakeOver, everyChapterOfTheOldFoldersIsInTheStoreUnderItsBookAndNothingIsLost) {
    TestFolder folder;
    const auto root = folder.Path() / "cache" / "books";
    const std::string a = "http://a.test/book/";
    const std::string b = "http://b.test/书/";
    WriteOldChapter(root, a, "1.txt", "http://a.test/1.html\n第一段。\n第二段。");
    WriteOldChapter(root, a, "2.txt", "http://a.test/2.html\n");
    // The line that starts with \x1f holds the reason for suspicion, which has to come back apart
    // from the text, through Read's last argument.
    WriteOldChapter(root, a, "4.txt", "http://a.test/4.html\n\x1f过短（8 字）\n请稍后再试");
    WriteOldChapter(root, a, "3.txt.part", "http://a.test/3.html\n写到一半");
    for (int n = 1; n <= 600; ++n) { // over more than one batch
        WriteOldChapter(root, b, std::to_string(n) + ".txt",
                        "http://b.test/" + std::to_string(n) + "\n第" + std::to_string(n) + "章");
    }
    WriteOldChapter(root, b, "601.txt", "no line break: not a chapter file");

    // Declared after folder, so the store is closed before its database file is removed.
    StoreOpening opening = OpenStore(folder.Path() / "shelf.sqlite3");
    Store& store = *opening.store;
    // A chapter the store holds already, fetched since, stays as it is.
    BookChapterCache(store, a).Store(2, "http://a.test/2.html", "新取的第二章");

    const TakeOver first = TakeOverCacheFolders(store, root);
    EXPECT_EQ(first.books, 1);
    // Book a gives chapters 1, 2 and 4 and book b gives 600, so 603. Chapter 2 counts although the
    // store keeps its own copy; 3.txt.part is neither counted nor reported.
    EXPECT_EQ(first.chapters, 603);
    ASSERT_EQ(first.left.size(), 1u);
    EXPECT_NE(first.left[0].find("601.txt"), std::string::npos) << first.left[0];

    EXPECT_EQ(Kept(store, a, 1, "http://a.test/1.html"), "第一段。\n第二段。");
    EXPECT_EQ(Kept(store, a, 2, "http://a.test/2.html"), "新取的第二章");
    EXPECT_EQ(Kept(store, a, 3, "http://a.test/3.html"), "（无）");
    std::string buffer, suspect;
    ASSERT_TRUE(BookChapterCache(store, a).Read(4, "http://a.test/4.html", buffer, &suspect));
    EXPECT_EQ(*BookChapterCache(store, a).Read(4, "http://a.test/4.html", buffer), "请稍后再试");
    EXPECT_EQ(suspect, "过短（8 字）") << "a suspect chapter stays marked";
    EXPECT_EQ(Kept(store, b, 600, "http://b.test/600"), "第600章");
    EXPECT_FALSE(std::filesystem::exists(root / CacheFolderName(a)));
    EXPECT_TRUE(std::filesystem::exists(root / CacheFolderName(b) / "601.txt")) << "what was not taken over stays";

    // The next start tries the folder that stayed again, and adds nothing twice.
    std::filesystem::remove(root / CacheFolderName(b) / "601.txt");
    const TakeOver second = TakeOverCacheFolders(store, root);
    EXPECT_EQ(second.books, 1);
    EXPECT_TRUE(second.left.empty());
    EXPECT_FALSE(std::filesystem::exists(root)) << "an emptied cache folder goes too";
    EXPECT_EQ(Kept(store, b, 1, "http://b.test/1"), "第1章");
    EXPECT_TRUE(store.Books().empty()) << "a downloaded book is not on the shelf by that alone";
}

} // namespace
