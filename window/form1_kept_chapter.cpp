// A chapter shown from what the reader keeps rather than from its page.
#include "window/form1.h"

#include "parsing/chapter_verdict.h"
#include "window/text_conversion.h"

void Form1::ShowKeptChapter(const QString& title, const QString& address, const QString& text, const QString& doubt) {
    chapterOpens_.DropAll(); // an older open must not overwrite it when its page comes
    Text5->setText(address);
    // Shown as a fetched chapter is, so that a kept doubtful chapter says so above its text, offline too,
    // and a change of how chapters are shown shows this one and not the one before.
    ShowChapter(title, text.toStdU16String(),
                doubt.isEmpty() ? QString() : ToQString(Module1::SuspectLine(doubt.toStdU16String())));
    Label3->SetCaption(QStringLiteral("本文章节内容标题：") + title);
    TextA->setText(QStringLiteral("< 实际网页地址：") + address + QStringLiteral(" >"));
}
