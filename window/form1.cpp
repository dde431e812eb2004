// The window's home: it is built and wired here, and every handler runs its steps, fetches its page
// and shows its failure through these few members.
#include "form1.h"

#include "fetch_page_text.h"
#include "text_conversion.h"

#include <utility>

Form1::Form1(ReaderSettings settings, Form1Seams seams, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), settings_(std::move(settings)),
      seams_(seams.WithDefaults()) {
    BuildControls();
    ConnectHandlers();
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

void Form1::RunHandler(const std::function<void()>& steps, const std::function<bool()>& stillCurrent) {
    try {
        steps();
    } catch (const Failure& failure) {
        if (stillCurrent()) {
            ShowFailure(failure);
        }
    } catch (const std::exception& unexpected) {
        ShowUnexpectedFailure(unexpected.what());
    }
}

std::optional<std::u16string> Form1::FetchPage(const QString& address, const std::function<bool()>& stillWanted,
                                               const std::function<void()>& pump) {
    return MIYXMLHTTP::FetchPageText(
        ToText(address),
        [&] {
            pump();
            return stillWanted();
        },
        settings_.fetch);
}

void Form1::ShowFailure(const Failure& failure) {
    seams_.showFailure(
        this, QStringLiteral("错误 %1\n\n%2").arg(failure.number()).arg(QString::fromStdString(failure.description())));
}

void Form1::ShowUnexpectedFailure(const char* what) {
    seams_.showFailure(this, QStringLiteral("意外错误\n\n%1").arg(QString::fromUtf8(what)));
}
