#include "tests/sample/sample_pages.h"
#include "tests/support/loopback_server.h"
#include "window/site_layouts.h"

#include "retrieval/fetch_page_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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
    Write(dir, QStringLiteral("b-good.json"), Good);
    Write(dir, QStringLiteral("a-good.json"), Good);
    Write(dir, QStringLiteral("c-syntax.json"), "{\n\"hosts\": [\"a.org\"]\n\"chapter\": {}}");
    Write(
        dir, QStringLiteral("d-regex.json"),
        R"({"hosts": ["a.org"], "chapter": {"start": "<p>", "end": "</p>"}, "replace": [{"uregex": "(", "to": ""}]})");
    Write(dir, QStringLiteral("notes.txt"), "not a layout");

    const SiteLayouts site = ReadSiteLayouts(folder.path());
    ASSERT_EQ(site.layouts.size(), 4u);
    EXPECT_TRUE(site.layouts[0].builtIn && site.layouts[1].builtIn);
    EXPECT_EQ(site.layouts[2].name, u"a-good.json");
    EXPECT_EQ(site.layouts[3].name, u"b-good.json");
    ASSERT_EQ(site.faults.size(), 2);
    EXPECT_TRUE(site.faults[0].startsWith(QStringLiteral("c-syntax.json 第 3 行："))) << site.faults[0].toStdString();
    EXPECT_TRUE(site.faults[1].startsWith(QStringLiteral("d-regex.json 第 1 行："))) << site.faults[1].toStdString();

    QStringList shown;
    ReportLayoutFaults(
        site.faults, [&](QWidget*, const QString& text) { shown.append(text); }, nullptr);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(site.faults[0]) && shown[0].contains(site.faults[1])) << shown[0].toStdString();
}

TEST(LayoutFolder, AMissingFolderIsNoFaultAndShowsNothing) {
    const SiteLayouts site = ReadSiteLayouts(QStringLiteral("/nonexistent/layouts"));
    EXPECT_EQ(site.layouts.size(), 2u);
    int shown = 0;
    ReportLayoutFaults(
        site.faults, [&](QWidget*, const QString&) { ++shown; }, nullptr);
    EXPECT_EQ(shown, 0);
}

TEST(LayoutFolder, TheFolderIsBesideReaderIni) {
    EXPECT_TRUE(SiteLayoutsFolder().endsWith(QStringLiteral("/mozhou/layouts"))) << SiteLayoutsFolder().toStdString();
}

TEST(LayoutCharset, OverridesWhatThePageDeclares) {
    LoopbackServer server;
    // GBK bytes under a UTF-8 declaration, as the third sample site serves them.
    server.Serve("/p.html", SamplePages::GbkBytes("<meta charset=\"utf-8\"><p>第一章</p>"), "text/html");
    server.Start();
    MIYXMLHTTP::FetchOptions options;
    const auto declared = MIYXMLHTTP::FetchPageText(server.Address("/p.html"), {}, options);
    options.charset = "gbk";
    const auto overridden = MIYXMLHTTP::FetchPageText(server.Address("/p.html"), {}, options);
    ASSERT_TRUE(declared && overridden);
    EXPECT_EQ(overridden->text.find(u"第一章"), 25u);
    EXPECT_EQ(declared->text.find(u"第一章"), std::u16string::npos);
}

} // namespace
