#pragma once

#include <QFont>

// The reader's Chinese text face at a size in points and a weight (400 regular, 700 bold).
QFont ReaderFont(double points, int weight);
