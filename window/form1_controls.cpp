// Building the window: every control in its container, with its place, colours, fonts and first text.
#include "form1.h"

#include "catalogue.h"
#include "reader_font.h"
#include "twips.h"

#include <initializer_list>
#include <utility>

namespace {

void SetColour(QWidget* widget, QPalette::ColorRole role, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QFrame* MakeFrame(QWidget* parent, TwipsRect rect) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setAutoFillBackground(true);
    SetColour(frame, QPalette::Window, QColor(192, 192, 192));
    SetTwips(frame, rect);
    return frame;
}

CaptionLabel* MakeLabel(QWidget* parent, TwipsRect rect, const QString& caption,
                        Qt::Alignment alignment = Qt::AlignHCenter | Qt::AlignTop) {
    auto* label = new CaptionLabel(parent);
    label->setAlignment(alignment);
    SetTwips(label, rect);
    label->SetCaption(caption);
    return label;
}

ShapeWidget* MakeShape(QWidget* parent, TwipsRect rect, QColor fill) {
    auto* shape = new ShapeWidget(fill, parent);
    SetTwips(shape, rect);
    return shape;
}

QLineEdit* MakeTextBox(QWidget* parent, TwipsRect rect, const QString& text) {
    auto* box = new QLineEdit(text, parent);
    box->setCursorPosition(0);
    SetTwips(box, rect);
    return box;
}

template <typename List = QListWidget> List* MakeList(QWidget* parent, TwipsRect rect) {
    auto* list = new List(parent);
    if constexpr (requires { list->setUniformItemSizes(true); }) {
        // Rows of one height keep appending linear: the list never measures all its rows again.
        list->setUniformItemSizes(true);
    }
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    SetTwips(list, rect);
    return list;
}

// Topmost first, as the window's description lists a container's controls.
void Stack(std::initializer_list<QWidget*> topmostFirst) {
    for (auto it = std::rbegin(topmostFirst); it != std::rend(topmostFirst); ++it) {
        (*it)->raise();
    }
}

} // namespace

Form1::Form1(ReaderSettings settings, Form1Seams seams, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), settings_(std::move(settings)),
      seams_(seams.WithDefaults()) {
    setWindowTitle(QStringLiteral("墨舟在线小说阅读器"));
    setFont(ReaderFont(9, 400));
    setAutoFillBackground(true);
    SetColour(this, QPalette::Window, QColor(255, 0, 0));
    resize(TwipsToPixels(15285), TwipsToPixels(11040));

    BuildStoreFrame();
    BuildAddressBand();
    BuildHeaderBand();
    BuildStatusBand();
    BuildPaneRow();
    Stack({Frame5, Frame2, Frame4, Frame1, Frame6, Frame7, Frame3});

    // Names as the description gives them, so that every control can be found by its name.
    const std::pair<const char*, QWidget*> named[] = {
        {"Frame1", Frame1}, {"Frame2", Frame2}, {"Frame3", Frame3},     {"Frame4", Frame4},   {"Frame5", Frame5},
        {"Frame6", Frame6}, {"Frame7", Frame7}, {"Command2", Command2}, {"Text2", Text2},     {"Text4", Text4},
        {"Text5", Text5},   {"TextA", TextA},   {"Label2", Label2},     {"Label3", Label3},   {"Label4", Label4},
        {"Label5", Label5}, {"Label6", Label6}, {"Label7", Label7},     {"Label10", Label10}, {"Label11", Label11},
        {"List1", List1},   {"List3", List3},   {"Shape1", Shape1},     {"Shape2", Shape2},   {"Shape3", Shape3},
        {"Shape4", Shape4},
    };
    for (const auto& [name, control] : named) {
        control->setObjectName(QLatin1String(name));
    }

    setTabOrder(Text4, List1);
    setTabOrder(List1, List3);
    setTabOrder(List3, TextA);
    setTabOrder(TextA, Text2);
    setTabOrder(Text2, Command2);
    setTabOrder(Command2, Text5);
    Text4->setFocus(); // where the focus stands when the window is first shown
    ConnectHandlers();
}

void Form1::BuildHeaderBand() {
    Frame6 = MakeFrame(this, {0, 0, 15255, 1480});
    Shape4 = MakeShape(Frame6, {14760, 120, 255, 255}, QColor(255, 128, 128));
    Label5 = MakeLabel(Frame6, {720, 360, 4335, 615}, QStringLiteral("在线小说阅读器"), Qt::AlignLeft | Qt::AlignTop);
    Label5->setFont(ReaderFont(18, 700));
    SetColour(Label5, QPalette::WindowText, Qt::white);
    Label10 = MakeLabel(Frame6, {0, 0, 15255, 1455}, QString());
    Label10->setMouseTracking(true); // the anchor is taken from movements without a button
    Label4 = MakeLabel(Frame6, {8730, 840, 4695, 180},
                       QStringLiteral("< 输入小说目录页面地址 点击 阅读 即可 详情点击这里 >"));
    SetColour(Label4, QPalette::WindowText, Qt::white);
    Label4->SetAutoSize(true);
    Label4->setCursor(Qt::PointingHandCursor);
    Label11 = MakeLabel(Frame6, {14760, 120, 255, 255}, QString());
    Text2 = MakeTextBox(Frame6, {8640, 1120, 4890, 300},
                        QStringLiteral(" < 此处可输入所有支持的小说目录网址可自定义阅读 >"));
    Command2 = new QPushButton(QStringLiteral("阅读"), Frame6);
    Command2->setAutoDefault(false);
    Command2->setDefault(false);
    SetTwips(Command2, {13560, 1120, 1335, 300});
    Stack({Command2, Text2, Label11, Label4, Label10, Label5, Shape4});
}

void Form1::BuildStatusBand() {
    Frame1 = MakeFrame(this, {0, 1480, 15255, 430});
    const QColor windowBackground = palette().color(QPalette::Base);
    Shape2 = MakeShape(Frame1, {75, 75, 1680, 285}, windowBackground);
    Shape3 = MakeShape(Frame1, {1760, 75, 1680, 285}, windowBackground);
    Label6 = MakeLabel(Frame1, {120, 120, 1575, 255}, QStringLiteral("小说列表"));
    Label7 = MakeLabel(Frame1, {1800, 120, 1575, 255}, QStringLiteral("章节列表"));
    Shape1 = MakeShape(Frame1, {3490, 75, 11400, 285}, windowBackground);
    Label2 = MakeLabel(Frame1, {12270, 120, 1995, 180}, QStringLiteral("共计：小说X本  文章X页"));
    Label2->SetAutoSize(true);
    Label3 = MakeLabel(Frame1, {3720, 120, 8175, 255}, QStringLiteral("本文章节内容标题：未知"));
    Stack({Label3, Label2, Shape1, Label7, Label6, Shape3, Shape2});
}

void Form1::BuildPaneRow() {
    Frame5 = MakeFrame(this, {0, 1920, 3495, 6510});
    List3 = MakeList(Frame5, {80, 0, 3360, 6510});
    const Catalogue catalogue = BuiltInCatalogue(settings_);
    List3->addItems(catalogue.titles);
    List4->addItems(catalogue.addresses);

    Frame4 = MakeFrame(this, {0, 1920, 3495, 6510});
    List1 = MakeList<ChapterListBox>(Frame4, {80, 0, 3360, 6510});

    Frame2 = MakeFrame(this, {3490, 1920, 11775, 6495});
    Text4 = new QPlainTextEdit(Frame2);
    Text4->setFont(ReaderFont(10.5, 400));
    Text4->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Text4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text4->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetTwips(Text4, {0, 0, 11655, 6495});
    Text4->setPlainText(QStringLiteral("\r\n  本软件可以阅读 纵横中文网 大部分小说 详情登陆：") + settings_.homePage +
                        QStringLiteral(" 查看\r\n\r\n  部分需要会员查看的内容请登陆原网站阅读，支持正版\r\n"));
}

void Form1::BuildAddressBand() {
    Frame7 = MakeFrame(this, {0, 8420, 15255, 600});
    Text5 = MakeTextBox(Frame7, {80, 1800, 3360, 270}, QStringLiteral("< 实际网页地址： >"));
    TextA = MakeTextBox(Frame7, {3495, 30, 11400, 270}, QStringLiteral("< 实际网页地址： >"));
    SetColour(TextA, QPalette::Base, Qt::white);
}

void Form1::BuildStoreFrame() {
    Frame3 = MakeFrame(this, {0, 0, 3495, 1000});
    Frame3->hide();
    List2 = &chapterAddresses_;
    List4 = &catalogueAddresses_;
    Label13 = &chapterCounter_;
}

void Form1::ConnectHandlers() {
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    // Selection, not the current row: focus moving into a list makes a row current without the user
    // choosing it.
    connect(List3, &QListWidget::itemSelectionChanged, this, [this] {
        if (!List3->selectedItems().isEmpty()) {
            List3_Click();
        }
    });
    connect(List1, &ChapterListBox::rowSelectionChanged, this, [this] {
        if (!emptyingLists_ && List1->SelectedRow() >= 0) {
            List1_Click();
        }
    });
    connect(Label10, &CaptionLabel::mouseMoved, this,
            [this](int button, float x, float y) { Label10_MouseMove(button, x, y); });
    connect(Label11, &CaptionLabel::clicked, this, [this] { Label11_Click(); });
    connect(Label4, &CaptionLabel::clicked, this, [this] { Label4_Click(); });
    connect(Label6, &CaptionLabel::clicked, this, [this] { Label6_Click(); });
    connect(Label7, &CaptionLabel::clicked, this, [this] { Label7_Click(); });
}
