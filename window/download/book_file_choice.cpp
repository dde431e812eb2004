/*
 * Settles where a book is saved, in which format and under what title. ChooseWritablePlace repeats
 * the dialog until the folder passes the check or the reader gives up. AskForBookFile is the
 * dialog itself, built on Qt's file dialog with a title box added, and it turns the chosen filter
 * back into a format by comparing texts.
 */
#include "window/download/book_file_choice.h"

#include "book/target_folder.h"
#include "parsing/failure.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

namespace {

// These texts also identify the format when the dialog returns, so no two may be alike, even for
// the two kinds of .txt.
QString Filter(BookFormat format) {
    switch (format) {
    case BookFormat::TxtUtf8:
        return QStringLiteral("TXT 文本，UTF-8 编码 (*.txt)");
    case BookFormat::TxtGb18030:
        return QStringLiteral("TXT 文本，GB18030 编码，适合老式阅读器 (*.txt)");
    case BookFormat::Epub:
        break;
    }
    return QStringLiteral("EPUB 电子书 (*.epub)");
}

// Sets the order of the filters in the dialog; a format left out could not be chosen.
constexpr BookFormat Formats[] = {BookFormat::TxtUtf8, BookFormat::TxtGb18030, BookFormat::Epub};

} // namespace

QString WithFormatSuffix(const QString& path, BookFormat format) {
    const QString suffix = format == BookFormat::Epub ? QStringLiteral(".epub") : QStringLiteral(".txt");
    // Only the format's own suffix counts: "a.TXT" stays as it is for text, while "a.txt" saved as
    // EPUB becomes "a.txt.epub".
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
}

QString ExistingFolderFor(const QString& path) {
    QFileInfo folder(QFileInfo(path).absolutePath());
    // Climbs one folder at a time, and stops at a root or at a path that is its own parent, where
    // it would otherwise loop for ever.
    while (!folder.isDir() && !folder.isRoot() && folder.absoluteFilePath() != folder.absolutePath()) {
        folder.setFile(folder.absolutePath());
    }
    // The climb may end at a root that does not exist, such as a missing drive; the home folder
    // stands in then.
    return folder.isDir() && folder.isAbsolute() ? folder.absoluteFilePath() : QDir::homePath();
}

std::optional<BookFileChoice> ChooseWritablePlace(const ChooseBookFile& choose, const ShowBookMessage& show,
                                                  QWidget* parent, BookFileChoice proposal) {
    for (;;) {
        std::optional<BookFileChoice> choice = choose(parent, proposal);
        if (!choice) {
            return std::nullopt;
        }
        try {
            CheckTargetFolder(choice->path.toStdString());
            return choice;
        } catch (const Failure& failure) {
            show(parent, QString::fromStdString(failure.description()));
            // Keeps what the reader typed, so the dialog opens again with that name, format and
            // title.
            proposal = *choice;
        }
    }
}

std::optional<BookFileChoice> AskForBookFile(QWidget* parent, const BookFileChoice& proposal) {
    QFileDialog dialog(parent, QStringLiteral("下载全书"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt's own dialog, so that the title box can stand in it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    for (const BookFormat format : Formats) {
        filters.append(Filter(format));
    }
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(Filter(proposal.format));
    // A folder the dialog can open, and the name alone: given a path in a folder that is not there, the
    // dialog keeps the folder it has and shows the path relative to it, its leading "/" lost.
    dialog.setDirectory(ExistingFolderFor(proposal.path));
    dialog.selectFile(QFileInfo(proposal.path).fileName());
    auto* titleLabel = new QLabel(QStringLiteral("书名："), &dialog);
    auto* title = new QLineEdit(proposal.title, &dialog);
    title->setAccessibleName(QStringLiteral("书名"));
    titleLabel->setBuddy(title);
    // Qt's own file dialog is laid out as a grid. The new row goes at the bottom, with the box
    // across all columns but the label's.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        const int row = grid->rowCount();
        grid->addWidget(titleLabel, row, 0);
        grid->addWidget(title, row, 1, 1, grid->columnCount() - 1);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    BookFileChoice choice;
    const QString filter = dialog.selectedNameFilter();
    // If no text matches, the format stays at its default, UTF-8 text.
    for (const BookFormat format : Formats) {
        if (filter == Filter(format)) {
            choice.format = format;
        }
    }
    choice.path = WithFormatSuffix(dialog.selectedFiles().first(), choice.format);
    // A title left blank falls back to the proposed one, so the book is not left nameless by an
    // emptied box.
    choice.title = title->text().trimmed().isEmpty() ? proposal.title : title->text().trimmed();
    return choice;
}
