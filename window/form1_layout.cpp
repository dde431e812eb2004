// The layout passes: the pane row follows the window's height, and the window keeps the header's width.
#include "window/form1.h"

#include "window/widgets/twips.h"

#include <QScreen>

float Form1::WindowWidth() const { return PixelsToTwips(width()); }

float Form1::WindowHeight() const { return PixelsToTwips(height()); }

void Form1::SetWindowWidth(float width) { resize(TwipsToPixels(width), height()); }

float Form1::PaneHeight() const {
    return WindowHeight() - Twips(Frame6).height - Twips(Frame1).height - Twips(Frame7).height;
}

// Steps shared by both passes, in their order. Each reads what the step before it wrote; a height
// below zero is applied as zero (SetTwips), so a window too small for its bands never fails.
void Form1::FitPaneRow(float text4Margin) {
    SetWindowWidth(Twips(Frame6).width);
    SetTwipsLeft(Frame2, Twips(Frame5).width);
    SetTwipsWidth(Frame2, WindowWidth() - Twips(Frame5).width);
    SetTwipsHeight(Frame2, PaneHeight());
    SetTwipsHeight(Frame5, PaneHeight());
    SetTwipsHeight(Frame4, PaneHeight());
    SetTwipsHeight(List1, Twips(Frame2).height - 50);
    SetTwipsHeight(List3, Twips(Frame2).height - 50);
    SetTwipsHeight(Text4, Twips(List1).height);
    SetTwipsWidth(Text4, Twips(Frame2).width - text4Margin);
    // The shelf pane lies where the list panes lie.
    SetTwipsHeight(Frame8, Twips(Frame5).height);
    SetTwipsHeight(List5, Twips(List3).height);
}

void Form1::Form_Load() {
    // A screen lower than the window (a laptop at 125 %) would hide the address band and the ends of both
    // panes, and a frameless window cannot be resized: the window takes the screen's available height,
    // and the passes below shrink the panes with it.
    if (const QScreen* place = screen()) {
        const QRect room = place->availableGeometry();
        if (room.height() < height()) {
            resize(width(), room.height());
            move(x(), room.top());
        }
    }
    Label2->SetCaption(QStringLiteral("共计：小说") + QString::number(List3->count()) + QStringLiteral("本"));
    FitPaneRow(80);
    SetTwipsTop(Frame7, Twips(Frame1).height + Twips(Frame6).height + Twips(Frame2).height);
}

void Form1::Form_Resize() { FitPaneRow(100); }

void Form1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}
