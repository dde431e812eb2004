// Building the window: every control in its container, with its name, place, colours, fonts and first
// text.
#include "window/form1.h"

#include "window/catalogue.h"
#include "window/reader_font.h"
#include "window/widgets/banded_scroll_bars.h"
#include "window/widgets/twips.h"

#include <initializer_list>

namespace {

// Works on a copy of the widget's palette and replaces one role, so the other roles keep the
// colours they had.
void SetColour(QWidget* widget, QPalette::ColorRole role, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// Every control is made by one of these, which gives it its name, so that it can be found by it.
template <typename Control> Control* Place(Control* control, const char* name, TwipsRect rect) {
    control->setObjectName(QLatin1String(name));
    SetTwips(control, rect);
    return control;
}

// The fill has to be switched on, because a child widget otherwise lets its parent's background
// through, and the window behind these frames is red.
QFrame* MakeFrame(QWidget* parent, const char* name, TwipsRect rect) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setAutoFillBackground(true);
    SetColour(frame, QPalette::Window, QColor(192, 192, 192));
    return Place(frame, name, rect);
}

// Returns the type it was given, so a PressableLabel passed in comes back as one and needs no
// cast.
template <typename Label>
Label* Caption(Label* label, const QString& caption, Qt::Alignment alignment = Qt::AlignHCenter | Qt::AlignTop) {
    label->setAlignment(alignment);
    label->SetCaption(caption);
    return label;
}

CaptionLabel* MakeLabel(QWidget* parent, const char* name, TwipsRect rect, const QString& caption,
                        Qt::Alignment alignment = Qt::AlignHCenter | Qt::AlignTop) {
    return Caption(Place(new CaptionLabel(parent), name, rect), caption, alignment);
}

// A label that a click, a key and assistive technology all press.
PressableLabel* MakePressable(QWidget* parent, const char* name, QAccessible::Role role, TwipsRect rect,
                              const QString& caption) {
    return Caption(Place(new PressableLabel(role, parent), name, rect), caption);
}

ShapeWidget* MakeShape(QWidget* parent, const char* name, TwipsRect rect, QColor fill) {
    return Place(new ShapeWidget(fill, parent), name, rect);
}

QLineEdit* MakeTextBox(QWidget* parent, const char* name, TwipsRect rect, const QString& text) {
    auto* box = Place(new QLineEdit(text, parent), name, rect);
    // A line edit built with text has its cursor at the end; moving it to 0 shows a long address
    // or hint from its beginning.
    box->setCursorPosition(0);
    return box;
}

// The requires test is settled at compile time, so a list type without setUniformItemSizes still
// builds and just skips that call.
template <typename List = QListWidget> List* MakeList(QWidget* parent, const char* name, TwipsRect rect) {
    auto* list = Place(new List(parent), name, rect);
    if constexpr (requires { list->setUniformItemSizes(true); }) {
        // Rows of one height keep appending linear: the list never measures all its rows again.
        list->setUniformItemSizes(true);
    }
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// Topmost first, as the window's description lists a container's controls.
void Stack(std::initializer_list<QWidget*> topmostFirst) {
    // raise() puts a widget above its siblings, so the list is walked backwards and its first
    // entry ends on top: Stack({Label8, Shape8}) raises Shape8, then Label8. Widgets with the same
    // parent that are not listed end up below those that are.
    for (auto it = std::rbegin(topmostFirst); it != std::rend(topmostFirst); ++it) {
        (*it)->raise();
    }
}

} // namespace

// The order matters: BuildStoreFrame sets List4, which BuildPaneRow fills, and the stacking and
// tab order need their controls to exist. The settings must be ready before this runs, since the
// catalogue and the first text are taken from them.
void Form1::BuildControls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("墨舟在线小说阅读器"));
    // Child controls inherit this font; Label5 and Text4 set their own.
    setFont(ReaderFont(9, 400));
    setAutoFillBackground(true);
    SetColour(this, QPalette::Window, QColor(255, 0, 0));
    resize(TwipsToPixels(15285), TwipsToPixels(11040));

    BuildStoreFrame();
    BuildAddressBand();
    BuildHeaderBand();
    BuildStatusBand();
    BuildPaneRow();
    // Frame5 above Frame4 makes the novel list the first one shown, and CatalogueInFront reads
    // this same order. The panes also win where they overlap the address band: they end at 1920 +
    // 6510 = 8430, while Frame7 starts at 8420.
    Stack({Frame5, Frame2, Frame4, Frame1, Frame6, Frame7, Frame3});
    Frame8->raise(); // over both lists whenever it shows

    // Each call puts its second control right after its first, so the chain has to be built from
    // front to back.
    setTabOrder(Text4, List1);
    setTabOrder(List1, List3);
    setTabOrder(List3, List5);
    setTabOrder(List5, TextA);
    setTabOrder(TextA, Text2);
    setTabOrder(Text2, Command2);
    setTabOrder(Command2, Text5);
    Text4->setFocus(); // where the focus stands when the window is first shown
}

void Form1::BuildHeaderBand() {
    Frame6 = MakeFrame(this, "Frame6", {0, 0, 15255, 1480});
    Shape4 = MakeShape(Frame6, "Shape4", {14760, 120, 255, 255}, QColor(255, 128, 128));
    Label5 = MakeLabel(Frame6, "Label5", {720, 360, 4335, 615}, QStringLiteral("在线小说阅读器"),
                       Qt::AlignLeft | Qt::AlignTop);
    Label5->setFont(ReaderFont(18, 700));
    SetColour(Label5, QPalette::WindowText, Qt::white);
    Label10 = MakeLabel(Frame6, "Label10", {0, 0, 15255, 1455}, QString());
    Label10->setMouseTracking(true); // the anchor is taken from movements without a button
    Label4 = MakePressable(Frame6, "Label4", QAccessible::Button, {8730, 840, 4695, 180},
                           QStringLiteral("< 输入小说目录页面地址 点击 阅读 即可 详情点击这里 >"));
    SetColour(Label4, QPalette::WindowText, Qt::white);
    Label4->SetAutoSize(true);
    Label4->setCursor(Qt::PointingHandCursor);
    // Has no caption and exactly covers Shape4, so the coloured square is what the user sees and
    // presses to exit.
    Label11 = MakePressable(Frame6, "Label11", QAccessible::Button, {14760, 120, 255, 255}, QString());
    // ConnectKeyboard remembers this text as the hint to be replaced on focus, so it must run
    // while the box still holds it.
    Text2 = MakeTextBox(Frame6, "Text2", {8640, 1120, 4890, 300},
                        QStringLiteral(" < 此处可输入所有支持的小说目录网址可自定义阅读 >"));
    Command2 = Place(new QPushButton(QStringLiteral("阅读"), Frame6), "Command2", {13560, 1120, 1335, 300});
    // Label10 covers nearly the whole band. The controls to be clicked or typed in must lie above
    // it, while the title and the square stay below it, so that the title can be dragged too.
    Stack({Command2, Text2, Label11, Label4, Label10, Label5, Shape4});
}

void Form1::BuildStatusBand() {
    Frame1 = MakeFrame(this, "Frame1", {0, 1480, 15255, 430});
    // BuildControls changed only the Window role, so Base is still the ordinary background of text
    // fields.
    const QColor windowBackground = palette().color(QPalette::Base);
    Shape2 = MakeShape(Frame1, "Shape2", {75, 75, 1680, 285}, windowBackground);
    Shape3 = MakeShape(Frame1, "Shape3", {1760, 75, 1680, 285}, windowBackground);
    Label6 = MakePressable(Frame1, "Label6", QAccessible::PageTab, {120, 120, 1575, 255}, QStringLiteral("小说列表"));
    Label7 = MakePressable(Frame1, "Label7", QAccessible::PageTab, {1800, 120, 1575, 255}, QStringLiteral("章节列表"));
    Shape1 = MakeShape(Frame1, "Shape1", {3490, 75, 11400, 285}, windowBackground);
    Label2 = MakeLabel(Frame1, "Label2", {12270, 120, 1995, 180}, QStringLiteral("共计：小说X本  文章X页"));
    Label2->SetAutoSize(true);
    // Comes to 14860, 30 twips short of Shape1's right edge at 14890; it must change along with
    // Shape1's place and width.
    Label2->SetRightLimit(3490 + 11400 - 30); // inside the title box's right edge
    Label3 = MakeLabel(Frame1, "Label3", {3720, 120, 8175, 255}, QStringLiteral("本文章节内容标题：未知"));
    // The filled shapes go to the bottom, or they would cover the captions.
    Stack({Label3, Label2, Shape1, Label7, Label6, Shape3, Shape2});
}

void Form1::BuildPaneRow() {
    // Frame5, Frame4 and Frame8 share one rectangle. The first two are switched by raising or
    // lowering Frame5, the shelf by showing or hiding Frame8.
    Frame5 = MakeFrame(this, "Frame5", {0, 1920, 3495, 6510});
    List3 = MakeList(Frame5, "List3", {80, 0, 3360, 6510});
    const Catalogue catalogue = BuiltInCatalogue(settings_);
    // Titles go to the visible list and addresses to a separate store, so only the row number ties
    // them together; a change to one list must be made in the other.
    List3->addItems(catalogue.titles);
    List4->addItems(catalogue.addresses);

    Frame4 = MakeFrame(this, "Frame4", {0, 1920, 3495, 6510});
    List1 = MakeList<ChapterListBox>(Frame4, "List1", {80, 0, 3360, 6510});

    Frame2 = MakeFrame(this, "Frame2", {3490, 1920, 11775, 6495});
    Frame8 = MakeFrame(this, "Frame8", {0, 1920, 3495, 6510});
    List5 = MakeList(Frame8, "List5", {80, 0, 3360, 6510});
    // An explicit hide keeps the shelf away when the window is shown, which would otherwise show
    // it with the other children. ShelfInFront reads this state.
    Frame8->hide();

    Text4 = Place(new QPlainTextEdit(Frame2), "Text4", {0, 0, 11655, 6495});
    Text4->setFont(ReaderFont(10.5, 400));
    Text4->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A scroll bar that is always there keeps the text width constant, so lines wrap alike in
    // short and long chapters.
    Text4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text4->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text4->setTabChangesFocus(true); // Tab moves on through the window, as in every other control
    PaintScrollBarInBands(*Text4);
    Text4->setPlainText(QStringLiteral("\r\n  本软件可以阅读 纵横中文网 大部分小说 详情登陆：") +
                        settings_.Text(Setting::HomePage) +
                        QStringLiteral(" 查看\r\n\r\n  部分需要会员查看的内容请登陆原网站阅读，支持正版\r\n"));
}

void Form1::BuildAddressBand() {
    Frame7 = MakeFrame(this, "Frame7", {0, 8420, 15255, 600});
    // Its top, 1800, lies below the band's height of 600, so the frame clips it from view; it
    // still holds the current chapter's address.
    Text5 = MakeTextBox(Frame7, "Text5", {80, 1800, 3360, 270}, QStringLiteral("< 实际网页地址： >"));
    TextA = MakeTextBox(Frame7, "TextA", {3495, 30, 11400, 270}, QStringLiteral("< 实际网页地址： >"));
    SetColour(TextA, QPalette::Base, Qt::white);
    // The band's left end lies below the list panes and is otherwise empty.
    Shape8 = MakeShape(Frame7, "Shape8", {75, 15, 1680, 285}, palette().color(QPalette::Base));
    Label8 = MakePressable(Frame7, "Label8", QAccessible::PageTab, {120, 60, 1575, 255}, QStringLiteral("书架"));
    // The two overlap nothing else here: Shape8 ends at 75 + 1680 = 1755, and TextA starts at
    // 3495.
    Stack({Label8, Shape8});
}

void Form1::BuildStoreFrame() {
    Frame3 = MakeFrame(this, "Frame3", {0, 0, 3495, 1000});
    Frame3->hide();
    // These three point at members of the form, not at widgets made with new, so they must never
    // be deleted. Other methods reach the stores through these pointers, which are not set before
    // this runs.
    List2 = &chapterAddresses_;
    List4 = &catalogueAddresses_;
    Label13 = &chapterCounter_;
}
