#include "loader/shared_library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Strlen = decltype(&std::strlen);

TEST(SharedLibrary, bindsFunctionsThatWorkWhenTheLibraryHasThemAll) {
    Loader::SharedLibrary library("libc.so.6");
    Strlen length = nullptr;
    library.Bind("strlen", length);
    EXPECT_EQ(library.Fault(), "");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("墨舟"), 6u);
}

TEST(SharedLibrary, aMissingLibraryIsNamedInTheLoadersOwnWords) {
    Loader::SharedLibrary library("libreader-absent.so.9");
    Strlen length = &std::strlen;
    library.Bind("strlen", length);
    EXPECT_EQ(length, nullptr);
    EXPECT_NE(library.Fault().find("libreader-absent.so.9"), std::string::npos) << library.Fault();
}

TEST(SharedLibrary, theFirstMissingFunctionIsNamed) {
    Loader::SharedLibrary library("libc.so.6");
    Strlen length = nullptr, first = nullptr, second = nullptr;
    library.Bind("strlen", length);
    library.Bind("reader_absent_first", first);
    library.Bind("reader_absent_second", second);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(library.Fault(), "libc.so.6 缺少 reader_absent_first");
}

} // namespace
