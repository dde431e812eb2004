/*
 * Keeps the settings in memory, indexed by the enum, and moves them to and from an ini file by the
 * names in SettingRows. A new ReaderSettings starts with each row's default, so loading just
 * overrides the keys the file holds. Values from a file, from Set or for a single save pass
 * through Accepted, which converts them to the type of the row's default.
 */
#include "window/reader_settings.h"

#include "window/block_phrases_file.h"

#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <optional>
#include <type_traits>

namespace {

// RowOf and values_ use the enum's number as an index, so a row out of place would give one
// setting the name, range and default of another.
constexpr bool RowsFollowTheKeys() {
    for (std::size_t i = 0; i < SettingRows.size(); ++i) {
        if (static_cast<std::size_t>(SettingRows[i].key) != i) {
            return false;
        }
    }
    return true;
}
static_assert(RowsFollowTheKeys(), "SettingRows holds one row for each Setting, in the enum's order");

QVariant DefaultOf(const SettingRow& row) {
    return std::visit(
        [](auto value) -> QVariant {
            // A string view is copied into a QString, which QVariant can hold and convert as text.
            if constexpr (std::is_same_v<decltype(value), std::u16string_view>) {
                return QString::fromUtf16(value.data(), static_cast<qsizetype>(value.size()));
            } else {
                return value;
            }
        },
        row.fallback);
}

// The value as the row's type takes it, or nothing when it cannot be one.
std::optional<QVariant> Accepted(const SettingRow& row, const QVariant& value) {
    if (std::holds_alternative<int>(row.fallback)) {
        bool ok = false;
        const int number = value.toInt(&ok);
        // For the text size, 1000 becomes 480 and 20 becomes 60; a word that is no number gives
        // nothing.
        return ok ? std::optional<QVariant>(std::clamp(number, row.least, row.most)) : std::nullopt;
    }
    if (std::holds_alternative<bool>(row.fallback)) {
        return value.canConvert<bool>() ? std::optional<QVariant>(value.toBool()) : std::nullopt;
    }
    return value.canConvert<QString>() ? std::optional<QVariant>(value.toString()) : std::nullopt;
}

} // namespace

ReaderSettings::ReaderSettings()
    : blockPhrases(std::make_shared<const Module1::BlockPhrases>(ReadBlockPhrases(ReaderConfigFolder()))) {
    for (const SettingRow& row : SettingRows) {
        values_[Index(row.key)] = DefaultOf(row);
    }
}

void ReaderSettings::Set(Setting key, const QVariant& value) {
    if (std::optional<QVariant> accepted = Accepted(RowOf(key), value)) {
        values_[Index(key)] = std::move(*accepted);
    }
}

QString ReaderIniPath() {
    // Made just to ask where QSettings would put the file.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("mozhou"), QStringLiteral("reader"))
        .fileName();
}

QString ReaderConfigFolder() { return QFileInfo(ReaderIniPath()).absolutePath(); }

ReaderSettings LoadReaderSettings(const QString& iniPath) {
    ReaderSettings settings;
    const QSettings stored(iniPath, QSettings::IniFormat);
    for (const SettingRow& row : SettingRows) {
        const QString name = QLatin1String(row.name);
        if (stored.contains(name)) {
            settings.Set(row.key, stored.value(name));
        }
    }
    return settings;
}

void SaveReaderSetting(Setting key, const QVariant& value, const QString& iniPath) {
    if (const std::optional<QVariant> accepted = Accepted(RowOf(key), value)) {
        QSettings stored(iniPath, QSettings::IniFormat);
        stored.setValue(QLatin1String(RowOf(key).name), *accepted);
    }
}

void SaveReaderSettings(const ReaderSettings& settings, const QString& iniPath) {
    QSettings stored(iniPath, QSettings::IniFormat);
    for (const SettingRow& row : SettingRows) {
        // Written without another check: what settings holds is a default or came through Set.
        stored.setValue(QLatin1String(row.name), settings.Value(row.key));
    }
}
