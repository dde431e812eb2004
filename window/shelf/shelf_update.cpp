#include "window/shelf/shelf_update.h"

#include "parsing/failure.h"
#include "sites/site_policy.h"
#include "window/form1.h"
#include "window/shelf/reader_shelf.h"

#include <QShortcut>

#include <algorithm>

ShelfUpdate::ShelfUpdate(Form1& form, ReaderShelf& shelf) : QObject(&form), form_(form), shelf_(shelf) {
    setObjectName(QStringLiteral("ShelfUpdate"));
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), &form);
    f5->setContext(Qt::WindowShortcut);
    connect(f5, &QShortcut::activated, this, &ShelfUpdate::CheckAll);
}

ShelfUpdate::~ShelfUpdate() {
    check_.reset(); // while the engine its transfers run on is still there
}

ShelfUpdate& ShelfUpdate::Of(Form1& form) {
    return *form.findChild<ShelfUpdate*>(QString(), Qt::FindDirectChildrenOnly);
}

void ShelfUpdate::CheckAll() {
    if (Running()) {
        return;
    }
    Shelf::UpdateCheckOptions options;
    const std::vector<Sites::PageLayout>& layouts = form_.Settings().layouts;
    options.sitePolicy = [&layouts](std::u16string_view address) { return Sites::PolicyForAddress(layouts, address); };
    options.blockPhrases = form_.Settings().blockPhrases;
    check_.reset();
    try {
        check_ = std::make_unique<Shelf::UpdateCheck>(shelf_.Store(), form_.Network(), layouts, options);
    } catch (const Failure&) {
        return; // the shelf said once why it cannot be read
    }
    Shelf::UpdateCheck& check = *check_;
    check.OnChanged([this, &check](const Shelf::BookCheck& book) {
        form_.Label2->SetCaption(QString::fromStdString(Shelf::CheckProgressText(check.Done(), check.Total())));
        emit bookChecked(book, check.Done(), check.Total());
    });
    check.OnFinished([this, &check] {
        const QString summary = QString::fromStdString(Shelf::CheckSummaryText(check.Books()));
        form_.Label2->SetCaption(summary);
        emit finished(summary);
    });
    try {
        check.Start();
    } catch (const Failure&) {
        check_.reset(); // a shelf that cannot be read: said once by the shelf itself
    }
}

void ShelfUpdate::CheckIfDue() {
    if (!form_.Settings().Flag(Setting::CheckShelfAtStart)) {
        return;
    }
    std::optional<Shelf::Moment> last;
    bool any = false;
    try {
        Shelf::Store& store = shelf_.Store();
        for (const Shelf::ShelfBook& book : store.Books()) {
            any = true;
            if (book.lastChecked) {
                last = std::max(last.value_or(*book.lastChecked), *book.lastChecked);
            }
        }
        if (any && (!last || store.clock() - *last > DueAfterMs)) {
            CheckAll();
        }
    } catch (const Failure&) {
    }
}
