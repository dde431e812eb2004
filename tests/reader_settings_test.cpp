/*
 * Loads reader settings from an ini file in a temporary folder and checks defaults, ranges,
 * download options and the round trip through saving. A number is brought into its range both when
 * read from the file and when set in memory, while text that is no number leaves the existing
 * value alone. The last test covers block phrases, which merge an installed table with a file in
 * the reader's folder.
 */
#include "window/block_phrases_file.h"
#include "window/download/download_settings.h"
#include "window/reader_settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh folder, removed with the fixture, so no settings carry over from one to
// the next.
class ReaderIni : public testing::Test {
protected:
    QTemporaryDir folder;
    // Its initialiser uses folder, so it must stay declared after it.
    QString path = folder.filePath(QStringLiteral("reader.ini"));

    // The file closes as this returns, so the text is on disk before the settings are loaded.
    void Write(const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

TEST_F(ReaderIni, AMissingFileGivesTheDefaultsTheReadmeNames) {
    const ReaderSettings settings = LoadReaderSettings(path);
    EXPECT_EQ(settings.Text(Setting::FirstSiteHost), QStringLiteral("book.zongheng.com"));
    EXPECT_EQ(settings.Text(Setting::SecondSiteHost), QStringLiteral("huayu.zongheng.com"));
    EXPECT_EQ(settings.Text(Setting::HomePage), QStringLiteral("http://www.zongheng.com/"));
    const MIYXMLHTTP::DownloadOptions options = DownloadOptionsFrom(settings);
    EXPECT_EQ(options.limits.connections, 4);
    EXPECT_EQ(options.limits.pacingMinMs, 200);
    EXPECT_EQ(options.limits.pacingMaxMs, 400);
    EXPECT_EQ(options.retries, 3);
}

TEST_F(ReaderIni, KeysAreReadUnderTheirGroupsAsTheReadmeShowsThem) {
    // Zero retries is a valid value and must be kept, not taken for a missing one and replaced by
    // the default 3.
    Write("[sites]\nfirst=a.test\nsecond=b.test:8080\n[General]\nhomePage=http://home.test/\n"
          "[download]\nconnectionsPerHost=2\npacingMinMs=50\npacingMaxMs=70\nretries=0\n");
    const ReaderSettings settings = LoadReaderSettings(path);
    EXPECT_EQ(settings.Text(Setting::FirstSiteHost), QStringLiteral("a.test"));
    EXPECT_EQ(settings.Text(Setting::SecondSiteHost), QStringLiteral("b.test:8080"));
    EXPECT_EQ(settings.Text(Setting::HomePage), QStringLiteral("http://home.test/"));
    EXPECT_EQ(settings.Number(Setting::DownloadConnectionsPerHost), 2);
    EXPECT_EQ(settings.Number(Setting::DownloadPacingMinMs), 50);
    EXPECT_EQ(settings.Number(Setting::DownloadPacingMaxMs), 70);
    EXPECT_EQ(settings.Number(Setting::DownloadRetries), 0);
}

struct NumberCase {
    const char* name;
    const char* line; // under [download]
    Setting key;
    int expected;
};

// Joins the ini fixture with a parameter, so each row writes its own file.
class NumberInIni : public ReaderIni, public testing::WithParamInterface<NumberCase> {};

TEST_P(NumberInIni, IsTakenIntoItsRange) {
    Write(QByteArray("[download]\n") + GetParam().line + "\n");
    EXPECT_EQ(LoadReaderSettings(path).Number(GetParam().key), GetParam().expected);
}

// Numbers outside a range move to its nearest end: 0 connections become 1, 500 become 32, a gap of
// -5 becomes 0 and 99 retries become 10. Text that is no number, or no text at all, gives the
// default instead, 4 connections or 3 retries.
INSTANTIATE_TEST_SUITE_P(
    Download, NumberInIni,
    testing::Values(
        NumberCase{"NoConnectionsIsOne", "connectionsPerHost=0", Setting::DownloadConnectionsPerHost, 1},
        NumberCase{"TooManyConnectionsIsTheMost", "connectionsPerHost=500", Setting::DownloadConnectionsPerHost, 32},
        NumberCase{"ANegativeGapIsNone", "pacingMinMs=-5", Setting::DownloadPacingMinMs, 0},
        NumberCase{"RetriesPastTheMostAreTheMost", "retries=99", Setting::DownloadRetries, 10},
        NumberCase{"NotANumberKeepsTheDefault", "connectionsPerHost=many", Setting::DownloadConnectionsPerHost, 4},
        NumberCase{"AnEmptyValueKeepsTheDefault", "retries=", Setting::DownloadRetries, 3}),
    [](const testing::TestParamInfo<NumberCase>& row) { return std::string(row.param.name); });

// The lower end wins: with 900 and 100 the upper end is raised to 900, so the range handed to the
// downloader never has its minimum above its maximum.
TEST_F(ReaderIni, APacingRangeGivenUpsideDownIsTheGapItsLowerEndNames) {
    Write("[download]\npacingMinMs=900\npacingMaxMs=100\n");
    const MIYXMLHTTP::DownloadOptions options = DownloadOptionsFrom(LoadReaderSettings(path));
    EXPECT_EQ(options.limits.pacingMinMs, 900);
    EXPECT_EQ(options.limits.pacingMaxMs, 900);
}

TEST_F(ReaderIni, WhatIsWrittenIsReadBack) {
    ReaderSettings written;
    written.Set(Setting::FirstSiteHost, QStringLiteral("书.test"));
    written.Set(Setting::HomePage, QStringLiteral("https://home.test/a b?x=1"));
    written.Set(Setting::DownloadConnectionsPerHost, 7);
    written.Set(Setting::DownloadRetries, 1000); // taken as the most before it is written
    SaveReaderSettings(written, path);
    SaveReaderSetting(Setting::DownloadPacingMinMs, QStringLiteral("not a number"), path); // writes nothing
    // Saves one key into a file that already holds the others, which must survive it.
    SaveReaderSetting(Setting::DownloadPacingMaxMs, 20, path);

    const ReaderSettings read = LoadReaderSettings(path);
    for (const SettingRow& row : SettingRows) {
        // The one row changed in the file after written was saved, so its expected value is given
        // here. DownloadPacingMinMs still expects the value in written, because the text above was
        // refused.
        const QVariant expected = row.key == Setting::DownloadPacingMaxMs ? QVariant(20) : written.Value(row.key);
        // Compared as text, so a number and its written form count as equal.
        EXPECT_EQ(read.Value(row.key).toString(), expected.toString()) << row.name;
    }
    // The loop compares two loaded or set values with each other, so this pins the actual number:
    // 1000 was cut to 10.
    EXPECT_EQ(read.Number(Setting::DownloadRetries), 10);
}

// The installed phrase table is found beside the program, and a reader's own file adds to it.
TEST_F(ReaderIni, BlockPhrasesAreTheInstalledOnesAndTheReadersOwn) {
    ASSERT_FALSE(InstalledBlockPhrasesFile().isEmpty());
    // Before the reader's own file exists, the installed table must not match this sentence, or
    // the later match would prove nothing.
    EXPECT_EQ(ReadBlockPhrases(folder.path()).FoundIn(u"本站维护中，请明天再来"), nullptr);
    QFile own(folder.filePath(QStringLiteral("block_phrases.txt")));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("# 我的网站\n本站维护中\n");
    // Closed first so that the buffered text reaches the file before it is read.
    own.close();
    const Module1::BlockPhrases phrases = ReadBlockPhrases(folder.path());
    ASSERT_NE(phrases.FoundIn(u"本站维护中，请明天再来"), nullptr);
    ASSERT_NE(phrases.FoundIn(u"您访问太频繁了"), nullptr);
    // What comes back is the phrase from the table, not the longer sentence it was found in.
    EXPECT_EQ(*phrases.FoundIn(u"您访问太频繁了"), u"访问太频繁");
}

} // namespace
