// Opening a chapter: the selected title's page is fetched and its text shown in the reading pane.
#include "window/form1.h"

#include "retrieval/address.h"
#include "window/list_entries.h"
#include "window/text_conversion.h"

void Form1::List1_Click() {
    const OpenSequence::Token open = chapterOpens_.Begin();
    RunHandler(
        [&] {
            Label3->SetCaption(QStringLiteral("本文章节内容标题：正在加载请稍候。。。"));
            // A relative chapter address means nothing on its own: it belongs to the index page's address.
            const QString address = ToQString(
                MIYXMLHTTP::ResolveAddress(TextView(indexAddress_), TextView(EntryAt(List2, SelectedIndex(List1)))));
            Text5->setText(address);
            const std::optional<MIYXMLHTTP::FetchedPage> page = FetchPage(address, open, seams_.pumpEvents);
            if (!page) {
                return;
            }
            const QString title = EntryAt(List1, SelectedIndex(List1));
            // A chapter over several pages is shown whole or not at all.
            const std::optional<std::u16string> text = MIYXMLHTTP::ReadWholeChapter(
                *page, ToText(title), settings_.layouts, FetchPageAt(open, seams_.pumpEvents));
            if (!text) {
                return;
            }
            Text4->setPlainText(ToQString(*text));
            Label3->SetCaption(QStringLiteral("本文章节内容标题：") + title);
            TextA->setText(QStringLiteral("< 实际网页地址：") + address + QStringLiteral(" >"));
        },
        open);
}
