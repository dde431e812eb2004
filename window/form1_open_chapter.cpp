// Opening a chapter: the selected title's page is fetched and its text shown in the reading pane.
#include "form1.h"

#include "address.h"
#include "list_entries.h"
#include "text_conversion.h"

void Form1::List1_Click() {
    const quint64 generation = ++chapterGeneration_;
    const auto stillCurrent = [this, generation] { return generation == chapterGeneration_; };
    RunHandler(
        [&] {
            Label3->SetCaption(QStringLiteral("本文章节内容标题：正在加载请稍候。。。"));
            // A relative chapter address means nothing on its own: it belongs to the index page's address.
            const QString raw = EntryAt(List2, SelectedIndex(List1));
            Text5->setText(ToQString(MIYXMLHTTP::ResolveAddress(ToText(indexAddress_), ToText(raw))));
            const std::optional<std::u16string> page = FetchPage(Text5->text(), stillCurrent, seams_.pumpEvents);
            if (!page) {
                return;
            }
            const QString title = EntryAt(List1, SelectedIndex(List1));
            // A chapter over several pages is shown whole or not at all.
            const std::optional<std::u16string> text =
                MIYXMLHTTP::ReadWholeChapter({*page, ToText(Text5->text())}, ToText(title), settings_.layouts,
                                             FetchPageAt(stillCurrent, seams_.pumpEvents));
            if (!text) {
                return;
            }
            Text4->setPlainText(ToQString(*text));
            Label3->SetCaption(QStringLiteral("本文章节内容标题：") + EntryAt(List1, SelectedIndex(List1)));
            TextA->setText(QStringLiteral("< 实际网页地址：") + Text5->text() + QStringLiteral(" >"));
        },
        stillCurrent);
}
