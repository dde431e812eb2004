// A chapter shown from what the reader keeps rather than from its page.
#include "window/form1.h"

void Form1::ShowKeptChapter(const QString& title, const QString& address, const QString& text) {
    chapterOpens_.DropAll(); // an older open must not overwrite it when its page comes
    Text5->setText(address);
    Text4->setPlainText(text);
    Label3->SetCaption(QStringLiteral("本文章节内容标题：") + title);
    TextA->setText(QStringLiteral("< 实际网页地址：") + address + QStringLiteral(" >"));
}
