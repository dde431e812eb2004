/*
 * Converts between an index in the shown text and a count of its characters without white space.
 */
#include "window/shelf/reading_place.h"

namespace {

// White space as the kept paragraphs drop it.
bool Blank(QChar c) { return c.isSpace() || c == QChar(0xFEFF); }

} // namespace

std::int64_t PlaceOf(const QString& shown, qsizetype position) {
    std::int64_t place = 0;
    for (qsizetype i = 0; i < position && i < shown.size(); ++i) {
        place += Blank(shown[i]) ? 0 : 1;
    }
    return place;
}

qsizetype PositionOf(const QString& shown, std::int64_t place) {
    qsizetype i = 0;
    for (; i < shown.size(); ++i) {
        if (!Blank(shown[i])) {
            // In "a b", place 1 gives index 2: a is counted off and the space is passed over.
            if (place == 0) {
                return i;
            }
            --place;
        }
    }
    return i;
}
