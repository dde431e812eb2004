/*
 * Gathers block-page phrases from two UTF-8 text files into one BlockPhrases, the installed file
 * first and the user's own after it.
 */
#include "window/block_phrases_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

namespace {

void AddFile(Module1::BlockPhrases& phrases, const QString& path) {
    QFile file(path);
    // An empty path is what a failed search in InstalledBlockPhrasesFile yields; like a file that
    // cannot be opened, it is skipped silently.
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        phrases.AddLines(QString::fromUtf8(file.readAll()).toStdU16String());
    }
}

} // namespace

QString InstalledBlockPhrasesFile() {
    const QString besideProgram =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../" READER_DATA_FOLDER "/block_phrases.txt");
    // The copy beside the program wins over one in the system's data folders.
    if (QFile::exists(besideProgram)) {
        return besideProgram;
    }
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mozhou/block_phrases.txt"));
}

Module1::BlockPhrases ReadBlockPhrases(const QString& configFolder) {
    Module1::BlockPhrases phrases;
    AddFile(phrases, InstalledBlockPhrasesFile());
    AddFile(phrases, configFolder + QStringLiteral("/block_phrases.txt"));
    return phrases;
}
