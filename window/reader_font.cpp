#include "window/reader_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

// 宋体 where it exists, else the first CJK face this desktop has, so Chinese never shows as boxes.
// One installed family is named rather than the whole list: every family that is not installed costs
// a font-system look-up for each font the window builds, which showed in the start-up time.
const QStringList& ReaderFamilies() {
    static const QStringList families = [] {
        const QStringList wanted = {QStringLiteral("宋体"),
                                    QStringLiteral("SimSun"),
                                    QStringLiteral("Noto Serif CJK SC"),
                                    QStringLiteral("Noto Sans CJK SC"),
                                    QStringLiteral("WenQuanYi Zen Hei"),
                                    QStringLiteral("WenQuanYi Micro Hei")};
        const QStringList installed = QFontDatabase::families();
        // Rare characters of CJK Extension B and later (𠀀, 𪚥), which the common CJK faces lack, come
        // from this face, asked for after the reader's own so that it never replaces it.
        const QString rare = QStringLiteral("HanaMinB");
        const QStringList fallback = installed.contains(rare) ? QStringList{rare} : QStringList{};
        for (const QString& family : wanted) {
            if (installed.contains(family)) {
                return QStringList{family} + fallback;
            }
        }
        return wanted + fallback;
    }();
    return families;
}

} // namespace

QFont ReaderFont(double points, int weight) {
    QFont font;
    font.setFamilies(ReaderFamilies());
    font.setPointSizeF(points);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}
