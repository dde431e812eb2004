/*
 * Compares the window as built with its written design: where each control stands, what it says,
 * which addresses the catalogue holds and what is visible at first. Tests of the design use Make
 * and look at the form directly, while the one about the first showing uses Start, after which
 * some captions have already changed. The remaining tests cover the surroundings: the event loop,
 * the fonts and the translations of Qt's dialogs. The translators are installed on the application
 * shared by all tests, so that test removes them again.
 */
#include "tests/support/window_harness.h"
#include "window/qt_translations.h"
#include "window/reader_font.h"
#include "window/widgets/twips.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QRawFont>
#include <QTranslator>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// One expected position, with the rectangle in twips relative to the container. The control's name
// also serves as the test's name, so each control can have only one row.
struct Placement {
    const char* name;
    const char* container; // "Form1": the window itself
    TwipsRect rect;
};

// Every visible control as the window's description places it, before any layout pass.
const Placement Placements[] = {
    {"Frame6", "Form1", {0, 0, 15255, 1480}},       {"Command2", "Frame6", {13560, 1120, 1335, 300}},
    {"Text2", "Frame6", {8640, 1120, 4890, 300}},   {"Label11", "Frame6", {14760, 120, 255, 255}},
    {"Label10", "Frame6", {0, 0, 15255, 1455}},     {"Label5", "Frame6", {720, 360, 4335, 615}},
    {"Shape4", "Frame6", {14760, 120, 255, 255}},   {"Frame1", "Form1", {0, 1480, 15255, 430}},
    {"Label3", "Frame1", {3720, 120, 8175, 255}},   {"Shape1", "Frame1", {3490, 75, 11400, 285}},
    {"Label7", "Frame1", {1800, 120, 1575, 255}},   {"Label6", "Frame1", {120, 120, 1575, 255}},
    {"Shape3", "Frame1", {1760, 75, 1680, 285}},    {"Shape2", "Frame1", {75, 75, 1680, 285}},
    {"Frame5", "Form1", {0, 1920, 3495, 6510}},     {"List3", "Frame5", {80, 0, 3360, 6510}},
    {"Frame4", "Form1", {0, 1920, 3495, 6510}},     {"List1", "Frame4", {80, 0, 3360, 6510}},
    {"Frame2", "Form1", {3490, 1920, 11775, 6495}}, {"Text4", "Frame2", {0, 0, 11655, 6495}},
    {"Frame7", "Form1", {0, 8420, 15255, 600}},     {"Text5", "Frame7", {80, 1800, 3360, 270}},
    {"TextA", "Frame7", {3495, 30, 11400, 270}},
};

class ControlPlacement : public testing::TestWithParam<Placement> {};

TEST_P(ControlPlacement, StandsInItsContainerAtItsDesignPlace) {
    WindowHarness harness;
    Form1& form = harness.Make();
    // Controls lying directly on the window have the form itself as parent. Naming it lets the
    // same comparison of parent names cover them.
    form.setObjectName(QStringLiteral("Form1"));
    const Placement& p = GetParam();
    QWidget* control = form.findChild<QWidget*>(QLatin1String(p.name));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget()->objectName(), QLatin1String(p.container));
    // The values are compared exactly in twips. At 96 dpi a pixel is 15 twips, and 1480 is not a
    // multiple of 15, so a value worked back from whole pixels would not match.
    const TwipsRect r = Twips(control);
    EXPECT_EQ(r.left, p.rect.left);
    EXPECT_EQ(r.top, p.rect.top);
    EXPECT_EQ(r.width, p.rect.width);
    EXPECT_EQ(r.height, p.rect.height);
}

INSTANTIATE_TEST_SUITE_P(Design, ControlPlacement, testing::ValuesIn(Placements),
                         [](const testing::TestParamInfo<Placement>& info) { return info.param.name; });

// The class names of Qt's GLib dispatchers contain "Glib", so the name shows which loop is
// running. QT_NO_GLIB in the environment would be inherited by every process the reader starts, a
// browser for example, so it must not remain set.
TEST(WindowControls, ApplicationRunsOnQtsOwnLoopAndLeavesNoSettingForChildren) {
    // The test programs make their application object as the reader does.
    EXPECT_FALSE(QString::fromLatin1(QAbstractEventDispatcher::instance()->metaObject()->className())
                     .contains(QStringLiteral("Glib")));
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_NO_GLIB"));
}

// These are the texts before the first showing. Label2 still has its X placeholders here, and
// reads 共计：小说16本 once Start has run.
TEST(WindowControls, TextsAtStartAreExactlyAsWritten) {
    WindowHarness harness;
    Form1& form = harness.Make();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("墨舟在线小说阅读器"));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.Label5->text(), QStringLiteral("在线小说阅读器"));
    EXPECT_EQ(form.Label4->text(), QStringLiteral("< 输入小说目录页面地址 点击 阅读 即可 详情点击这里 >"));
    EXPECT_EQ(form.Text2->text(), QStringLiteral(" < 此处可输入所有支持的小说目录网址可自定义阅读 >"));
    EXPECT_EQ(form.Command2->text(), QStringLiteral("阅读"));
    EXPECT_EQ(form.Label3->text(), QStringLiteral("本文章节内容标题：未知"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("共计：小说X本  文章X页"));
    EXPECT_EQ(form.Label6->text(), QStringLiteral("小说列表"));
    EXPECT_EQ(form.Label7->text(), QStringLiteral("章节列表"));
    EXPECT_EQ(form.TextA->text(), QStringLiteral("< 实际网页地址： >"));
    EXPECT_EQ(form.Text5->text(), QStringLiteral("< 实际网页地址： >"));
    EXPECT_EQ(form.Label13->text(), QStringLiteral("0"));
    EXPECT_TRUE(form.Label10->text().isEmpty());
    EXPECT_TRUE(form.Label11->text().isEmpty());
    EXPECT_EQ(form.List1->count(), 0);
    EXPECT_EQ(form.List2->count(), 0);
    // QPlainTextEdit hands its text back with "\n" for each "\r\n".
    EXPECT_EQ(form.Text4->toPlainText(),
              QStringLiteral("\n  本软件可以阅读 纵横中文网 大部分小说 详情登陆：http://home.test/ 查看\n\n"
                             "  部分需要会员查看的内容请登陆原网站阅读，支持正版\n"));
    EXPECT_FALSE(form.Command2->isDefault());
}

TEST(WindowControls, CatalogueAddressesComeFromTheSiteHosts) {
    WindowHarness harness;
    Form1& form = harness.Make();
    ASSERT_EQ(form.List3->count(), 16);
    ASSERT_EQ(form.List4->count(), 16);
    const char* paths[] = {"91736", "230648", "239121", "212068", "174615", "199178", "173754", "226396",
                           "36537", "227843", "215144", "122933", "296984", "134322", "92242",  "104533"};
    for (int i = 0; i < 16; ++i) {
        const QString host = i < 12 ? QStringLiteral("first.test") : QStringLiteral("second.test");
        EXPECT_EQ(form.List4->text(i), QStringLiteral("http://") + host + QStringLiteral("/showchapter/") +
                                           QLatin1String(paths[i]) + QStringLiteral(".html"))
            << i;
    }
    EXPECT_EQ(form.List3->item(0)->text(), QStringLiteral("异能禁区"));
    EXPECT_EQ(form.List3->item(3)->text(), QStringLiteral("地球OL"));
    EXPECT_EQ(form.List3->item(8)->text(), QStringLiteral("兽神"));
    EXPECT_EQ(form.List3->item(14)->text(), QStringLiteral("三夫四朝"));
    EXPECT_EQ(form.List3->item(15)->text(), QStringLiteral("机灵宝宝\u2161爹地别抢我女人"));
}

TEST(WindowControls, FirstShownWithCatalogueInFrontNothingSelectedAndStoreHidden) {
    WindowHarness harness;
    Form1& form = harness.Start();
    EXPECT_EQ(form.Label2->text(), QStringLiteral("共计：小说16本"));
    EXPECT_TRUE(form.List3->selectedItems().isEmpty());
    const QObjectList& stack = form.children();
    // Both panes occupy the same rectangle, so the stacking order alone decides which one is seen.
    EXPECT_GT(stack.indexOf(form.Frame5), stack.indexOf(form.Frame4)) << "catalogue pane covers chapter pane";
    EXPECT_FALSE(form.Frame3->isVisible());
    // The chapter address box lies below its band's lower edge.
    EXPECT_GE(form.Text5->geometry().top(), form.Frame7->height());
}

// 𠀀 and 𪚥 (CJK Extension B) have a face among the reader's fonts, behind the reader's own.
TEST(WindowControls, RareCharactersHaveAFallbackFaceBehindTheReadersOwn) {
    const QStringList families = ReaderFont(10.5, 400).families();
    // With fewer than two families there is no fallback to search, and the range starting after
    // the first would be empty.
    ASSERT_GE(families.size(), 2) << families.join(u',').toStdString();
    // Both characters must be in the same face. They lie far apart in the block, so a font with
    // only its beginning does not pass.
    const auto covers = [](const QString& family) {
        const QRawFont face = QRawFont::fromFont(QFont(family));
        return face.supportsCharacter(0x20000U) && face.supportsCharacter(0x2A6A5U);
    };
    // If the main face covered these characters itself, the check of the fallback would say
    // nothing about the text the reader normally shows.
    EXPECT_FALSE(covers(families.front())) << "the main face stays the reader's own";
    EXPECT_TRUE(std::any_of(families.begin() + 1, families.end(), covers)) << families.join(u',').toStdString();
}

// Qt's own dialogs speak Chinese in a C locale, as the tests run: the save dialog's buttons and labels
// come from Qt's translations.
TEST(WindowControls, QtsOwnDialogsSpeakChinese) {
    InstallQtTranslations(*QCoreApplication::instance());
    QFileDialog dialog(nullptr, QStringLiteral("下载全书"));
    // A native dialog would have no Qt button box to find and would not take its wording from Qt's
    // translations.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.show();
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    // If the box has no button under the standard Save id, the first button's text is checked
    // instead.
    const QString save = buttons->button(QDialogButtonBox::Save) != nullptr
                             ? buttons->button(QDialogButtonBox::Save)->text()
                             : buttons->buttons().first()->text();
    EXPECT_TRUE(save.contains(QStringLiteral("保存"))) << save.toStdString();
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Cancel)->text().contains(QStringLiteral("取消")));
    // With READER_SHOTS set to a directory, a picture of the dialog is stored there; the test's
    // result does not depend on it.
    if (!qEnvironmentVariableIsEmpty("READER_SHOTS")) {
        dialog.grab().save(qEnvironmentVariable("READER_SHOTS") + QStringLiteral("/save-dialog.png"));
    }
    // The translators are found as children of the application. findChildren returns a list of its
    // own, so deleting them during the loop does not disturb it.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator); // the other tests see Qt as it comes
        delete translator;
    }
}

} // namespace
