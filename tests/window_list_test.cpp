/*
 * Puts the list widgets under large loads and checks what they select, paint, ask of their model
 * and cost in memory. The million-row tests share one static ChapterListBox, rebuilt before a test
 * if an earlier one emptied it. A bare RowListView is then fed by a model that counts its calls.
 * The last tests drive the whole window against a loopback server: they click its open button, act
 * from a timer while the open is still running, and judge the result from snapshots taken at each
 * paint or from the process's own memory figures.
 */
#include "tests/sample/sample_pages.h"
#include "tests/support/loopback_server.h"
#include "tests/support/window_harness.h"
#include "window/widgets/chapter_list_box.h"
#include "window/widgets/row_list_view.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

namespace {

using namespace SamplePages;

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// Rows count from 0 and titles from 1, so row 999999 is titled 第1000000章, the text the tests
// expect for the last row.
std::u16string Title(int row) { return u"第" + QString::number(row + 1).toStdU16String() + u"章"; }

// Calls onPaint for each paint of the widget it watches.
struct PaintWatch : QObject {
    // Must be set before the watch is installed, since calling an empty std::function throws.
    std::function<void()> onPaint;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            onPaint();
        }
        // False passes the event on, so the widget still paints itself; onPaint has therefore run
        // just before the painting, not after it.
        return false;
    }
};

// A chapter list holding a million titles, on screen; made once for all its tests.
class MillionRows : public testing::Test {
protected:
    static constexpr int Rows = 1000000;

    static void SetUpTestSuite() {
        list_ = new ChapterListBox(nullptr);
        list_->resize(240, 400);
        {
            // Held for the whole loop and released at the closing brace, so the fill has ended
            // before the list is shown.
            const ChapterListBox::Fill fill = list_->BeginFill();
            for (int row = 0; row < Rows; ++row) {
                list_->AppendEntry(Title(row));
            }
        }
        list_->show();
    }
    // The pointer is left as it was, so a call in the middle of the suite has to be followed at
    // once by SetUpTestSuite, as SetUp does.
    static void TearDownTestSuite() { delete list_; }
    void SetUp() override {
        // Keeps the tests independent of their order: the costly list is reused while it is full,
        // and made anew only after the emptying test has left it with 0 rows.
        if (list_->count() != Rows) { // emptied by the test before
            TearDownTestSuite();
            SetUpTestSuite();
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list_));
        list_->setFocus();
    }

    QRect RowRect(int row) const { return list_->visualRect(list_->model()->index(row, 0)); }
    // The whole row has to lie inside the viewport; a row cut off at an edge counts as not on
    // screen.
    bool OnScreen(int row) const { return list_->viewport()->rect().contains(RowRect(row)); }
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the list
    // itself. The row must already be scrolled into view, or its centre lies outside the widget.
    void Click(int row) { QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, RowRect(row).center()); }

    static ChapterListBox* list_;
};

ChapterListBox* MillionRows::list_ = nullptr;

TEST_F(MillionRows, TheLastRowIsScrolledToAndPickedByAClick) {
    ASSERT_EQ(list_->count(), Rows);
    list_->scrollToBottom();
    ASSERT_TRUE(OnScreen(Rows - 1));
    Click(Rows - 1);
    EXPECT_EQ(list_->SelectedRow(), Rows - 1);
    EXPECT_EQ(list_->text(Rows - 1), QStringLiteral("第1000000章"));
    // With row 500000 at the top edge, the point (1, 1) falls inside it and row 500001 is the next
    // one down, so it can be clicked without more scrolling.
    list_->scrollTo(list_->model()->index(500000, 0), QAbstractItemView::PositionAtTop);
    EXPECT_EQ(list_->indexAt(QPoint(1, 1)).row(), 500000);
    Click(500001);
    EXPECT_EQ(list_->SelectedRow(), 500001);
}

TEST_F(MillionRows, KeysWalkTheRowsAndKeepThePickOnScreen) {
    list_->scrollToTop();
    // The shared list keeps the selection of whichever test ran before, so the walk starts from a
    // known row.
    Click(0);
    QTest::keyClick(list_, Qt::Key_Down);
    EXPECT_EQ(list_->SelectedRow(), 1);
    QTest::keyClick(list_, Qt::Key_End);
    EXPECT_EQ(list_->SelectedRow(), Rows - 1);
    EXPECT_TRUE(OnScreen(Rows - 1));
    QTest::keyClick(list_, Qt::Key_Up);
    EXPECT_EQ(list_->SelectedRow(), Rows - 2);
    QTest::keyClick(list_, Qt::Key_Home);
    EXPECT_EQ(list_->SelectedRow(), 0);
    EXPECT_TRUE(OnScreen(0));
    QTest::keyClick(list_, Qt::Key_PageDown);
    // The length of a page depends on the row height of the running style, so the row reached is
    // read back and only given a lower bound.
    const int page = list_->SelectedRow();
    EXPECT_GT(page, 5) << "a page is the rows the list shows";
    EXPECT_TRUE(OnScreen(page));
}

TEST_F(MillionRows, AScreenReaderMeetsAListAndReadsItsLastRow) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(list_);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_NE(list->tableInterface(), nullptr);
    EXPECT_EQ(list->tableInterface()->rowCount(), Rows);
    // The cell is asked for by number, without scrolling to it first, so its name has to be
    // available whether or not the row is on screen.
    QAccessibleInterface* last = list->tableInterface()->cellAt(Rows - 1, 0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(QAccessible::Name), QStringLiteral("第1000000章"));
}

TEST_F(MillionRows, EmptyingLeavesNoRowsAndNoScrollRange) {
    // Scrolled down and with its last row selected, the list has both a scroll position and a
    // selection that clearing must reset.
    list_->scrollToBottom();
    Click(Rows - 1);
    list_->clear();
    EXPECT_EQ(list_->count(), 0);
    EXPECT_EQ(list_->SelectedRow(), -1);
    EXPECT_EQ(list_->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(list_->indexAt(QPoint(1, 1)).isValid());
    EXPECT_EQ(list_->text(0), QString());
}

// Rows that grow in batches, counting every row the view asks for.
class CountingRows : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_; }
    QVariant data(const QModelIndex& index, int role) const override {
        // Both data() and index() add to the count, so a view that merely walks the rows for their
        // indexes is caught as well as one that reads them.
        ++asked;
        return role == Qt::DisplayRole ? QVariant(QString::number(index.row())) : QVariant();
    }
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override {
        ++asked;
        return QAbstractListModel::index(row, column, parent);
    }
    void Grow(int more) {
        // The last row is inclusive: growing from 0 by 1000 announces rows 0 to 999. The batch
        // must hold at least one row, and rows_ changes only between the begin and end calls.
        beginInsertRows(QModelIndex(), rows_, rows_ + more - 1);
        rows_ += more;
        endInsertRows();
    }
    mutable long asked = 0;

private:
    int rows_ = 0;
};

TEST(RowListViewGrowth, AppendingRowsAsksOnlyForTheRowsOnScreen) {
    CountingRows model;
    RowListView view;
    view.setModel(&model);
    view.resize(240, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    int paints = 0;
    PaintWatch filter;
    filter.onPaint = [&] { ++paints; };
    view.viewport()->installEventFilter(&filter);
    // A view that placed every row after each insertion would ask for each row a thousand times.
    for (int batch = 0; batch < 1000; ++batch) {
        model.Grow(1000);
        // repaint() paints at once instead of merging requests, so the batches cannot collapse
        // into one paint; the event loop then gets its turn for whatever the view has put off.
        view.viewport()->repaint();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(view.verticalScrollBar()->maximum() > 0, true);
    // Two rows are added for those partly shown at the top and bottom. With rows 20 pixels high
    // this gives 400 / 20 + 2 = 22; max() avoids dividing by zero should the height be 0.
    const long rowsOnScreen = 400 / std::max(1, view.visualRect(model.index(0, 0)).height()) + 2;
    // Allows four calls per visible row for each paint and each batch. With 1000 paints and 22
    // rows on screen that is 4 * 2000 * 22 = 176000.
    EXPECT_LE(model.asked, 4 * (paints + 1000) * rowsOnScreen) << paints << " paints";
    // A fixed ceiling as well, since the bound above rises with the number of paints: fewer calls
    // than there are rows.
    EXPECT_LT(model.asked, 1000000L);
}

// A real window opening an index from a loopback server whose chapters can be read.
class Fill : public testing::Test {
protected:
    static constexpr int Entries = 100000; // long enough to fill over several frames

    void SetUp() override {
        server_.Serve("/index.html", ListIndexPage(Entries, "/c/"));
        server_.Serve("/c/3.html", ContentChapterPage(3, 4));
        server_.Start();
        form_ = &harness_.Start();
        viewport_ = form_->List1->viewport();
        watch_.onPaint = [this] {
            // Records what the list held as the paint began, so a test can prove that a state
            // reached the screen during the fill and was not merely set.
            paints_.push_back(
                {form_->List1->count(), form_->List1->verticalScrollBar()->value(), form_->List1->SelectedRow()});
        };
        viewport_->installEventFilter(&watch_);
    }

    // Opens the index, running during each pump whatever is due.
    void OpenWhile(const std::function<void()>& duringFill) {
        QTimer ticker;
        // The click below returns only when the open is over, so these ticks arrive from the event
        // processing that goes on inside it.
        ticker.callOnTimeout(form_, duringFill);
        ticker.start(5);
        form_->Text2->setText(Q(server_.Url("/index.html")));
        form_->Command2->click();
        ticker.stop();
        // A failed ASSERT here leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_EQ(form_->List1->count(), Entries);
        ASSERT_EQ(form_->List2->count(), Entries);
    }

    struct Paint {
        int rows;
        int scrolled;
        int selected;
    };

    LoopbackServer server_;
    WindowHarness harness_;
    Form1* form_ = nullptr;
    QWidget* viewport_ = nullptr;
    // Declared after harness_ and so destroyed before it, which removes the filter before the
    // window is torn down.
    PaintWatch watch_;
    std::vector<Paint> paints_;
};

TEST_F(Fill, TheFirstBatchIsPaintedAtOnceAndATimerKeepsFiring) {
    QElapsedTimer sinceTick;
    double worstLateMs = 0;
    sinceTick.start();
    OpenWhile([&] {
        // How far a tick overran its 5 ms period: a gap of 30 ms between ticks counts as 25 ms
        // late.
        worstLateMs = std::max(worstLateMs, sinceTick.nsecsElapsed() / 1e6 - 5);
        sinceTick.restart();
    });
    const auto firstRows = std::find_if(paints_.begin(), paints_.end(), [](const Paint& p) { return p.rows > 0; });
    ASSERT_NE(firstRows, paints_.end());
    EXPECT_LE(firstRows->rows, 128) << "the first titles wait for no later batch";
    EXPECT_GE(std::count_if(paints_.begin(), paints_.end(), [](const Paint& p) { return p.rows < Entries; }), 2);
    // Generous: what this catches is a fill that holds the window for whole seconds.
    EXPECT_LT(worstLateMs, 250);
}

TEST_F(Fill, ARowClickedMidFillIsSelectedPaintedAndRead) {
    bool clicked = false;
    OpenWhile([&] {
        // 1000 of 100000 rows is early enough to be mid-fill. The flag is set before the click, so
        // a tick that arrives while the click is being handled does not click again.
        if (!clicked && form_->List1->count() >= 1000) {
            clicked = true;
            const QRect row = form_->List1->visualRect(form_->List1->model()->index(2, 0));
            QTest::mouseClick(viewport_, Qt::LeftButton, {}, row.center());
        }
    });
    ASSERT_TRUE(clicked);
    EXPECT_EQ(form_->List1->SelectedRow(), 2);
    EXPECT_TRUE(std::any_of(paints_.begin(), paints_.end(), [](const Paint& p) {
        return p.selected == 2 && p.rows < Entries;
    })) << "the selection was painted while the list still filled";
    EXPECT_TRUE(form_->Text4->toPlainText().contains(Q(Paragraph(3, 4))));
    EXPECT_EQ(form_->Text5->text(), Q(server_.Url("/c/3.html")));
}

TEST_F(Fill, TheListScrollsWhileItFills) {
    bool scrolled = false;
    OpenWhile([&] {
        if (!scrolled && form_->List1->count() >= 1000) {
            scrolled = true;
            const QPoint at = viewport_->rect().center();
            // A wheel notch is 120 units and negative is towards the user, so this turns five
            // notches down.
            QWheelEvent wheel(at, viewport_->mapToGlobal(at), {}, {0, -120 * 5}, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport_, &wheel);
        }
    });
    ASSERT_TRUE(scrolled);
    EXPECT_TRUE(std::any_of(paints_.begin(), paints_.end(), [](const Paint& p) {
        return p.scrolled > 0 && p.rows < Entries;
    })) << "rows further down were painted while the list still filled";
    // The position has to survive the rest of the fill, not jump back to the top.
    EXPECT_GT(form_->List1->indexAt(QPoint(1, 1)).row(), 0);
}

// A line of /proc/self/status, in kilobytes.
long StatusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            // For "VmRSS:   1234 kB" the text after the colon is parsed; stol skips the leading
            // blanks and stops before the unit, giving 1234. A field that is not found gives -1.
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

// The page streamed from one copy that lives before and after the open, so that what the open
// adds to the resident memory is the reader's alone.
void ServeWithoutCopies(LoopbackServer& server, const std::string& path, const std::string& page) {
    // The page is captured by reference through both lambdas, so it must outlive the server.
    server.server.Get(path, [&page](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(
            page.size(), "text/html", [&page](size_t offset, size_t, httplib::DataSink& sink) {
                // Sends at most 64 KB per call, and what is left on the last one, so the server's
                // side adds little to the memory measured.
                const std::size_t chunk = std::min<std::size_t>(page.size() - offset, 1 << 16);
                sink.write(page.data() + offset, chunk);
                return true;
            });
    });
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

TEST(FillMemory, AnOpenTakesAtMostThreeTimesThePagesBytes) {
    if (Sanitized) {
        GTEST_SKIP() << "the sanitizer's own bookkeeping dwarfs what is measured";
    }
    // Large enough that what the window spends once, whatever the page, is small beside it.
    static const std::string page = TitledCellIndexPage(500000); // about 40 MB
    LoopbackServer server;
    ServeWithoutCopies(server, "/big.html", page);
    server.Serve("/small.html", TitledCellIndexPage(10));
    server.Start();
    WindowHarness harness;
    Form1& form = harness.Start();
    form.Text2->setText(Q(server.Url("/small.html"))); // whatever the window sets up once is set up now
    form.Command2->click();
    // Writing 5 resets the peak that VmHWM reports. The temporary stream is closed at the end of
    // the statement, so the reset is done before the baseline is read.
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts afresh from here
    const long before = StatusKb("VmRSS");
    form.Text2->setText(Q(server.Url("/big.html")));
    form.Command2->click();
    ASSERT_EQ(form.List1->count(), 500000);
    // The served page is in memory both before and at the peak, so the subtraction cancels it. A
    // page of 40 million bytes then allows a growth of 120000 kB.
    const long peak = StatusKb("VmHWM") - before;
    EXPECT_LE(peak * 1000.0, 3.0 * page.size()) << peak << " kB for a page of " << page.size() / 1000 << " kB";
}

} // namespace
