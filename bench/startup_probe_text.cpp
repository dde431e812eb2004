// The least a Qt Widgets program can do to show what the reader's first frame shows: one frameless
// window of the reader's size that paints the reader's first texts, in its three fonts, with one
// QPainter and no controls. Against it, the reader's start-up is what its own code costs, not what
// drawing some two hundred CJK glyphs costs.
#include "bench/startup_probe.h"
#include "window/catalogue.h"
#include "window/reader_font.h"
#include "window/reader_settings.h"

#include <QApplication>
#include <QPainter>

namespace {

class TextWindow : public QWidget {
public:
    TextWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        resize(1017, 736);
        setAutoFillBackground(true);
        QPalette silver = palette();
        silver.setColor(QPalette::Window, QColor(192, 192, 192));
        setPalette(silver);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(ReaderFont(18, 700));
        painter.drawText(48, 52, QStringLiteral("在线小说阅读器"));
        painter.setFont(ReaderFont(9, 400));
        const QStringList captions = {QStringLiteral("< 输入小说目录页面地址 点击 阅读 即可 详情点击这里 >"),
                                      QStringLiteral(" < 此处可输入所有支持的小说目录网址可自定义阅读 >"),
                                      QStringLiteral("阅读"),
                                      QStringLiteral("小说列表"),
                                      QStringLiteral("章节列表"),
                                      QStringLiteral("本文章节内容标题：未知"),
                                      QStringLiteral("共计：小说16本"),
                                      QStringLiteral("< 实际网页地址： >")};
        int y = 70;
        for (const QString& caption : captions) {
            painter.drawText(580, y, caption);
            y += 18;
        }
        y = 140;
        for (const QString& title : BuiltInCatalogue(ReaderSettings{}).titles) {
            painter.drawText(10, y, title);
            y += 18;
        }
        painter.setFont(ReaderFont(10.5, 400));
        painter.drawText(
            245, 170, QStringLiteral("本软件可以阅读 纵横中文网 大部分小说 详情登陆：http://www.zongheng.com/ 查看"));
        painter.drawText(245, 210, QStringLiteral("部分需要会员查看的内容请登陆原网站阅读，支持正版"));
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    TextWindow window;
    window.show();
    return ReportWhenShown(window);
}
