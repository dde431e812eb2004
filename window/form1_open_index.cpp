// Opening a chapter index: the Read button and a catalogue pick fill the chapter lists from a page.
#include "window/form1.h"

#include "parsing/chapter_index.h"
#include "parsing/page_title.h"
#include "parsing/text_primitives.h"
#include "retrieval/address.h"
#include "retrieval/gradual_release.h"
#include "sites/layout_index.h"
#include "sites/layout_miss.h"
#include "window/failure_numbers.h"
#include "window/list_entries.h"
#include "window/text_conversion.h"

using namespace Module1;

namespace {

// The window as the scan's sink: entries go straight into the lists, the counter rises, and the
// window handles its events after every entry.
class ChapterListFill : public ChapterListSink {
public:
    ChapterListFill(Form1& form, ChapterListBox::Fill& fill, const OpenSequence::Token& open,
                    const std::function<void()>& pump)
        : form_(form), fill_(fill), open_(open), pump_(pump) {}

    void AddAddress(std::u16string_view address) override { form_.List2->addItem(address); }
    void AddTitle(std::u16string_view title) override { form_.List1->AppendEntry(title); }
    void CountEntry() override {
        form_.Label13->AddOne();
        fill_.Pump(pump_);
    }
    bool WantsMore() const override { return open_.IsCurrent(); }

private:
    Form1& form_;
    ChapterListBox::Fill& fill_;
    const OpenSequence::Token& open_;
    const std::function<void()>& pump_;
};

} // namespace

void Form1::EmptyChapterLists() {
    List1->clear();
    List2->clear();
    Label13->SetCaption(QString::number(0));
    listedBook_ = Book{};
    readChapters_ = Module1::KeptChapters{};
}

bool Form1::OpenIndexPage(const OpenSequence::Token& open) {
    const QString address = Text2->text();
    indexAddress_ = address;
    ChapterListBox::Fill fill = List1->BeginFill();
    const auto pump = [&] { fill.Pump(seams_.pumpEvents); };
    std::optional<MIYXMLHTTP::FetchedPage> page = FetchPage(address, open, pump);
    if (!page) {
        return false;
    }
    // An error page is no index, whatever it holds: the reader hears what the site said.
    if (page->status >= 400) {
        throw Failure(FailureNumber::HttpErrorStatus,
                      HttpErrorText(page->status) + "\n地址：" + address.toStdString() + "\n这个网址打不开章节列表。");
    }
    indexAddress_ = ToQString(page->address); // after redirects: what its relative chapter addresses belong to
    ChapterListFill entries(*this, fill, open, seams_.pumpEvents);
    const Sites::PageLayout* layout =
        Sites::ExtractChapterIndex(page->text, layouts_, entries, MIYXMLHTTP::HostOf(page->address), pump);
    // A page that a layout claims and no longer reads is counted, so that a site that changed is said to have.
    std::optional<Module1::LayoutMiss> miss;
    if (layout != nullptr && Label13->Caption() == QStringLiteral("0")) {
        miss = Sites::IndexMiss(page->text, *layout);
    }
    std::vector<IndexPageRead> pages{{indexAddress_, page->validators}};
    // An index over several pages goes on growing the same list, the counter counting on.
    if (layout != nullptr && open.IsCurrent()) {
        const MIYXMLHTTP::PageFetch fetch = FetchPageAt(open, pump);
        MIYXMLHTTP::ReadFurtherIndexPages(
            *page, *layout,
            [&](const std::u16string& next) {
                std::optional<MIYXMLHTTP::FetchedPage> further = fetch(next);
                if (further) {
                    pages.push_back({ToQString(further->address), further->validators});
                }
                return further;
            },
            entries);
    }
    if (open.IsCurrent()) {
        QString title = ToQString(PageTitle(page->text));
        // A page without a <title> is named as the catalogue names it, when the catalogue lists it.
        for (int i = 0; title.isEmpty() && i < List4->count(); ++i) {
            if (EntryAt(List4, i) == address || EntryAt(List4, i) == indexAddress_) {
                title = EntryAt(List3, i);
            }
        }
        listedBook_ =
            Book{title, indexAddress_, true, layout != nullptr ? ToQString(layout->name) : QString(), std::move(pages)};
    }
    // The lists hold what they need of the page.
    MIYXMLHTTP::ReleaseGradually(page->text, [&] {
        pump();
        return open.IsCurrent();
    });
    if (layout != nullptr && open.IsCurrent()) {
        CountLayoutRead(page->address, Module1::PagePart::Index, miss);
    }
    return open.IsCurrent();
}

void Form1::ShowIndexFailure(const Failure& failure) {
    // The lists are empty now: the status line no longer counts the chapters of the index before.
    Label2->SetCaption(QStringLiteral("章节列表  未能打开（错误 %1）").arg(failure.number()));
}

void Form1::Command2_Click() {
    const OpenSequence::Token open = indexOpens_.Begin();
    chapterOpens_.DropAll(); // a chapter still loading belongs to the lists about to go
    RunHandler(
        [&] {
            // The chapter list in front, as its tab shows it: also when it was already, and the shelf is up.
            Label7_Click();
            Label3->SetCaption(QStringLiteral("正在加载章节列表 请稍候。。。"));
            EmptyChapterLists();
            if (!OpenIndexPage(open)) {
                return;
            }
            Label2->SetCaption(QStringLiteral("共计：小说") + QString::number(List3->count()) +
                               QStringLiteral("本  文章") + Label13->Caption() + QStringLiteral("条"));
            if (TextToNumber(TextView(Label13->text())) == 0) {
                Label2->SetCaption(QStringLiteral("章节列表  您输入的网址无法解析请等待更新。"));
            } else if (bookListed && List1->count() > 0) {
                bookListed(listedBook_);
            }
        },
        open,
        [this](const Failure& failure) {
            Label3->SetCaption(QStringLiteral("章节列表未能打开"));
            ShowIndexFailure(failure);
        });
}

void Form1::List3_Click() {
    const OpenSequence::Token open = indexOpens_.Begin();
    chapterOpens_.DropAll();
    RunHandler(
        [&] {
            Label3->SetCaption(QStringLiteral("本文章节内容标题：正在加载请稍候。。。"));
            EmptyChapterLists();
            Text2->setText(EntryAt(List4, SelectedIndex(List3)));
            if (!OpenIndexPage(open)) {
                return;
            }
            listedBook_.title = EntryAt(List3, SelectedIndex(List3));
            Label7_Click();
            Label2->SetCaption(QStringLiteral("正在阅读： ") + EntryAt(List3, SelectedIndex(List3)) +
                               QStringLiteral(" ‖ 共") + Label13->Caption() + QStringLiteral("章"));
            Label3->SetCaption(QStringLiteral("文章名称：") + EntryAt(List3, SelectedIndex(List3)));
            TextA->setText(QStringLiteral("< 实际网页地址：") + Text2->text() + QStringLiteral(" >"));
            if (bookListed && List1->count() > 0) {
                bookListed(listedBook_);
            }
        },
        open,
        [this](const Failure& failure) {
            Label3->SetCaption(QStringLiteral("文章名称：") + EntryAt(List3, SelectedIndex(List3)) +
                               QStringLiteral("（章节列表未能打开）"));
            ShowIndexFailure(failure);
        });
}
