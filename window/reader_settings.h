#pragma once

#include "parsing/chapter_verdict.h"
#include "retrieval/download_options.h"
#include "retrieval/fetch_options.h"

#include <QString>
#include <QVariant>

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <variant>

// Every value a reader may keep in reader.ini. A new setting is one name here and one row in
// SettingRows below, in the same order; nothing else reads or writes the file.
enum class Setting {
    FirstSiteHost,
    SecondSiteHost,
    HomePage,
    DownloadConnectionsPerHost,
    DownloadPacingMinMs,
    DownloadPacingMaxMs,
    DownloadRetries,
    ReadingTextSize,
    ReadingNightMode,
    ReadingTidyParagraphs,
    CheckShelfAtStart,
};

struct SettingRow {
    Setting key;
    // "group/name" in reader.ini; a name without a group is kept under [General].
    const char* name;
    // The compiled-in default; its type is the setting's type.
    std::variant<bool, int, std::u16string_view> fallback;
    // A number outside [least, most] is taken as the nearer end; texts and flags have no range.
    int least = 0;
    int most = 0;
};

inline constexpr std::array SettingRows{
    SettingRow{Setting::FirstSiteHost, "sites/first", u"book.zongheng.com"},
    SettingRow{Setting::SecondSiteHost, "sites/second", u"huayu.zongheng.com"},
    SettingRow{Setting::HomePage, "homePage", u"http://www.zongheng.com/"},
    // The download engine's own defaults, so that a download started without reader.ini is just as polite.
    SettingRow{Setting::DownloadConnectionsPerHost, "download/connectionsPerHost", MIYXMLHTTP::HostLimits{}.connections,
               1, 32},
    SettingRow{Setting::DownloadPacingMinMs, "download/pacingMinMs", MIYXMLHTTP::HostLimits{}.pacingMinMs, 0, 60'000},
    SettingRow{Setting::DownloadPacingMaxMs, "download/pacingMaxMs", MIYXMLHTTP::HostLimits{}.pacingMaxMs, 0, 60'000},
    SettingRow{Setting::DownloadRetries, "download/retries", MIYXMLHTTP::DownloadOptions::DefaultRetries, 0, 10},
    // The reading pane's text size in tenths of a point, so that the usual 10.5 points is a whole number.
    SettingRow{Setting::ReadingTextSize, "reading/textSize", 105, 60, 480},
    SettingRow{Setting::ReadingNightMode, "reading/nightMode", false},
    // Off: the chapter's text stands as the site wrote it.
    SettingRow{Setting::ReadingTidyParagraphs, "reading/tidyParagraphs", false},
    // Whether the shelf is checked for new chapters at start-up when its last check is over an hour old.
    SettingRow{Setting::CheckShelfAtStart, "shelf/checkAtStart", true},
};

constexpr const SettingRow& RowOf(Setting key) { return SettingRows[static_cast<std::size_t>(key)]; }

// What the reader starts with: the kept settings, and what tests hand the window in their place.
struct ReaderSettings {
    ReaderSettings();

    const QVariant& Value(Setting key) const { return values_[Index(key)]; }
    QString Text(Setting key) const { return values_[Index(key)].toString(); }
    int Number(Setting key) const { return values_[Index(key)].toInt(); }
    bool Flag(Setting key) const { return values_[Index(key)].toBool(); }
    // A value of the wrong type leaves the default; a number is brought into its range.
    void Set(Setting key, const QVariant& value);

    MIYXMLHTTP::FetchOptions fetch;
    // What block and placeholder pages say: the installed phrases and the reader's own.
    std::shared_ptr<const Module1::BlockPhrases> blockPhrases;

private:
    static std::size_t Index(Setting key) { return static_cast<std::size_t>(key); }
    std::array<QVariant, SettingRows.size()> values_;
};

// The reader's own reader.ini, in the user's configuration folder as QSettings finds it.
QString ReaderIniPath();

// The folder reader.ini is in (or goes in), so that the layouts folder beside it always agrees with it.
QString ReaderConfigFolder();

// The defaults, overridden by each key the file holds; a missing file gives the defaults.
ReaderSettings LoadReaderSettings(const QString& iniPath = ReaderIniPath());

// Writes one setting as Set would take it (a value of the wrong type writes nothing), so that it is there at the next
// start.
void SaveReaderSetting(Setting key, const QVariant& value, const QString& iniPath = ReaderIniPath());

// Writes every setting.
void SaveReaderSettings(const ReaderSettings& settings, const QString& iniPath = ReaderIniPath());
