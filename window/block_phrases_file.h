#pragma once

#include "parsing/chapter_verdict.h"

#include <QString>

// The phrases of block and placeholder pages: those installed with the reader, then the reader's own from
// block_phrases.txt in configFolder, the folder of reader.ini. A file that is missing adds nothing.
Module1::BlockPhrases ReadBlockPhrases(const QString& configFolder);

// The installed file: share/mozhou/block_phrases.txt beside the program's folder, or where the system's
// data folders hold it.
QString InstalledBlockPhrasesFile();
