// The window as assistive technology and the keyboard meet it. Accessibility is switched on in the
// platform, as a screen reader switches it on, so that Qt builds its interfaces and sends its events.
#include "tests/sample/sample_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/window_harness.h"
#include "window/download/book_file_choice.h"
#include "window/download/download_progress_window.h"
#include "window/widgets/twips.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
// No public way switches accessibility on: QAccessible::setActive only tells Qt's observers, and the
// platform's switch, reached through QGuiApplicationPrivate, is what a screen reader's arrival flips.
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// One accessibility event as it arrived. The object pointer is kept for its address alone: the
// searches below compare it and do not follow it. The name is filled in for NameChanged events and
// stays empty for the other types.
struct Announcement {
    QObject* object;
    QAccessible::Event type;
    QString name; // the object's accessible name when the event arrived: what a screen reader speaks
};

// Qt's update handler is a plain function pointer with no context argument, so the log it writes
// to has to be reachable without an object. It outlives each test, which is why the fixture
// empties it in SetUp.
std::vector<Announcement>& Announcements() {
    static std::vector<Announcement> log;
    return log;
}

// Reads the name while the event is being delivered, because a label may be renamed again before
// the test looks. A NameChanged event without an interface is still logged, with an empty name.
void RecordAnnouncement(QAccessibleEvent* event) {
    QString name;
    if (event->type() == QAccessible::NameChanged) {
        if (QAccessibleInterface* iface = event->accessibleInterface()) {
            name = iface->text(QAccessible::Name);
        }
    }
    Announcements().push_back({event->object(), event->type(), name});
}

// Answers for the time since the log was last cleared, so a test clears it just before the action
// it wants to observe.
bool Announced(QObject* object, QAccessible::Event type) {
    for (const Announcement& a : Announcements()) {
        if (a.object == object && a.type == type) {
            return true;
        }
    }
    return false;
}

// Names come in order of arrival with repeats kept. A caption that passes through several values
// leaves one entry for each NameChanged event, so callers look for the expected name among them
// instead of comparing the whole list.
QStringList NamesAnnounced(QObject* object) {
    QStringList names;
    for (const Announcement& a : Announcements()) {
        if (a.object == object && a.type == QAccessible::NameChanged) {
            names.append(a.name);
        }
    }
    return names;
}

// A null interface is recorded as a failure but still returned, and the test runs on. The
// interface belongs to Qt's cache, so callers do not delete it.
QAccessibleInterface* Accessible(QWidget* control) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    EXPECT_NE(iface, nullptr) << control->objectName().toStdString();
    return iface;
}

// Qt keeps sibling widgets in stacking order within children(): raise() moves a widget to the end
// of the list and lower() to its start. The pane with the higher index therefore covers the other.
// Frame5 holds the novel list and Frame4 the chapter list.
bool CatalogueInFront(const Form1& form) {
    const QObjectList& stack = form.children();
    return stack.indexOf(form.Frame5) > stack.indexOf(form.Frame4);
}

// Focus and key tests need an active window, since QApplication::focusWidget() is null while no
// window of the program is active. The assertion leaves only this helper; the calling test goes on
// with a failure recorded.
void Activate(Form1& form) {
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

// Base fixture for the tests with a reader window. The platform switch and the event handler are
// set once for the suite, while the log is emptied and a new harness made for each test. Events
// sent while the window is built land in the log too, so tests that look for later ones clear it
// again.
class AccessibleWindow : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // A platform plugin may offer no accessibility object, hence the check before it is
        // switched on. TearDownTestSuite removes the handler but leaves the switch on.
        QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        ASSERT_NE(platform, nullptr);
        platform->setActive(true);
        // While this handler is installed, Qt passes updates to it instead of to the platform, so
        // the tests see each event without a screen reader running.
        QAccessible::installUpdateHandler(&RecordAnnouncement);
    }
    static void TearDownTestSuite() { QAccessible::installUpdateHandler(nullptr); }

    // Besides old events, this drops the addresses of widgets from earlier tests. A new widget
    // could be given the same address and seem to have announced something.
    void SetUp() override { Announcements().clear(); }

    // Returns the window already active, so that a test can send keys and check the focus at once.
    // The reference is to the harness's window.
    Form1& Start(ReaderSettings settings = WindowHarness::TestSettings()) {
        Form1& form = harness_.Start(std::move(settings));
        Activate(form);
        return form;
    }

    WindowHarness harness_;
};

// One row of the parameter table. The first field becomes part of the test's name, so it must be
// unique and hold only letters, digits or underscores; objectName is what findChild looks up.
struct FocusableControl {
    const char* test;
    const char* objectName;
    QAccessible::Role role;
    QString name;
};

// This table has to match the controls that Tab can reach: a later test compares the two sets, so
// adding or removing such a control means changing a row here. Text5 is listed although it lies
// below the edge of its band, because Qt does not count a clipped widget as hidden.
const FocusableControl FocusableControls[] = {
    {"ReadingPaneSaysItHoldsTheChapter", "Text4", QAccessible::EditableText, QStringLiteral("章节内容")},
    {"ChapterListIsNamed", "List1", QAccessible::List, QStringLiteral("章节列表")},
    {"NovelListIsNamed", "List3", QAccessible::List, QStringLiteral("小说列表")},
    {"AddressDisplayIsNamed", "TextA", QAccessible::EditableText, QStringLiteral("实际网页地址")},
    {"AddressEntrySaysWhatToType", "Text2", QAccessible::EditableText, QStringLiteral("小说目录页面地址")},
    {"ReadButtonKeepsItsCaption", "Command2", QAccessible::Button, QStringLiteral("阅读")},
    {"UnseenChapterAddressBoxIsNamedToo", "Text5", QAccessible::EditableText, QStringLiteral("当前章节地址")},
};

// GoogleTest finds this overload through the argument's namespace and uses it when it prints a
// parameter. Without it a failure would show the row as raw bytes.
void PrintTo(const FocusableControl& row, std::ostream* os) { *os << row.test; }

class KeyboardReachable : public AccessibleWindow, public testing::WithParamInterface<FocusableControl> {};

TEST_P(KeyboardReachable, HaveTheirRoleAndName) {
    Form1& form = Start();
    auto* control = form.findChild<QWidget*>(QLatin1String(GetParam().objectName));
    ASSERT_NE(control, nullptr);
    QAccessibleInterface* iface = Accessible(control);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), GetParam().role);
    EXPECT_EQ(iface->text(QAccessible::Name), GetParam().name);
    EXPECT_TRUE(iface->state().focusable);
}

// The row's first field ends the full name, as in
// Window/KeyboardReachable.HaveTheirRoleAndName/ChapterListIsNamed, so a single row can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Window, KeyboardReachable, testing::ValuesIn(FocusableControls),
                         [](const auto& info) { return std::string(info.param.test); });

TEST_F(AccessibleWindow, EveryControlTheKeyboardReachesIsInTheNamedTable) {
    Form1& form = Start();
    QStringList reached;
    for (QWidget* control : form.findChildren<QWidget*>()) {
        // TabFocus is one bit of the policy, so StrongFocus and WheelFocus match as well.
        // isVisibleTo asks whether a widget would show if the form did: a list in the pane behind
        // still counts, while one inside a hidden frame does not.
        if ((control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(&form)) {
            reached.append(control->objectName());
        }
    }
    QStringList named;
    for (const FocusableControl& row : FocusableControls) {
        named.append(QLatin1String(row.objectName));
    }
    // findChildren follows the object tree and the table has its own order, so both are sorted
    // first. Comparing whole lists then catches a missing row, a surplus row and a duplicate
    // alike.
    reached.sort();
    named.sort();
    EXPECT_EQ(reached, named) << "a control the keyboard reaches has no row, or a row names no such control";
}

// Frames that group controls must carry the Grouping role and some name, while the four shapes
// must have an empty name. Frame3 is checked through its invisible state, which keeps its contents
// from being presented as part of the window.
TEST_F(AccessibleWindow, WindowIsAWindowAndWhatOnlyGroupsIsSilentOrNamedForItsGroup) {
    Form1& form = Start();
    EXPECT_EQ(Accessible(&form)->role(), QAccessible::Window);
    EXPECT_EQ(Accessible(&form)->text(QAccessible::Name), QStringLiteral("墨舟在线小说阅读器"));
    for (QWidget* frame : std::initializer_list<QWidget*>{form.Frame6, form.Frame1, form.Frame5, form.Frame4,
                                                          form.Frame2, form.Frame7}) {
        EXPECT_EQ(Accessible(frame)->role(), QAccessible::Grouping) << "a band is no window of its own";
        EXPECT_FALSE(Accessible(frame)->text(QAccessible::Name).isEmpty()) << frame->objectName().toStdString();
    }
    for (QWidget* shape : std::initializer_list<QWidget*>{form.Shape1, form.Shape2, form.Shape3, form.Shape4}) {
        EXPECT_TRUE(Accessible(shape)->text(QAccessible::Name).isEmpty()) << shape->objectName().toStdString();
    }
    EXPECT_TRUE(Accessible(form.Frame3)->state().invisible);
}

// The four labels that do something when clicked, and how to tell that their click handler ran.
struct Pressable {
    const char* test;
    const char* objectName;
    QAccessible::Role role;
    QString name;
    QKeyCombination key;
    QString keyText;
    // Brings the window into a state where handlerRan is still false; otherwise the test could
    // pass without any press. It is empty for rows where a new window already meets that.
    std::function<void(Form1&)> arrange;
    // Judges by the effect and not by a call. The rows that count compare exactly, so a second run
    // of the handler turns the answer back to false.
    std::function<bool(const WindowHarness&)> handlerRan;
};

// The catalogue pane is in front at the start, so the Label6 row first lowers Frame5 to give the
// tab something to change. The browser row expects a list with one address and the exit row a
// count of 1: two runs would give two addresses or a count of 2 and fail.
const Pressable Pressables[] = {
    {"NovelListTabBringsTheCataloguePaneToTheFront", "Label6", QAccessible::PageTab, QStringLiteral("小说列表"),
     Qt::CTRL | Qt::Key_1, QStringLiteral("Ctrl+1"), [](Form1& form) { form.Frame5->lower(); },
     [](const WindowHarness& h) { return CatalogueInFront(*h.form); }},
    {"ChapterListTabSendsTheCataloguePaneBack", "Label7", QAccessible::PageTab, QStringLiteral("章节列表"),
     Qt::CTRL | Qt::Key_2, QStringLiteral("Ctrl+2"), [](Form1&) {},
     [](const WindowHarness& h) { return !CatalogueInFront(*h.form); }},
    {"HomePageLineStartsTheBrowserOnce", "Label4", QAccessible::Button, QStringLiteral("详情：打开主页"),
     QKeyCombination(Qt::Key_F1), QStringLiteral("F1"), [](Form1&) {},
     [](const WindowHarness& h) { return h.browserStarts == QStringList{QStringLiteral("http://home.test/")}; }},
    {"ExitSquareEndsTheProgramOnce", "Label11", QAccessible::Button, QStringLiteral("退出"), Qt::CTRL | Qt::Key_Q,
     QStringLiteral("Ctrl+Q"), [](Form1&) {}, [](const WindowHarness& h) { return h.programEnds == 1; }},
};

void PrintTo(const Pressable& row, std::ostream* os) { *os << row.test; }

class PressableLabels : public AccessibleWindow, public testing::WithParamInterface<Pressable> {
protected:
    QWidget* Label(Form1& form) { return form.findChild<QWidget*>(QLatin1String(GetParam().objectName)); }
};

// The key is exposed twice, as the accelerator text and as the binding of the press action, and
// both must agree with the table. Press must be the only action offered.
TEST_P(PressableLabels, ShowAsPressableWithTheirKeyAndTakeNoFocus) {
    Form1& form = Start();
    QAccessibleInterface* iface = Accessible(Label(form));
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), GetParam().role);
    EXPECT_EQ(iface->text(QAccessible::Name), GetParam().name);
    EXPECT_FALSE(iface->text(QAccessible::Description).isEmpty());
    EXPECT_EQ(iface->text(QAccessible::Accelerator), GetParam().keyText);
    ASSERT_NE(iface->actionInterface(), nullptr);
    const QString press = QAccessibleActionInterface::pressAction();
    EXPECT_EQ(iface->actionInterface()->actionNames(), QStringList{press});
    EXPECT_EQ(iface->actionInterface()->keyBindingsForAction(press), QStringList{GetParam().keyText});
    EXPECT_FALSE(iface->state().focusable) << "the tab order stays as it is";
}

// The handler may run after doAction has returned, so the test waits for its effect. It then lets
// the remaining events run and asks again: a second press still queued would push the counting
// rows past one. Repeating a pane tab changes nothing, so those rows cannot show a double run.
TEST_P(PressableLabels, PressActionRunsTheClickHandler) {
    Form1& form = Start();
    GetParam().arrange(form);
    ASSERT_FALSE(GetParam().handlerRan(harness_));
    Accessible(Label(form))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return GetParam().handlerRan(harness_); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(GetParam().handlerRan(harness_)) << "pressed once, handled once";
}

// Each focus position gets its own harness, because the browser and exit rows count from zero. The
// places include both text boxes and a list, which handle keys themselves and might otherwise take
// the combination before the window does.
TEST_P(PressableLabels, KeyRunsTheClickHandlerWhereverTheFocusStands) {
    for (const char* focused : {"Text4", "Text2", "List3", "Command2"}) {
        WindowHarness harness;
        Form1& form = harness.Start();
        Activate(form);
        auto* focus = form.findChild<QWidget*>(QLatin1String(focused));
        focus->setFocus();
        GetParam().arrange(form);
        ASSERT_FALSE(GetParam().handlerRan(harness)) << focused;
        QTest::keyClick(focus, GetParam().key.key(), GetParam().key.keyboardModifiers());
        EXPECT_TRUE(GetParam().handlerRan(harness)) << "focus in " << focused;
    }
}

INSTANTIATE_TEST_SUITE_P(Window, PressableLabels, testing::ValuesIn(Pressables),
                         [](const auto& info) { return std::string(info.param.test); });

// The novel-list tab starts selected. The log is cleared before the click so that state changes
// from building the window cannot satisfy the checks, and both tabs must report, the one losing
// the selection as well as the one gaining it.
TEST_F(AccessibleWindow, PaneTabsSayWhichPaneShowsAndAnnounceTheChange) {
    Form1& form = Start();
    EXPECT_TRUE(Accessible(form.Label6)->state().selected);
    EXPECT_FALSE(Accessible(form.Label7)->state().selected);
    Announcements().clear();
    QTest::mouseClick(form.Label7, Qt::LeftButton);
    EXPECT_FALSE(Accessible(form.Label6)->state().selected);
    EXPECT_TRUE(Accessible(form.Label7)->state().selected);
    EXPECT_TRUE(Announced(form.Label6, QAccessible::StateChanged));
    EXPECT_TRUE(Announced(form.Label7, QAccessible::StateChanged));
}

// Both panes hold a list that stays in the tab order while covered, so focus arriving there must
// raise its pane or the user would be working in something unseen. The path is Text4, List1, List3
// and back to List1, with the front pane changing at each list.
TEST_F(AccessibleWindow, TabbingIntoAHiddenListBringsItsPaneToTheFront) {
    Form1& form = Start();
    ASSERT_EQ(QApplication::focusWidget(), form.Text4);
    ASSERT_TRUE(CatalogueInFront(form));
    QTest::keyClick(form.Text4, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form.List1) << "Tab moves on from the reading pane, typing nothing";
    EXPECT_FALSE(form.Text4->toPlainText().contains(u'\t'));
    EXPECT_FALSE(CatalogueInFront(form)) << "as a click on the chapter-list tab";
    QTest::keyClick(form.List1, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form.List3);
    EXPECT_TRUE(CatalogueInFront(form)) << "as a click on the novel-list tab";
    QTest::keyClick(form.List3, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), form.List1);
    EXPECT_FALSE(CatalogueInFront(form));
    EXPECT_EQ(form.List3->selectedItems().size(), 0) << "passing through a list picks nothing in it";
    EXPECT_TRUE(harness_.failures.isEmpty());
}

// The reverse of the previous case: here the pane changes first and the focus must follow. If it
// stayed behind, the next arrow key would act on the covered list. The key and the mouse are each
// tried in one direction.
TEST_F(AccessibleWindow, FocusInAListSentBehindGoesToTheListShown) {
    Form1& form = Start();
    form.List3->setFocus();
    QTest::keyClick(form.List3, Qt::Key_2, Qt::ControlModifier);
    EXPECT_FALSE(CatalogueInFront(form));
    EXPECT_EQ(QApplication::focusWidget(), form.List1);
    QTest::mouseClick(form.Label6, Qt::LeftButton);
    EXPECT_TRUE(CatalogueInFront(form));
    EXPECT_EQ(QApplication::focusWidget(), form.List3);
}

// Adds a local server with an index of five chapters and a page for the first of them. The
// overriding SetUp has to call the base one, or the log would keep the events of earlier tests.
class AnnouncedOpen : public AccessibleWindow {
protected:
    void SetUp() override {
        AccessibleWindow::SetUp();
        server_.Serve("/index.html", SamplePages::TableIndexPage(5, "/c/"));
        server_.Serve("/c/1.html", SamplePages::BookConChapterPage(1, 4, "水印"));
        server_.Start();
        form_ = &Start();
    }

    LoopbackServer server_;
    // Points to the window that the base fixture's harness started; this class does not delete it.
    Form1* form_ = nullptr;
};

TEST_F(AnnouncedOpen, StatusTitleAndChapterTextReachAccessibilityAsTheyChange) {
    Form1& form = *form_;
    form.Text2->setFocus();
    // The box starts with a hint text. Selecting it all makes the typed address replace the hint
    // instead of being added to it.
    form.Text2->selectAll();
    QTest::keyClicks(form.Text2, QString::fromStdString(server_.Url("/index.html")));
    // Typing sends accessibility events of its own, so the log is emptied only now, right before
    // the button is pressed.
    Announcements().clear();
    Accessible(form.Command2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Label2->Caption() == QStringLiteral("共计：小说16本  文章5条"); }))
        << form.Label2->Caption().toStdString();
    EXPECT_TRUE(NamesAnnounced(form.Label2).contains(QStringLiteral("共计：小说16本  文章5条")))
        << NamesAnnounced(form.Label2).join(u'|').toStdString();
    EXPECT_TRUE(NamesAnnounced(form.Label3).contains(form.Label3->Caption()));

    // Second phase, opening a chapter. Clearing here keeps the title announced for the index from
    // counting for the chapter.
    Announcements().clear();
    form.List1->setFocus();
    QTest::keyClick(form.List1, Qt::Key_Space); // on the row the focus stands on
    const QString title = QStringLiteral("本文章节内容标题：") + QString::fromStdString(SamplePages::ChapterTitle(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Label3->Caption() == title; }))
        << form.Label3->Caption().toStdString();
    EXPECT_TRUE(NamesAnnounced(form.Label3).contains(title));
    // Which of the two events arrives depends on whether the text is reported as inserted or as
    // replacing what was there, so either is accepted.
    EXPECT_TRUE(Announced(form.Text4, QAccessible::TextInserted) || Announced(form.Text4, QAccessible::TextUpdated));
    QAccessibleTextInterface* text = Accessible(form.Text4)->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), form.Text4->toPlainText());
    EXPECT_TRUE(text->text(0, text->characterCount()).contains(QString::fromStdString(SamplePages::Paragraph(1, 1))));
}

// The download's two windows, as a screen reader meets them: the progress window is a window with its
// title, its progress bar and its list of missing chapters have names, and the save dialog's title box
// has one.
TEST(DownloadWindows, AreNamedForAScreenReader) {
    // This test has no fixture, so it switches accessibility on itself and does not depend on
    // another suite having run first.
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    ASSERT_NE(platform, nullptr);
    platform->setActive(true);
    DownloadProgressWindow progress(QStringLiteral("示例小说"), nullptr);
    progress.show();
    QAccessibleInterface* window = Accessible(&progress);
    EXPECT_TRUE(window->role() == QAccessible::Dialog || window->role() == QAccessible::Window);
    EXPECT_TRUE(window->text(QAccessible::Name).contains(QStringLiteral("示例小说")))
        << window->text(QAccessible::Name).toStdString();
    EXPECT_EQ(Accessible(progress.progressBar)->text(QAccessible::Name), QStringLiteral("下载进度"));
    EXPECT_EQ(Accessible(progress.missingList)->text(QAccessible::Name), QStringLiteral("未能下载的章节"));
    EXPECT_EQ(Accessible(progress.suspectList)->text(QAccessible::Name), QStringLiteral("内容可能不完整的章节"));

    // Stays empty if no box with the proposed title turns up, and the last check then fails.
    QString titleBoxName;
    // AskForBookFile returns only when its dialog has closed, so the inspection is queued
    // beforehand and runs inside the dialog's own event loop. Closing the dialog at the end lets
    // the call return.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        for (QLineEdit* box : dialog->findChildren<QLineEdit*>()) {
            // The title box is found by the proposed title it shows. The file name carries .txt
            // after the same words, so a box holding that name does not match.
            if (box->text() == QStringLiteral("示例小说")) {
                titleBoxName = Accessible(box)->text(QAccessible::Name);
            }
        }
        dialog->close();
    });
    AskForBookFile(
        nullptr, BookFileChoice{QStringLiteral("/tmp/示例小说.txt"), BookFormat::TxtUtf8, QStringLiteral("示例小说")});
    EXPECT_EQ(titleBoxName, QStringLiteral("书名"));
}

} // namespace
