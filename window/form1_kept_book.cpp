// A book listed from what the reader keeps rather than from its index page.
#include "window/form1.h"
#include "window/text_conversion.h"

#include <algorithm>

void Form1::ListKeptBook(const Book& book, const KeptChapters& chapters) {
    indexOpens_.DropAll(); // an index still loading must not fill the lists over this book
    chapterOpens_.DropAll();
    EmptyChapterLists();
    {
        ChapterListBox::Fill fill = List1->BeginFill();
        int count = 0;
        chapters([&](QStringView title, QStringView address) {
            List1->AppendEntry(TextView(title));
            List2->addItem(TextView(address));
            ++count;
        });
        Label13->SetCaption(QString::number(count));
    }
    indexAddress_ = book.indexAddress;
    listedBook_ = book;
    Text2->setText(book.indexAddress);
    TextA->setText(QStringLiteral("< 实际网页地址：") + book.indexAddress + QStringLiteral(" >"));
    Label3->SetCaption(QStringLiteral("文章名称：") + book.title);
    Label2->SetCaption(QStringLiteral("书架：显示的是保存的目录，可能不是最新的"));
    Label7_Click(); // the chapter list in front and the shelf put away, also when that list was in front already
}

void Form1::AppendListedChapters(const QStringList& titles, const QStringList& addresses) {
    const int count = static_cast<int>(std::min(titles.size(), addresses.size()));
    if (count == 0) {
        return;
    }
    ChapterListBox::Fill fill = List1->BeginFill();
    for (int i = 0; i < count; ++i) {
        List1->AppendEntry(TextView(titles[i]));
        List2->addItem(addresses[i]);
        Label13->AddOne();
    }
}
