// The window's own chrome: the drag strip, the exit label, the home-page link and the pane tabs.
#include "window/form1.h"

#include "parsing/failure.h"
#include "window/failure_numbers.h"
#include "window/widgets/twips.h"

#include <QApplication>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int LeftButton = 1;
constexpr int NoButton = 0;

int16_t RoundToInt16(float value) {
    const float rounded = std::nearbyint(value); // the default rounding mode sends halves to even
    return static_cast<int16_t>(std::clamp(rounded, static_cast<float>(std::numeric_limits<int16_t>::min()),
                                           static_cast<float>(std::numeric_limits<int16_t>::max())));
}

} // namespace

void Form1::Label10_MouseMove(int button, float x, float y) {
    if (button == LeftButton) {
        // A window system that will not let programs place their windows gets the drag handed over.
        if (QGuiApplication::platformName() == QLatin1String("wayland")) {
            if (!systemMove_ && windowHandle() != nullptr) {
                systemMove_ = windowHandle()->startSystemMove();
            }
            return;
        }
        const float left = PixelsToTwips(pos().x());
        const float top = PixelsToTwips(pos().y());
        const float newTop = top - static_cast<float>(DragAnchor.y) + y;
        const float newLeft = left - static_cast<float>(DragAnchor.x) + x;
        move(TwipsToPixels(newLeft), TwipsToPixels(newTop));
    } else if (button == NoButton) {
        systemMove_ = false;
        DragAnchor.x = RoundToInt16(x);
        DragAnchor.y = RoundToInt16(y);
    }
}

void Form1::Label11_Click() {
    if (mayEnd && !mayEnd()) {
        return;
    }
    if (ending) {
        ending();
    }
    seams_.endProgram();
}

void Form1::Label4_Click() {
    if (!seams_.startBrowser(settings_.Text(Setting::HomePage))) {
        ShowFailure(Failure(FailureNumber::BrowserLaunch,
                            "无法启动网页浏览器，请手动打开：" + settings_.Text(Setting::HomePage).toStdString()));
    }
}

void Form1::Label6_Click() {
    PutShelfAway();
    Frame5->raise();
}

void Form1::Label7_Click() {
    PutShelfAway();
    Frame5->lower();
}

void Form1::Label8_Click() {
    Frame8->show();
    Frame8->raise();
    // The lists are covered now: the focus goes to the shelf's list, as the other two tabs move it.
    if (QWidget* focus = QApplication::focusWidget(); focus == List1 || focus == List3) {
        List5->setFocus(Qt::OtherFocusReason);
    }
    Label6->AnnounceSelection();
    Label7->AnnounceSelection();
    Label8->AnnounceSelection();
}

// Which pane shows is the pane tabs' business; the keyboard's handlers ask it here.
bool Form1::CatalogueInFront() const {
    const QObjectList& stack = children();
    return stack.indexOf(Frame5) > stack.indexOf(Frame4);
}

bool Form1::ShelfInFront() const { return !Frame8->isHidden(); }

void Form1::PutShelfAway() {
    const bool shelfFocused = List5->hasFocus();
    Frame8->hide();
    if (shelfFocused) {
        (CatalogueInFront() ? static_cast<QWidget*>(List3) : List1)->setFocus(Qt::OtherFocusReason);
    }
    Label6->AnnounceSelection();
    Label7->AnnounceSelection();
    Label8->AnnounceSelection();
}
