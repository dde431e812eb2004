// The window as assistive technology meets it: a window of panels whose controls each have a name that
// says what they are for and, where the name is not enough, a description.
#include "window/form1.h"

#include <QAccessibleWidget>

namespace {

// A screen reader announces a window by its role; the bands and panes only group controls, and
// plain frames would read as windows of their own.
QAccessibleInterface* ReaderWindowInterface(const QString&, QObject* object) {
    if (auto* form = qobject_cast<Form1*>(object)) {
        return new QAccessibleWidget(form, QAccessible::Window);
    }
    auto* frame = qobject_cast<QFrame*>(object);
    if (frame != nullptr && qobject_cast<Form1*>(frame->parent()) != nullptr) {
        return new QAccessibleWidget(frame, QAccessible::Grouping);
    }
    return nullptr;
}

} // namespace

void Form1::InstallAccessibleRoles() {
    static const bool installed = (QAccessible::installFactory(&ReaderWindowInterface), true);
    (void)installed;
}

// The status line and the title line keep their captions as their names, so that a screen reader
// hears each new status as the line changes.
void Form1::NameControls() {
    const struct {
        QWidget* control;
        QString name;
        QString description;
    } named[] = {
        {Frame6, QStringLiteral("顶栏"), {}},
        {Label10, QStringLiteral("拖动条"), QStringLiteral("按住鼠标左键拖动顶栏可移动窗口")},
        {Label4, QStringLiteral("详情：打开主页"),
         QStringLiteral("输入小说目录页面地址，点击“阅读”即可。在网页浏览器中打开主页 ") +
             settings_.Text(Setting::HomePage)},
        {Label11, QStringLiteral("退出"), QStringLiteral("关闭阅读器")},
        {Text2, QStringLiteral("小说目录页面地址"), QStringLiteral("输入小说目录页面的网址，然后点击“阅读”")},
        {Command2, {}, QStringLiteral("打开所输入地址的小说目录，列出它的章节")},
        {Frame1, QStringLiteral("列表标签与状态栏"), {}},
        {Label6, {}, QStringLiteral("显示小说列表")},
        {Label7, {}, QStringLiteral("显示章节列表")},
        {Label3, {}, QStringLiteral("正在阅读的章节标题，或正在加载的内容")},
        {Label2, {}, QStringLiteral("列出的小说和章节数目")},
        {Frame5, QStringLiteral("小说列表页"), {}},
        {List3, QStringLiteral("小说列表"), QStringLiteral("选择一本小说即列出它的章节")},
        {Frame4, QStringLiteral("章节列表页"), {}},
        {List1, QStringLiteral("章节列表"), QStringLiteral("选择一个章节即可阅读")},
        {Frame2, QStringLiteral("阅读区"), {}},
        {Text4, QStringLiteral("章节内容"), QStringLiteral("正在阅读的章节的正文")},
        {Label8, {}, QStringLiteral("显示书架")},
        {Frame8, QStringLiteral("书架页"), {}},
        {List5, QStringLiteral("书架"), QStringLiteral("保存的书，最近读过的在前；选择一本即打开它保存的章节")},
        {Frame7, QStringLiteral("地址栏"), {}},
        {TextA, QStringLiteral("实际网页地址"), QStringLiteral("正在显示的网页的网址")},
        {Text5, QStringLiteral("当前章节地址"), QStringLiteral("正在阅读的章节的网址")},
    };
    for (const auto& [control, name, description] : named) {
        if (!name.isEmpty()) {
            control->setAccessibleName(name);
        }
        if (!description.isEmpty()) {
            control->setAccessibleDescription(description);
        }
    }
}
