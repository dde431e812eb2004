/*
 * Searches the kept texts in short turns on the window's own thread and lists the hits. Search
 * drops any earlier search, makes a new KeptTextSearch and starts turn_; each timeout runs
 * Continue, which adds rows until nothing is left and Finish writes the totals. results_ and hits_
 * are filled and cleared together, so a row's number is also its hit's index when Open passes it
 * to the callback. HitDelegate paints the rows from offsets that Continue stores on the items.
 */
#include "window/shelf_search_window.h"

#include "parsing/failure.h"
#include "retrieval/utf.h"
#include "window/text_conversion.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// More rows than a reader reads; the count still counts every hit.
constexpr int ShownResults = 2000;
// A larger number means fewer turns but longer waits for the user's input between them.
constexpr int ChaptersPerTurn = 40;
// Where the hit begins in the row's full text and how long it is, in QString units; set in
// Continue and read when painting.
constexpr int HitStartRole = Qt::UserRole + 1;
constexpr int HitLengthRole = Qt::UserRole + 2;

// A row with its hit marked: the hit's part of the text is drawn bold on a yellow ground, the rest as
// usual. The row's text stays plain, for a screen reader and for a test.
class HitDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString text = item.text;
        item.text.clear();
        // The style draws the row with its text emptied, which leaves the background and the
        // selection; the text follows from the document below.
        item.widget->style()->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
        const int start = index.data(HitStartRole).toInt();
        const int length = index.data(HitLengthRole).toInt();
        QTextDocument row;
        row.setDefaultFont(item.font);
        row.setDocumentMargin(2);
        // Each of the three parts is escaped after cutting. Escaping first would shift the
        // offsets, as & grows to five characters, and unescaped text could be taken for markup.
        row.setHtml(text.left(start).toHtmlEscaped() +
                    QStringLiteral("<span style=\"background-color:#ffd600;color:#000;font-weight:bold\">") +
                    text.mid(start, length).toHtmlEscaped() + QStringLiteral("</span>") +
                    text.mid(start + length).toHtmlEscaped());
        painter->save();
        const QRect place = item.widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
        painter->translate(place.topLeft());
        // The origin has just moved to the text's corner, so the clip is moved back by the same
        // amount and starts at 0,0. Rows that are too long are cut at the edge.
        painter->setClipRect(place.translated(-place.topLeft()));
        QAbstractTextDocumentLayout::PaintContext context;
        // The document doesn't know about the selection, so the matching text colour is handed to
        // it; the marked hit keeps its own black.
        context.palette.setColor(QPalette::Text, item.state & QStyle::State_Selected
                                                     ? item.palette.color(QPalette::HighlightedText)
                                                     : item.palette.color(QPalette::Text));
        row.documentLayout()->draw(painter, context);
        painter->restore();
    }
};

QString ChapterName(const Shelf::KeptTextHit& hit) {
    const QString title = QString::fromStdString(hit.chapterTitle);
    // A title that already numbers its chapter ("第12章 …") is not numbered again.
    if (title.startsWith(QStringLiteral("第"))) {
        return title;
    }
    // Position 12 with the title 归来 gives 第12章 归来, and with no title just 第12章.
    const QString number = QStringLiteral("第%1章").arg(hit.position);
    return title.isEmpty() ? number : number + QLatin1Char(' ') + title;
}

} // namespace

ShelfSearchWindow::ShelfSearchWindow(Shelf::Store& store, OpenHit open, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), open_(std::move(open)), entry_(new QLineEdit(this)),
      scope_(new QComboBox(this)), go_(new QPushButton(QStringLiteral("搜索"), this)), results_(new QListWidget(this)),
      status_(new QLabel(this)), indexing_(new QLabel(this)) {
    setObjectName(QStringLiteral("ShelfSearchWindow"));
    setWindowTitle(QStringLiteral("搜索书架"));
    setAccessibleName(QStringLiteral("搜索书架"));
    resize(720, 520);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("搜索："), this);
    label->setBuddy(entry_);
    entry_->setAccessibleName(QStringLiteral("搜索的文字"));
    scope_->setAccessibleName(QStringLiteral("搜索范围"));
    // Entry 0 is always the whole shelf; Start puts a book at entry 1, and Search tells the scope
    // by that index.
    scope_->addItem(QStringLiteral("整个书架"));
    row->addWidget(label);
    row->addWidget(entry_, 1);
    row->addWidget(scope_);
    row->addWidget(go_);
    layout->addLayout(row);
    results_->setObjectName(QStringLiteral("ShelfSearchResults"));
    results_->setAccessibleName(QStringLiteral("搜索结果"));
    // Lets the list take one size for all rows instead of measuring up to 2000 of them.
    results_->setUniformItemSizes(true);
    results_->setItemDelegate(new HitDelegate(results_));
    layout->addWidget(results_, 1);
    status_->setAccessibleName(QStringLiteral("搜索状态"));
    status_->setWordWrap(true);
    layout->addWidget(status_);
    indexing_->setAccessibleName(QStringLiteral("搜索索引"));
    indexing_->hide();
    layout->addWidget(indexing_);

    connect(go_, &QPushButton::clicked, this, &ShelfSearchWindow::Search);
    connect(entry_, &QLineEdit::returnPressed, this, &ShelfSearchWindow::Search);
    connect(results_, &QListWidget::itemActivated, this, &ShelfSearchWindow::Open);
    connect(results_, &QListWidget::itemClicked, this, &ShelfSearchWindow::Open);
    // With interval 0 the timer fires once pending events are handled, so typing and painting go
    // on between turns.
    turn_.setInterval(0);
    connect(&turn_, &QTimer::timeout, this, &ShelfSearchWindow::Continue);
}

void ShelfSearchWindow::Start(std::optional<Shelf::BookId> book, const QString& bookTitle) {
    book_ = book;
    // Removes the book of the previous call; if it was selected, the box falls back to the whole
    // shelf.
    while (scope_->count() > 1) {
        scope_->removeItem(1);
    }
    if (book) {
        scope_->addItem(QStringLiteral("本书：") + bookTitle);
        scope_->setCurrentIndex(1);
    }
    show();
    raise();
    activateWindow();
    entry_->setFocus(Qt::OtherFocusReason);
    entry_->selectAll();
    // Text left from the last time is searched again at once, now in the new scope.
    if (!entry_->text().isEmpty()) {
        Search();
    }
}

void ShelfSearchWindow::ShowIndexing(std::int64_t indexed, std::int64_t total) {
    indexing_->setText(
        QStringLiteral("正在建立搜索索引：%1/%2 章（尚未建立索引的章节照样搜索，只是慢一些）").arg(indexed).arg(total));
    // Hidden once everything is indexed, and also for an empty shelf, where 0 < 0 is false.
    indexing_->setVisible(indexed < total);
}

void ShelfSearchWindow::Search() {
    // The timer stops before the search is dropped, because Continue uses search_ without testing
    // it.
    turn_.stop();
    search_.reset();
    results_->clear();
    hits_.clear();
    indexRebuilt_ = false;
    // Kept apart from the entry, so that opening a hit passes the text that was searched even if
    // the box has been edited since.
    query_ = entry_->text();
    if (query_.isEmpty()) {
        status_->clear();
        return;
    }
    // book_ counts only while its entry is selected; the user may have switched to the whole
    // shelf.
    const std::optional<Shelf::BookId> book = scope_->currentIndex() == 1 ? book_ : std::nullopt;
    search_ = std::make_unique<Shelf::KeptTextSearch>(store_, TextView(query_), book);
    status_->setText(QStringLiteral("正在搜索……"));
    turn_.start();
}

void ShelfSearchWindow::Continue() {
    std::vector<Shelf::KeptTextHit> found;
    bool more = false;
    try {
        more = search_->Continue(found, ChaptersPerTurn);
    } catch (const Failure& failure) {
        // A failure ends the search, but the rows of earlier turns stay and can still be opened.
        turn_.stop();
        search_.reset();
        status_->setText(QStringLiteral("搜索失败：") + QString::fromStdString(failure.description()));
        return;
    }
    // Once true it stays true for this search, so damage reported in any turn reaches the text in
    // Finish.
    indexRebuilt_ = indexRebuilt_ || search_->IndexWasDamaged();
    for (Shelf::KeptTextHit& hit : found) {
        // Only the listing stops here; the turns go on, so the count in the status covers the hits
        // without a row.
        if (results_->count() >= ShownResults) {
            break;
        }
        const QString lead =
            QString::fromStdString(hit.bookTitle) + QStringLiteral(" · ") + ChapterName(hit) + QStringLiteral(" · …");
        const QString context = ToQString(hit.context);
        auto* item = new QListWidgetItem(lead + context + QStringLiteral("…"));
        // The context's offsets are moved by the length of the lead: with a lead of 20 and a hit
        // from 8 to 10, the start is 28 and the length 2.
        item->setData(HitStartRole, static_cast<int>(lead.size() + static_cast<qsizetype>(hit.contextStart)));
        item->setData(HitLengthRole, static_cast<int>(hit.contextEnd - hit.contextStart));
        results_->addItem(item);
        // Moved last, as the row above is built from the hit's fields.
        hits_.push_back(std::move(hit));
    }
    if (more) {
        status_->setText(QStringLiteral("正在搜索……已找到 %1 处").arg(search_->Hits()));
        return;
    }
    Finish();
}

void ShelfSearchWindow::Finish() {
    turn_.stop();
    QString text = search_->Hits() == 0
                       ? QStringLiteral("没有找到")
                       : QStringLiteral("找到 %1 处，在 %2 章中").arg(search_->Hits()).arg(search_->ChaptersWithHits());
    // With 2500 hits the text gives 2500 as the total and adds that the first 2000 are listed.
    if (search_->Hits() > ShownResults) {
        text += QStringLiteral("（列出前 %1 处）").arg(ShownResults);
    }
    text += QStringLiteral(" · 只搜索已保存的章节");
    if (indexRebuilt_) {
        text += QStringLiteral(" · 搜索索引已损坏，正在重建；重建完成前搜索会慢一些，结果不受影响");
    }
    status_->setText(text);
    // Comes last, since the totals above are read from the search.
    search_.reset();
}

void ShelfSearchWindow::Open(QListWidgetItem* item) {
    const int row = results_->row(item);
    if (row >= 0 && row < static_cast<int>(hits_.size()) && open_) {
        open_(hits_[static_cast<std::size_t>(row)], query_);
    }
}

void ShelfSearchWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Closing only hides the window, so the next call finds it again with its text and
        // results.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
