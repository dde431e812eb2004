// The window's home: it is built and wired here, and every handler runs its steps, fetches its page
// and shows its failure through these few members.
#include "window/form1.h"

#include "retrieval/address.h"
#include "retrieval/fetch_page_text.h"
#include "retrieval/utf.h"
#include "sites/site_policy.h"
#include "window/failure_numbers.h"
#include "window/find_bar.h"
#include "window/text_conversion.h"
#include "window/widgets/entry_choice.h"

#include <utility>

// The controls are built before anything is connected to them or names them, since those steps use
// the pointers BuildControls sets.
Form1::Form1(ReaderSettings settings, std::vector<Sites::PageLayout> layouts, MIYXMLHTTP::TransferEngine& network,
             Form1Seams seams, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), settings_(std::move(settings)),
      layouts_(std::move(layouts)), network_(network), seams_(seams.WithDefaults()) {
    InstallAccessibleRoles();
    BuildControls();
    ConnectHandlers();
    NameControls();
    ConnectKeyboard();
    // Text4's parent widget owns the bar and deletes it, so no pointer is kept here.
    new FindBar(Text4, this); // Ctrl+F finds in the chapter shown
    ConnectReading();
}

void Form1::ConnectHandlers() {
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(new EntryChoice(List3), &EntryChoice::chosen, this, &Form1::List3_Click);
    connect(new EntryChoice(List1), &EntryChoice::chosen, this, &Form1::List1_Click);
    connect(Label10, &CaptionLabel::mouseMoved, this, &Form1::Label10_MouseMove);
    connect(Label11, &CaptionLabel::clicked, this, &Form1::Label11_Click);
    connect(Label4, &CaptionLabel::clicked, this, &Form1::Label4_Click);
    connect(Label6, &CaptionLabel::clicked, this, &Form1::Label6_Click);
    connect(Label7, &CaptionLabel::clicked, this, &Form1::Label7_Click);
    connect(Label8, &CaptionLabel::clicked, this, &Form1::Label8_Click);
}

// A Failure from a step whose open is no longer current is dropped silently. Other standard
// exceptions are shown even then, and onFailure does not run for them.
void Form1::RunHandler(const std::function<void()>& steps, const OpenSequence::Token& open,
                       const std::function<void(const Failure&)>& onFailure) {
    // A handler may run nested inside a fill of the chapter list; the list must not stay frozen while
    // this one waits for its page or shows its failure.
    const ChapterListBox::Pacing listPaints = List1->PaintAsUsual();
    try {
        steps();
    } catch (const Failure& failure) {
        if (open.IsCurrent()) {
            if (onFailure) {
                // Comes before the message, which waits for the reader, so that no outdated
                // caption stands behind it meanwhile.
                onFailure(failure);
            }
            ShowFailure(failure);
        }
    } catch (const std::exception& unexpected) {
        ShowUnexpectedFailure(unexpected.what());
    }
}

// The charset comes from the policy of the host in the address as asked for, before any redirect.
std::optional<MIYXMLHTTP::FetchedPage> Form1::FetchPage(const QString& address, const OpenSequence::Token& open,
                                                        const std::function<void()>& pump) {
    return MIYXMLHTTP::FetchPageText(
        network_, TextView(address),
        [&] {
            // Pumping comes first because it may handle a click that starts a newer open; the
            // check after it then sees that at once and the fetch is given up.
            pump();
            return open.IsCurrent();
        },
        Sites::PolicyForHost(layouts_, MIYXMLHTTP::HostOf(TextView(address))).charset);
}

// The returned function holds open by reference, so the token must outlive it; pump is moved in
// and belongs to it.
MIYXMLHTTP::PageFetch Form1::FetchPageAt(const OpenSequence::Token& open, std::function<void()> pump) {
    return [this, &open, pump = std::move(pump)](const std::u16string& address) {
        return FetchPage(ToQString(address), open, pump);
    };
}

// Misses are counted by host. Missed answers with an empty text until the site counts as changed;
// after that its text becomes a Failure, thrown out through the steps of the handler that read the
// page.
void Form1::CountLayoutRead(std::u16string_view address, Module1::PagePart part,
                            const std::optional<Module1::LayoutMiss>& miss) {
    const std::u16string host = MIYXMLHTTP::HostOf(address);
    if (!miss) {
        layoutMisses_.Read(host, part);
        return;
    }
    if (const std::u16string changed = layoutMisses_.Missed(host, *miss); !changed.empty()) {
        throw Failure(FailureNumber::SiteChanged, MIYXMLHTTP::ToUtf8(changed));
    }
}

// The number always stands in the text, and a hint follows only for the statuses listed: 404 adds
// that the site has no such page, 503 asks the reader to try later, and 400 gets the number alone.
std::string Form1::HttpErrorText(long status) {
    std::string text = "网站返回错误 HTTP " + std::to_string(status);
    if (status == 401 || status == 403) {
        text += "：网站拒绝了访问，这一页可能要登录才能看";
    } else if (status == 404 || status == 410) {
        text += "：网站上没有这个网页";
    } else if (status >= 500) {
        text += "：网站自己出了错，请稍后再试";
    }
    return text;
}

void Form1::ShowFailure(const Failure& failure) {
    const ChapterListBox::Pacing listPaints = List1->PaintAsUsual(); // the message box waits for the reader
    seams_.showFailure(
        this, QStringLiteral("错误 %1\n\n%2").arg(failure.number()).arg(QString::fromStdString(failure.description())));
}

// An exception that is not a Failure carries no number, so the message has only its text, read as
// UTF-8.
void Form1::ShowUnexpectedFailure(const char* what) {
    // Held for the same reason as in ShowFailure: the list must go on painting while the message
    // is open.
    const ChapterListBox::Pacing listPaints = List1->PaintAsUsual();
    seams_.showFailure(this, QStringLiteral("意外错误\n\n%1").arg(QString::fromUtf8(what)));
}
