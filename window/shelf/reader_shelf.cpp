#include "window/shelf/reader_shelf.h"

#include "shelf/cache_takeover.h"
#include "shelf/store_opening.h"
#include "window/form1.h"

#include <QMessageBox>
#include <QStandardPaths>

ReaderShelf::ReaderShelf(Form1& form, std::filesystem::path file, std::filesystem::path oldCacheRoot)
    : QObject(&form), form_(form), file_(std::move(file)), oldCacheRoot_(std::move(oldCacheRoot)) {
    setObjectName(QStringLiteral("ReaderShelf"));
    showMessage = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, QStringLiteral("书架"), text);
    };
}

ReaderShelf::~ReaderShelf() = default;

ReaderShelf& ReaderShelf::Of(Form1& form) {
    return *form.findChild<ReaderShelf*>(QString(), Qt::FindDirectChildrenOnly);
}

std::filesystem::path ReaderShelf::DefaultFile() {
    // Beside the config folder's "mozhou": the application's own data folder would be named after the
    // program file.
    return std::filesystem::path((QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                  QStringLiteral("/mozhou/shelf.sqlite3"))
                                     .toStdString());
}

std::filesystem::path ReaderShelf::DefaultOldCacheRoot() {
    return std::filesystem::path(
        (QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/books")).toStdString());
}

Shelf::Store& ReaderShelf::Store() {
    if (store_ == nullptr) {
        Shelf::StoreOpening opening = Shelf::OpenStore(file_);
        store_ = std::move(opening.store);
        if (store_->Keeps()) {
            // Folders that stay are tried again at the next start; nothing of them is lost meanwhile.
            Shelf::TakeOverCacheFolders(*store_, oldCacheRoot_);
        }
        if (const std::string message = opening.Message(); !message.empty()) {
            showMessage(&form_, QString::fromStdString(message));
        }
    }
    return *store_;
}
