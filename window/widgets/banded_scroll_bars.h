#pragma once

class QAbstractScrollArea;

// Has the area's vertical scroll bar painted in bands of fewer than 96 rows. Qt's raster engine shares a
// fill of more rows out among a pool of threads, which it starts at the first such fill: the reading
// pane's scroll bar in the window's first frame made the reader wait for eight threads to be made and
// scheduled. Each band is painted whole into an image of its own and copied, so the pixels are the ones
// the style paints at once.
void PaintScrollBarInBands(QAbstractScrollArea& area);
