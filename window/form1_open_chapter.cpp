// Opening a chapter: the selected title's page is fetched and its text shown in the reading pane.
#include "window/form1.h"

#include "parsing/blank_text.h"
#include "parsing/chapter_paragraphs.h"
#include "parsing/page_title.h"
#include "retrieval/address.h"
#include "sites/layout_chapter.h"
#include "sites/layout_miss.h"
#include "window/failure_numbers.h"
#include "window/list_entries.h"
#include "window/text_conversion.h"

namespace {

// The chapter text begins with "\r\n", the title and "\r\n"; what follows is the chapter's own.
std::u16string_view ChapterBody(std::u16string_view text, std::u16string_view title) {
    const std::u16string heading = u"\r\n" + std::u16string(title) + u"\r\n";
    return text.starts_with(heading) ? text.substr(heading.size()) : text;
}

} // namespace

std::u16string Form1::ChapterAddress(int row) const {
    // A relative chapter address means nothing on its own: it belongs to the index page's address.
    return MIYXMLHTTP::ResolveAddress(TextView(indexAddress_), TextView(List2->text(row)));
}

bool Form1::ListsChapter(std::u16string_view page) const {
    for (int row = 0; row < List2->count(); ++row) {
        const QStringView written = List2->view(row);
        if (MIYXMLHTTP::ResolvesTo(TextView(indexAddress_), TextView(written), page)) {
            return true;
        }
    }
    return false;
}

// A chapter that cannot be fetched now but was kept before: the failure is shown as ever, then the
// kept text under a line that says what it is.
bool Form1::ShowKeptCopy(const Failure& failure, const OpenSequence::Token& open) {
    if (!keptCopy || !open.IsCurrent() || SelectedIndex(List1) < 0) {
        return false;
    }
    const std::optional<KeptCopy> kept = keptCopy(indexAddress_, SelectedIndex(List1) + 1, Text5->text());
    if (!kept) {
        return false;
    }
    ShowFailure(failure);
    if (!open.IsCurrent()) {
        return true;
    }
    QString shown = QStringLiteral("【以下是 %1 保存的副本，网上的这一章暂时无法读取】").arg(kept->fetched);
    if (!kept->doubt.empty()) {
        shown += QStringLiteral("\r\n") + ToQString(Module1::SuspectLine(kept->doubt)); // as when it was fetched
    }
    for (const QString& paragraph : ToQString(kept->paragraphs).split(QLatin1Char('\n'))) {
        shown += QStringLiteral("\r\n") + paragraph;
    }
    shownChapter_ = {}; // so that 整理段落 or night mode leave the kept copy, not bring back the chapter before
    Text4->setPlainText(shown);
    Label3->SetCaption(QStringLiteral("本文章节内容标题：") + EntryAt(List1, SelectedIndex(List1)));
    return true;
}

void Form1::List1_Click() {
    const OpenSequence::Token open = chapterOpens_.Begin();
    RunHandler(
        [&] {
            try {
                ReadSelectedChapter(open);
            } catch (const Failure& failure) {
                if (!ShowKeptCopy(failure, open)) {
                    throw;
                }
            }
        },
        open,
        [this](const Failure& failure) {
            // The pane and the title line say what became of the chapter, rather than the loading text
            // or the chapter shown before.
            const QString title = EntryAt(List1, SelectedIndex(List1));
            Label3->SetCaption(QStringLiteral("本文章节内容标题：") + title + QStringLiteral("（未能打开）"));
            shownChapter_ = {};
            Text4->setPlainText(QStringLiteral("\r\n") + title +
                                QStringLiteral("\r\n\r\n未能打开这一章。\r\n\r\n错误 %1\r\n").arg(failure.number()) +
                                QString::fromStdString(failure.description()));
            TextA->setText(QStringLiteral("< 实际网页地址：") + Text5->text() + QStringLiteral(" >"));
        });
}

void Form1::ReadSelectedChapter(const OpenSequence::Token& open) {
    Label3->SetCaption(QStringLiteral("本文章节内容标题：正在加载请稍候。。。"));
    const QString address = ToQString(ChapterAddress(SelectedIndex(List1)));
    Text5->setText(address);
    const std::optional<MIYXMLHTTP::FetchedPage> page = FetchChapterPage(address, open, seams_.pumpEvents);
    if (!page) {
        return;
    }
    const QString title = EntryAt(List1, SelectedIndex(List1));
    // A chapter over several pages is shown whole or not at all; it ends where its next page is another
    // chapter of the list.
    const std::optional<std::u16string> text = MIYXMLHTTP::ReadWholeChapter(
        *page, ToText(title), layouts_,
        [this, &open](const std::u16string& next) {
            return FetchChapterPage(ToQString(next), open, seams_.pumpEvents);
        },
        [this](std::u16string_view next) { return ListsChapter(next); });
    if (!text) {
        return;
    }
    ReadChapter read{indexAddress_, SelectedIndex(List1) + 1, address, title, Module1::ChapterParagraphs(*text), {}};
    const Module1::ChapterVerdict verdict = Module1::JudgeChapter(
        read.paragraphs, ToText(title), Module1::PageTitle(page->text), *settings_.blockPhrases, readChapters_);
    if (const Sites::PageLayout* layout =
            Sites::ChapterLayoutFor(page->text, layouts_, MIYXMLHTTP::HostOf(page->address))) {
        CountLayoutRead(page->address, Module1::PagePart::Chapter,
                        verdict.kind == Module1::Suspicion::Empty
                            ? std::optional(Sites::ChapterMiss(page->text, *layout))
                            : std::nullopt);
    }
    // A login page, a block page or a changed site that leaves no text: nothing of it is shown as the
    // chapter.
    if (verdict.kind == Module1::Suspicion::Empty || Module1::IsBlankText(ChapterBody(*text, TextView(title)))) {
        throw Failure(FailureNumber::NoChapterText,
                      "这个网页里找不到章节正文。它可能是登录页、拦截页，或者网站改了版式。\n地址：" +
                          address.toStdString());
    }
    QString notice;
    if (verdict.Suspect()) {
        // Kept and shown all the same, since a short chapter can be real; the line says why it may not be.
        notice = ToQString(Module1::SuspectLine(verdict.reason));
        read.suspect = verdict.reason;
    } else {
        readChapters_.Keep(read.paragraphs, ToText(title));
    }
    ShowChapter(title, *text, notice);
    Label3->SetCaption(QStringLiteral("本文章节内容标题：") + title);
    TextA->setText(QStringLiteral("< 实际网页地址：") + address + QStringLiteral(" >"));
    if (chapterRead) {
        chapterRead(read);
    }
}

std::optional<MIYXMLHTTP::FetchedPage> Form1::FetchChapterPage(const QString& address, const OpenSequence::Token& open,
                                                               const std::function<void()>& pump) {
    std::optional<MIYXMLHTTP::FetchedPage> page = FetchPage(address, open, pump);
    if (page && page->status >= 400) {
        throw Failure(FailureNumber::HttpErrorStatus, HttpErrorText(page->status) + "\n地址：" + address.toStdString());
    }
    return page;
}
