// What the reader's own clicks and keys do: real events on the real controls.
#include "tests/sample/sample_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/window_harness.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace SamplePages;

// A left click on the row as the reader sees it.
void ClickRow(QAbstractItemView* list, int row) {
    const QRect place = list->visualRect(list->model()->index(row, 0));
    // A failed ASSERT leaves this helper but not the test that called it, which runs on without
    // the click.
    ASSERT_TRUE(place.isValid()) << "row " << row << " is not on screen";
    // Item views take their mouse events on the viewport, and visualRect gives its rectangle in
    // the viewport's coordinates, so the two belong together.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
}

// The tests here read the server's request count for a path as the number of times the reader's
// action opened that page. An action that opens nothing, or opens twice, shows up there even when
// the window looks right.
class Choosing : public testing::Test {
protected:
    void SetUp() override {
        server_.Serve("/index/three.html", TableIndexPage(3, "/c/"));
        for (int chapter = 1; chapter <= 3; ++chapter) {
            server_.Serve("/c/" + std::to_string(chapter) + ".html", BookConChapterPage(chapter, 2, "水印"));
        }
        // The two novels have indexes of different length, 2 and 3 chapters, so the row count of
        // List1 also tells which one was opened.
        server_.Serve("/showchapter/91736.html", TableIndexPage(2, "/c/"));
        server_.Serve("/showchapter/230648.html", TableIndexPage(3, "/c/"));
        server_.Serve("/index/one-held.html", TableIndexPage(1, "/held/"));
        heldChapter_ = &server_.ServeHeld("/held/1.html", BookConChapterPage(1, 2, "水印"));
        server_.Start();
        ReaderSettings settings = WindowHarness::TestSettings();
        // The port is read once the server has started, and the settings must be complete before
        // the window starts. With this host, picking a novel in List3 sends its request to the
        // loopback server.
        settings.Set(Setting::FirstSiteHost, QStringLiteral("127.0.0.1:%1").arg(server_.Port()));
        form_ = &harness_.Start(settings);
    }

    // Members are destroyed in reverse order, so the harness goes before the server it talks to.
    LoopbackServer server_;
    Latch* heldChapter_ = nullptr;
    WindowHarness harness_;
    Form1* form_ = nullptr;
};

TEST_F(Choosing, AClickOnTheSelectedChapterOpensItAgainAndEveryOtherChoiceOnce) {
    form_->Text2->setText(Q(server_.Url("/index/three.html")));
    QTest::mouseClick(form_->Command2, Qt::LeftButton);
    ASSERT_EQ(form_->List1->count(), 3);
    QCoreApplication::processEvents(); // the rows are laid out and on screen

    ClickRow(form_->List1, 0);
    EXPECT_EQ(server_.RequestsFor("/c/1.html"), 1) << "a click that selects opens the chapter once";
    ClickRow(form_->List1, 0);
    EXPECT_EQ(server_.RequestsFor("/c/1.html"), 2) << "a click on the selected chapter opens it again";
    // Row 0 is selected, so Down moves to row 1 and must count as one choice. The click that
    // follows lands on a row a key selected, and has to open it again just like one a click
    // selected.
    QTest::keyClick(form_->List1, Qt::Key_Down);
    EXPECT_EQ(server_.RequestsFor("/c/2.html"), 1) << "a key that moves the selection opens the chapter once";
    ClickRow(form_->List1, 1);
    EXPECT_EQ(server_.RequestsFor("/c/2.html"), 2);
    // Row 2 is not selected yet, so this both selects a chapter and clicks on it. The two effects
    // must add up to one request, not two.
    QTest::mouseDClick(form_->List1->viewport(), Qt::LeftButton, {},
                       form_->List1->visualRect(form_->List1->model()->index(2, 0)).center());
    EXPECT_EQ(server_.RequestsFor("/c/3.html"), 1) << "a double click is one choice";
    EXPECT_EQ(server_.RequestsFor("/c/1.html"), 2);
    EXPECT_TRUE(form_->Text4->toPlainText().contains(Q(ChapterTitle(3))));
    EXPECT_TRUE(harness_.failures.isEmpty()) << harness_.failures.join(u'\n').toStdString();
}

TEST_F(Choosing, ARightClickOpensNeitherAChapterNorANovel) {
    form_->Text2->setText(Q(server_.Url("/index/three.html")));
    QTest::mouseClick(form_->Command2, Qt::LeftButton);
    ASSERT_EQ(form_->List1->count(), 3);
    QCoreApplication::processEvents();
    // Row 1 is used because nothing has selected it: a right click that chose it would change
    // SelectedRow from -1 and send a request for chapter 2.
    const QPoint row = form_->List1->visualRect(form_->List1->model()->index(1, 0)).center();
    QTest::mouseClick(form_->List1->viewport(), Qt::RightButton, {}, row);
    QTest::mouseDClick(form_->List1->viewport(), Qt::RightButton, {}, row);
    EXPECT_EQ(form_->List1->SelectedRow(), -1);
    EXPECT_EQ(server_.RequestsFor("/c/2.html"), 0) << "the right button is for the list's menu";

    // The novel list is brought forward first, so that its row 0 has a place to click.
    // Label7_Click below brings the chapters back for the same reason.
    form_->Label6_Click();
    const QPoint novel = form_->List3->visualRect(form_->List3->model()->index(0, 0)).center();
    QTest::mouseClick(form_->List3->viewport(), Qt::RightButton, {}, novel);
    EXPECT_TRUE(form_->List3->selectedItems().isEmpty());
    EXPECT_EQ(server_.RequestsFor("/showchapter/91736.html"), 0);
    form_->Label7_Click();
    // One request after three clicks on this row shows that the two right-button ones neither
    // opened the chapter nor kept the left one from doing so.
    ClickRow(form_->List1, 1); // the left button still opens
    EXPECT_EQ(server_.RequestsFor("/c/2.html"), 1);
}

TEST_F(Choosing, AClickReleasedWhileItsChapterLoadsIsOneChoice) {
    form_->Text2->setText(Q(server_.Url("/index/one-held.html")));
    QTest::mouseClick(form_->Command2, Qt::LeftButton);
    ASSERT_EQ(form_->List1->count(), 1);
    QCoreApplication::processEvents();
    const QPoint row = form_->List1->visualRect(form_->List1->model()->index(0, 0)).center();
    // The press selects the chapter and its page is held back; the button comes up meanwhile.
    WhileHeld(form_, *heldChapter_, [&] {
        QTest::mouseRelease(form_->List1->viewport(), Qt::LeftButton, {}, row);
        return true;
    });
    QTest::mousePress(form_->List1->viewport(), Qt::LeftButton, {}, row);
    // When the release arrives the row is already selected, so code that looked at the selection
    // at that moment would take it for a click on the selected chapter and ask for the page twice.
    EXPECT_EQ(server_.RequestsFor("/held/1.html"), 1);
    EXPECT_TRUE(form_->Text4->toPlainText().contains(Q(ChapterTitle(1))));
}

TEST_F(Choosing, AClickOnTheSelectedNovelOpensItsIndexAgain) {
    // The novel list is in front after start-up, so its row can be clicked without going through
    // Label6.
    ClickRow(form_->List3, 0);
    EXPECT_EQ(server_.RequestsFor("/showchapter/91736.html"), 1);
    EXPECT_EQ(form_->List1->count(), 2);

    form_->Text2->setText(Q(server_.Url("/index/three.html"))); // the reader typed another address,
    QTest::mouseClick(form_->Command2, Qt::LeftButton);
    ASSERT_EQ(form_->List1->count(), 3);
    QTest::mouseClick(form_->Label6, Qt::LeftButton); // went back to the novel list
    ClickRow(form_->List3, 0);                        // and picks the same novel again
    // Row 0 stayed selected in List3 while another index was read, so this click changes no
    // selection. The second request, the 2 rows and the address in Text2 show that the novel was
    // opened all the same.
    EXPECT_EQ(server_.RequestsFor("/showchapter/91736.html"), 2);
    EXPECT_EQ(form_->List1->count(), 2);
    EXPECT_EQ(form_->Text2->text(), Q(server_.Url("/showchapter/91736.html")));

    QTest::mouseClick(form_->Label6, Qt::LeftButton);
    // Down goes from the first novel to the second: one request for its index, none more for the
    // first, and 3 chapters instead of 2.
    QTest::keyClick(form_->List3, Qt::Key_Down);
    EXPECT_EQ(server_.RequestsFor("/showchapter/230648.html"), 1);
    EXPECT_EQ(server_.RequestsFor("/showchapter/91736.html"), 2);
    EXPECT_EQ(form_->List1->count(), 3);
}

TEST(Keys, TabFromTheReadingPaneWalksTheTabOrderAndNeverTypesATab) {
    WindowHarness harness;
    Form1& form = harness.Start();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The walk starts from the pane, which has the focus after start-up. Each Tab goes to whatever
    // has the focus at that moment, so one wrong stop also shifts the ones after it.
    ASSERT_EQ(QApplication::focusWidget(), form.Text4);
    const QString text = form.Text4->toPlainText();
    const QWidget* stops[] = {form.List1, form.List3, form.TextA, form.Text2, form.Command2, form.Text5};
    for (const QWidget* next : stops) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next)
            << "Tab went to " << QApplication::focusWidget()->objectName().toStdString() << ", not to "
            << next->objectName().toStdString();
    }
    // An editable text control may take Tab as a character, so the text is compared as well as the
    // focus.
    EXPECT_EQ(form.Text4->toPlainText(), text);
    EXPECT_TRUE(harness.failures.isEmpty()) << "moving through the lists opened nothing";
    // The focus has moved on to Text5 by now, so this key is sent straight to the pane.
    QTest::keyClick(form.Text4, Qt::Key_Tab); // also with the caret inside the text
    EXPECT_EQ(form.Text4->toPlainText(), text);
}

// One key on one control, and what the reader sees it do.
TEST(Keys, ReadingKeysDoWhatTheySayOnTheControlThatHasTheFocus) {
    // One server serves all the cases, while each case makes its own window, so no text size,
    // night mode or open chapter carries over from one to the next.
    LoopbackServer server;
    server.Serve("/index/three.html", TableIndexPage(3, "/c/"));
    for (int chapter = 1; chapter <= 3; ++chapter) {
        // Two paragraphs leave nothing to scroll, so Space and PageDown pressed right after
        // opening already count as pressed at the end of the chapter.
        server.Serve("/c/" + std::to_string(chapter) + ".html", BookConChapterPage(chapter, 2, "水印"));
    }
    server.Start();
    const QString index = Q(server.Url("/index/three.html"));
    struct Case {
        const char* name;
        int openRow; // the chapter shown before the key, -1 for none
        // A function rather than a pointer, because the window does not exist yet when the table
        // is built.
        std::function<QWidget*(Form1&)> control;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<void(Form1&, WindowHarness&)> check;
    };
    const auto pane = [](Form1& form) -> QWidget* { return form.Text4; };
    const auto novels = [](Form1& form) -> QWidget* { return form.List3; };
    const auto chapters = [](Form1& form) -> QWidget* { return form.List1; };
    const auto entry = [](Form1& form) -> QWidget* { return form.Text2; };
    const auto readButton = [](Form1& form) -> QWidget* { return form.Command2; };
    const auto points = [](Form1& form) { return form.Text4->font().pointSizeF(); };
    // Builds a check for a chapter counted from 1, while rows count from 0: shows(2) expects row
    // 1. The number is captured by value because the check runs long after this call has returned.
    const auto shows = [](int chapter) {
        return [chapter](Form1& form, WindowHarness&) {
            EXPECT_EQ(form.List1->SelectedRow(), chapter - 1);
            EXPECT_TRUE(form.Text4->toPlainText().contains(Q(Paragraph(chapter, 1))));
        };
    };
    const auto indexOpened = [](Form1& form, WindowHarness&) { EXPECT_EQ(form.List1->count(), 3); };
    const std::vector<Case> cases = {
        {"Ctrl+plus makes the text bigger and keeps it", -1, pane, Qt::Key_Plus, Qt::ControlModifier,
         [&](Form1& form, WindowHarness& h) {
             // One step is one point: 10.5 becomes 11.5. The setting keeps tenths of a point as a
             // whole number, hence 115.
             EXPECT_EQ(points(form), 11.5);
             EXPECT_EQ(h.keptSettings.value(QStringLiteral("reading/textSize")).toInt(), 115);
         }},
        {"Ctrl+minus makes it smaller", -1, novels, Qt::Key_Minus, Qt::ControlModifier,
         [&](Form1& form, WindowHarness&) { EXPECT_EQ(points(form), 9.5); }},
        {"Ctrl+0 after Ctrl+plus gives the usual size", -1, pane, Qt::Key_0, Qt::ControlModifier,
         [&](Form1& form, WindowHarness& h) {
             // The loop below presses Ctrl+plus first for this case, so the size goes 10.5, 11.5
             // and back to 10.5, and the kept value must follow to 105.
             EXPECT_EQ(points(form), 10.5);
             EXPECT_EQ(h.keptSettings.value(QStringLiteral("reading/textSize")).toInt(), 105);
         }},
        {"Ctrl+Right opens the next chapter", 0, pane, Qt::Key_Right, Qt::ControlModifier, shows(2)},
        {"Ctrl+Right from the chapter list too", 0, chapters, Qt::Key_Right, Qt::ControlModifier, shows(2)},
        {"Ctrl+Left opens the chapter before", 1, pane, Qt::Key_Left, Qt::ControlModifier, shows(1)},
        {"Ctrl+Right on the last chapter stays", 2, pane, Qt::Key_Right, Qt::ControlModifier, shows(3)},
        {"Space at the end of a chapter opens the next", 0, pane, Qt::Key_Space, Qt::NoModifier, shows(2)},
        {"PageDown at the end of a chapter opens the next", 1, pane, Qt::Key_PageDown, Qt::NoModifier, shows(3)},
        {"Delete does not edit the chapter", 0, pane, Qt::Key_Delete, Qt::NoModifier,
         [](Form1& form, WindowHarness&) {
             // The text of a chapter begins with a line break before its title. A Delete that
             // worked at the start of the text would take that break away.
             EXPECT_TRUE(form.Text4->toPlainText().startsWith(QStringLiteral("\n") + Q(ChapterTitle(1)) + u'\n'));
         }},
        {"Ctrl+N turns night mode on and keeps it", -1, novels, Qt::Key_N, Qt::ControlModifier,
         [](Form1& form, WindowHarness& h) {
             // Lightness runs from 0 for black to 255 for white.
             EXPECT_LT(form.Text4->palette().color(QPalette::Base).lightness(), 40);
             EXPECT_TRUE(h.keptSettings.value(QStringLiteral("reading/nightMode")).toBool());
         }},
        {"Enter in the address entry presses 阅读", -1, entry, Qt::Key_Return, Qt::NoModifier, indexOpened},
        {"Enter on 阅读 presses it", -1, readButton, Qt::Key_Return, Qt::NoModifier, indexOpened},
        {"Space on 阅读 presses it", -1, readButton, Qt::Key_Space, Qt::NoModifier, indexOpened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowHarness harness;
        Form1& form = harness.Start();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // With openRow -1 the address is filled in but not opened, so the Enter and Space cases
        // have an index to open by their own key.
        form.Text2->setText(index);
        if (c.openRow >= 0) {
            form.Command2->click();
            ASSERT_EQ(form.List1->count(), 3);
            // Selecting a row from code opens its chapter too, and the text is there when the call
            // returns. Row 0 holds chapter 1, hence the + 1 below.
            form.List1->setCurrentRow(c.openRow);
            ASSERT_TRUE(form.Text4->toPlainText().contains(Q(Paragraph(c.openRow + 1, 1))));
        }
        // The step hangs on the case's name, so renaming the case would drop it. The size would
        // then be 10.5 from the start and the font check would prove nothing.
        if (std::string_view(c.name).starts_with("Ctrl+0")) {
            QTest::keyClick(form.Text4, Qt::Key_Plus, Qt::ControlModifier);
        }
        QWidget* control = c.control(form);
        // Qt matches shortcuts against the active window and the focus widget, so the control
        // needs the focus even though the key is sent to it directly.
        control->setFocus();
        QTest::keyClick(control, c.key, c.modifiers);
        c.check(form, harness);
        EXPECT_TRUE(harness.failures.isEmpty()) << harness.failures.join(u'\n').toStdString();
    }
}

// The starting text is a hint that the reader's first click selects whole, so that typing replaces it;
// it is still the text the entry starts with.
TEST(Keys, TheFirstClickIntoTheAddressEntrySelectsItsStartingText) {
    WindowHarness harness;
    Form1& form = harness.Start();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const QString hint = QStringLiteral(" < 此处可输入所有支持的小说目录网址可自定义阅读 >");
    ASSERT_EQ(form.Text2->text(), hint);
    QTest::mouseClick(form.Text2, Qt::LeftButton, {}, form.Text2->rect().center());
    // QTRY_COMPARE keeps handling events until the text matches or time runs out, so the selection
    // may also be made a moment after the click.
    QTRY_COMPARE(form.Text2->selectedText(), hint);
    QTest::keyClicks(form.Text2, QStringLiteral("http://a.test/"));
    EXPECT_EQ(form.Text2->text(), QStringLiteral("http://a.test/"));
    // Moving the focus away makes the next click a fresh entry into the field, the same situation
    // as the first click but with the reader's own text in it.
    form.Text4->setFocus();
    QTest::mouseClick(form.Text2, Qt::LeftButton, {}, form.Text2->rect().center());
    // Gives a selection made after the click the chance to happen, so that finding none means
    // something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.Text2->selectedText().isEmpty()) << "a typed address is the reader's own";
}

// The address goes to the fetcher as typed; when it is refused, the reader hears exactly why.
TEST(Keys, ARefusedAddressSaysWhatIsWrongWithIt) {
    const struct {
        const char* typed;
        const char* said;
    } cases[] = {
        {" http://a.test/index.html", "网址前后有空格"},
        {"http://a.test/index.html ", "网址前后有空格"},
        {"a.test/index.html", "网址缺少开头的 http://"},
        {"ftp://a.test/index.html", "只能打开以 http:// 或 https:// 开头的网页地址"},
    };
    WindowHarness harness;
    Form1& form = harness.Start();
    for (const auto& c : cases) {
        // One window serves the four cases, so the messages are cleared to let the count of 1
        // speak for the present address alone.
        harness.failures.clear();
        form.Text2->setText(Q(c.typed));
        QTest::mouseClick(form.Command2, Qt::LeftButton);
        ASSERT_EQ(harness.failures.size(), 1) << c.typed;
        EXPECT_TRUE(harness.failures[0].contains(Q(c.said))) << harness.failures[0].toStdString();
        // The message quotes the address between Chinese quotation marks exactly as typed, so a
        // stray space at either end can be seen.
        EXPECT_TRUE(harness.failures[0].contains(QStringLiteral("“") + Q(c.typed) + QStringLiteral("”")));
        EXPECT_EQ(form.Text2->text(), Q(c.typed)) << "the address is never trimmed";
    }
}

// Relative luminance as used for web contrast: each channel from 0 to 1 is made linear, then
// weighted by how bright the eye finds it. The weights add up to 1, so black gives 0 and white
// gives 1.
double Luminance(QColor colour) {
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
// give 1, and black with white gives 1.05 / 0.05 = 21. The 0.05 also keeps the divisor above zero
// for black.
double Contrast(QColor a, QColor b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ReadingPane, NightModeIsDarkAndLegibleInThePaneAndTheListsAndNowhereElse) {
    WindowHarness harness;
    ReaderSettings settings = WindowHarness::TestSettings();
    // Set before the window starts, so the colours must come from loading the settings, with no
    // key pressed.
    settings.Set(Setting::ReadingNightMode, true); // as kept from an earlier run
    Form1& form = harness.Start(settings);
    for (QWidget* pane : std::initializer_list<QWidget*>{form.Text4, form.List1, form.List3}) {
        SCOPED_TRACE(pane->objectName().toStdString());
        const QPalette colours = pane->palette();
        // Contrast gives the same number for dark on light as for light on dark, so this line is
        // the one that proves the background is the darker of the two.
        EXPECT_LT(Luminance(colours.color(QPalette::Base)), Luminance(colours.color(QPalette::Text)));
        EXPECT_GE(Contrast(colours.color(QPalette::Text), colours.color(QPalette::Base)), 7.0);
        EXPECT_GE(Contrast(colours.color(QPalette::HighlightedText), colours.color(QPalette::Highlight)), 7.0);
    }
    // Night mode must not spread through palette inheritance: the frame, the window itself and the
    // TextA entry keep their daytime colours.
    EXPECT_EQ(form.Frame1->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(form.TextA->palette().color(QPalette::Base), QColor(Qt::white));
}

// Finds an action among those added to the window itself by its exact text. It gives null when
// there is none, so a caller has to know that the action exists or check the result.
QAction* PaneAction(Form1& form, const QString& text) {
    for (QAction* action : form.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

TEST(ReadingPane, TheSizeFollowsCtrlAndTheWheelAndThePaneMenuOffersEveryChoiceWithItsKey) {
    WindowHarness harness;
    Form1& form = harness.Start();
    const auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at = form.Text4->viewport()->rect().center();
        // The event carries the same point twice, in viewport and in screen coordinates. The pixel
        // delta stays empty and the turn goes into the angle delta, where 120 is one notch of an
        // ordinary wheel.
        QWheelEvent event(at, form.Text4->viewport()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(form.Text4->viewport(), &event);
    };
    // Two notches up take 10.5 to 12.5 and one down gives 11.5, so a notch is worth the same step
    // as Ctrl+plus or Ctrl+minus.
    wheel(120, Qt::ControlModifier);
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(form.Text4->font().pointSizeF(), 12.5);
    wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(form.Text4->font().pointSizeF(), 11.5);
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(form.Text4->font().pointSizeF(), 11.5) << "a wheel without Ctrl scrolls";
    EXPECT_EQ(harness.keptSettings.value(QStringLiteral("reading/textSize")).toInt(), 115);

    // An empty key stands for an action without a shortcut, whose key sequence turns into an empty
    // string.
    const struct {
        const char* text;
        const char* key;
    } offered[] = {{"上一章", "Ctrl+Left"}, {"下一章", "Ctrl+Right"},     {"放大文字", "Ctrl++"},
                   {"缩小文字", "Ctrl+-"},  {"文字恢复原大小", "Ctrl+0"}, {"夜间模式", "Ctrl+N"},
                   {"整理段落", ""}};
    for (const auto& choice : offered) {
        QAction* action = PaneAction(form, Q(choice.text));
        ASSERT_NE(action, nullptr) << choice.text;
        EXPECT_EQ(action->shortcut().toString(), Q(choice.key)) << choice.text;
    }
    // The loop has already asserted that both actions exist, so they are used here without a null
    // check.
    EXPECT_TRUE(PaneAction(form, QStringLiteral("夜间模式"))->isCheckable());
    EXPECT_FALSE(PaneAction(form, QStringLiteral("整理段落"))->isChecked()) << "off until the reader asks";
}

TEST(ReadingPane, TidyParagraphsIndentsEachAndPartsThemByOneBlankLine) {
    LoopbackServer server;
    server.Serve("/index/one.html", TableIndexPage(1, "/c/"));
    server.Serve("/c/1.html", BookConChapterPage(1, 2, "水印"));
    server.Start();
    WindowHarness harness;
    Form1& form = harness.Start();
    form.Text2->setText(Q(server.Url("/index/one.html")));
    form.Command2->click();
    form.List1->setCurrentRow(0);
    // Kept to show two things: the text has no indent before tidying, and switching tidying off
    // gives back exactly this text.
    const QString asRead = form.Text4->toPlainText();
    ASSERT_TRUE(asRead.contains(Q(Paragraph(1, 1))) && !asRead.contains(QStringLiteral("　　")))
        << "as the site wrote it";

    // The action is a switch: the first trigger lays the open chapter out anew at once, and the
    // second undoes it.
    PaneAction(form, QStringLiteral("整理段落"))->trigger();
    // Tidied, the title is followed by a blank line, and each paragraph begins with two
    // ideographic spaces, with one blank line between them and nothing after the last.
    EXPECT_EQ(form.Text4->toPlainText(), QStringLiteral("\n") + Q(ChapterTitle(1)) + QStringLiteral("\n\n　　") +
                                             Q(Paragraph(1, 1)) + QStringLiteral("\n\n　　") + Q(Paragraph(1, 2)));
    EXPECT_EQ(form.Label3->text(), QStringLiteral("本文章节内容标题：") + Q(ChapterTitle(1)));
    EXPECT_TRUE(harness.keptSettings.value(QStringLiteral("reading/tidyParagraphs")).toBool());
    PaneAction(form, QStringLiteral("整理段落"))->trigger();
    EXPECT_EQ(form.Text4->toPlainText(), asRead);
}

TEST(ReadingPane, ATitleCutByItsRowShowsWholeAsATooltipInBothLists) {
    WindowHarness harness;
    Form1& form = harness.Start();
    const QString longTitle = QStringLiteral("第一千二百三十四章 一个长得一行放不下的章节标题，后面还有很多字");
    // Inserted at the top, the long title pushes the first novel down to row 1. Both lists then
    // have a long title in row 0 and a short one in row 1, which lets one loop test both.
    form.List3->insertItem(0, longTitle);
    form.List1->AppendEntry(longTitle.toStdU16String());
    form.List1->AppendEntry(u"短标题");
    for (QAbstractItemView* list : std::initializer_list<QAbstractItemView*>{form.List3, form.List1}) {
        SCOPED_TRACE(list->objectName().toStdString());
        // List3 is in front at the start and is tested first. The chapter list has to be brought
        // forward before its rows have a place on screen.
        if (list == form.List1) {
            form.Label7_Click();
        }
        QCoreApplication::processEvents();
        const auto hoverRow = [&](int row) {
            const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
            // The help event is what Qt sends once the mouse has rested on a spot. Sending it
            // directly spares the test the waiting time.
            QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &help);
        };
        hoverRow(0);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), longTitle);
        hoverRow(1);
        // Qt may hide a tooltip with a short delay, so the check is repeated for a while instead
        // of being made once.
        QTRY_VERIFY2(!QToolTip::isVisible(), "a title that fits needs no tooltip");
    }
}

} // namespace
