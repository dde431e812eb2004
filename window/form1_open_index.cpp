// Opening a chapter index: the Read button and a catalogue pick fill the chapter lists from a page.
#include "form1.h"

#include "chapter_index.h"
#include "fetch_page_text.h"
#include "list_entries.h"
#include "text_conversion.h"
#include "text_primitives.h"

using namespace Module1;

namespace {

constexpr qint64 FrameMs = 16; // about as often as a screen can show a change

// While a page fills the chapter list, its layout and painting wait for the next frame; whatever
// ends the fill gives both back.
class HeldForFill {
public:
    explicit HeldForFill(ChapterListBox* list) : list_(list) {
        list_->HoldLayout(true);
        list_->setUpdatesEnabled(false);
    }
    ~HeldForFill() {
        list_->HoldLayout(false);
        list_->setUpdatesEnabled(true);
    }
    HeldForFill(const HeldForFill&) = delete;
    HeldForFill& operator=(const HeldForFill&) = delete;

private:
    ChapterListBox* list_;
};

// Keeps a control from painting; whatever ends the open gives painting back.
class PaintingHeld {
public:
    explicit PaintingHeld(QWidget* control) : control_(control) { control_->setUpdatesEnabled(false); }
    ~PaintingHeld() { control_->setUpdatesEnabled(true); }
    PaintingHeld(const PaintingHeld&) = delete;
    PaintingHeld& operator=(const PaintingHeld&) = delete;

private:
    QWidget* control_;
};

} // namespace

// The window as the scan's sink: entries go straight into the lists, the counter rises, and the
// window handles its events after every entry.
class Form1::ChapterListFill : public ChapterListSink {
public:
    ChapterListFill(Form1& form, quint64 generation) : form_(form), generation_(generation) {}

    void AddAddress(std::u16string_view address) override { form_.List2->addItem(address); }
    void AddTitle(std::u16string_view title) override { form_.List1->AppendEntry(title); }
    void CountEntry() override {
        form_.Label13->AddOne();
        form_.PumpDuringFill();
    }
    bool WantsMore() const override { return form_.IndexOpenIsCurrent(generation_); }

private:
    Form1& form_;
    quint64 generation_;
};

void Form1::PumpDuringFill() {
    // Every pending event is handled, but the growing list is painted only when its first batch of
    // titles has arrived and then at most once a frame: painting after every entry would cost far
    // more than the scan itself.
    const bool firstTitles = !sinceListPaint_.isValid() && List1->count() > 0;
    if (firstTitles || (sinceListPaint_.isValid() && sinceListPaint_.elapsed() >= FrameMs)) {
        sinceListPaint_.start();
        List1->CatchUp();
        List1->setUpdatesEnabled(true);
    }
    seams_.pumpEvents();
    List1->setUpdatesEnabled(false);
}

void Form1::PumpDuringIndexFetch() {
    if (!List1->updatesEnabled() && sinceListPaint_.elapsed() >= FrameMs) {
        List1->setUpdatesEnabled(true); // the page is slow: show the emptied list
    }
    seams_.pumpEvents();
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

void Form1::EmptyChapterLists() {
    emptyingLists_ = true; // emptying is no chapter choice
    List1->clear();
    List2->clear();
    emptyingLists_ = false;
    Label13->SetCaption(ToQString(NumberToText(int32_t{0})));
}

bool Form1::OpenIndexPage(quint64 generation) {
    const QString address = Text2->text();
    indexAddress_ = address;
    const auto stillWanted = [this, generation] { return IndexOpenIsCurrent(generation); };
    // The emptied list waits up to a frame to be painted: a page that arrives within it replaces the
    // old titles with its first ones in one paint instead of two.
    const PaintingHeld emptiedList(List1);
    sinceListPaint_.start();
    const std::optional<std::u16string> page = FetchPage(address, stillWanted, [this] { PumpDuringIndexFetch(); });
    if (!page) {
        return false;
    }
    ChapterListFill fill(*this, generation);
    sinceListPaint_.invalidate();
    {
        const HeldForFill held(List1);
        if (Find(1, *page, TableLayoutSignature) != 0) {
            ExtractChapterIndex(*page, TableLayoutMarkers, fill);
        }
        if (stillWanted() && Find(1, *page, ListLayoutSignature) != 0) {
            ExtractChapterIndex(*page, ListLayoutMarkers, fill);
        }
    }
    return stillWanted();
}

void Form1::Command2_Click() {
    const quint64 generation = ++indexGeneration_;
    ++chapterGeneration_; // a chapter still loading belongs to the lists about to go
    RunHandler(
        [&] {
            Frame5->lower();
            Label3->SetCaption(QStringLiteral("正在加载章节列表 请稍候。。。"));
            EmptyChapterLists();
            if (!OpenIndexPage(generation)) {
                return;
            }
            Label2->SetCaption(QStringLiteral("共计：小说") +
                               ToQString(NumberToText(static_cast<int32_t>(List3->count()))) +
                               QStringLiteral("本  文章") + Label13->Caption() + QStringLiteral("条"));
            if (TextToNumber(TextView(Label13->text())) == 0) {
                Label2->SetCaption(QStringLiteral("章节列表  您输入的网址无法解析请等待更新。"));
            }
        },
        [this, generation] { return IndexOpenIsCurrent(generation); });
}

void Form1::List3_Click() {
    const quint64 generation = ++indexGeneration_;
    ++chapterGeneration_;
    RunHandler(
        [&] {
            Label3->SetCaption(QStringLiteral("本文章节内容标题：正在加载请稍候。。。"));
            EmptyChapterLists();
            Text2->setText(EntryAt(List4, SelectedIndex(List3)));
            if (!OpenIndexPage(generation)) {
                return;
            }
            Frame5->lower();
            Label2->SetCaption(QStringLiteral("正在阅读： ") + EntryAt(List3, SelectedIndex(List3)) +
                               QStringLiteral(" ‖ 共") + Label13->Caption() + QStringLiteral("章"));
            Label3->SetCaption(QStringLiteral("文章名称：") + EntryAt(List3, SelectedIndex(List3)));
            TextA->setText(QStringLiteral("< 实际网页地址：") + Text2->text() + QStringLiteral(" >"));
        },
        [this, generation] { return IndexOpenIsCurrent(generation); });
}

void Form1::ShowFailure(const Failure& failure) {
    seams_.showFailure(
        this, QStringLiteral("错误 %1\n\n%2").arg(failure.number()).arg(QString::fromStdString(failure.description())));
}

void Form1::ShowUnexpectedFailure(const char* what) {
    seams_.showFailure(this, QStringLiteral("意外错误\n\n%1").arg(QString::fromUtf8(what)));
}
