/*
 * Checks how site layouts are read from a folder and how a charset given by the caller changes the
 * decoding of a page. The folder tests write small files to a temporary directory and compare the
 * layouts and faults that ReadSiteLayouts returns together. The charset test fetches one page
 * twice from a local server, with and without the override.
 */
#include "retrieval/fetch_page_text.h"
#include "sites/site_layouts.h"
#include "tests/sample/sample_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace Sites;

// The file is closed when the function ends, so its bytes are written out before the folder is
// read.
void Write(const QDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

const QByteArray Good = R"({"hosts": ["a.org"], "chapter": {"start": "<p>", "end": "</p>"}})";

TEST(LayoutFolder, BadFilesAreNamedInOneMessageAndEveryGoodFileLoadsInNameOrder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    // Written before a-good.json, so the order expected below must come from the names.
    Write(dir, QStringLiteral("b-good.json"), Good);
    Write(dir, QStringLiteral("a-good.json"), Good);
    Write(dir, QStringLiteral("c-syntax.json"), "{\n\"hosts\": [\"a.org\"]\n\"chapter\": {}}");
    Write(
        dir, QStringLiteral("d-regex.json"),
        R"({"hosts": ["a.org"], "chapter": {"start": "<p>", "end": "</p>"}, "replace": [{"uregex": "(", "to": ""}]})");
    Write(dir, QStringLiteral("notes.txt"), "not a layout");

    const SiteLayouts site = ReadSiteLayouts(folder.path().toStdString());
    // Two built-in layouts come first, then the two good files; notes.txt adds neither a layout
    // nor a fault.
    ASSERT_EQ(site.layouts.size(), 4u);
    EXPECT_TRUE(site.layouts[0].builtIn && site.layouts[1].builtIn);
    EXPECT_EQ(site.layouts[2].name, u"a-good.json");
    EXPECT_EQ(site.layouts[3].name, u"b-good.json");
    ASSERT_EQ(site.faults.size(), 2u);
    EXPECT_TRUE(site.faults[0].starts_with(u"c-syntax.json 第 2 行：")) << U8(site.faults[0]);
    EXPECT_TRUE(site.faults[1].starts_with(u"d-regex.json：replace[1].uregex：正则表达式“(”有误：括号不成对"))
        << U8(site.faults[1]);
}

TEST(LayoutFolder, AMissingFolderIsNoFault) {
    const SiteLayouts site = ReadSiteLayouts("/nonexistent/layouts");
    EXPECT_EQ(site.layouts.size(), 2u);
    EXPECT_TRUE(site.faults.empty());
}

TEST(LayoutCharset, OverridesWhatThePageDeclares) {
    LoopbackServer server;
    // GBK bytes under a UTF-8 declaration, as the third sample site serves them.
    server.Serve("/p.html", SamplePages::GbkBytes("<meta charset=\"utf-8\"><p>第一章</p>"), "text/html");
    server.Start();
    MIYXMLHTTP::TransferEngine engine;
    const auto declared = MIYXMLHTTP::FetchPageText(engine, server.Address("/p.html"), {});
    const auto overridden = MIYXMLHTTP::FetchPageText(engine, server.Address("/p.html"), {}, "gbk");
    ASSERT_TRUE(declared && overridden);
    // The text keeps its markup: the meta tag takes 22 characters and the paragraph tag 3, so the
    // title starts at 25.
    EXPECT_EQ(overridden->text.find(u"第一章"), 25u);
    EXPECT_EQ(declared->text.find(u"第一章"), std::u16string::npos);
}

} // namespace
