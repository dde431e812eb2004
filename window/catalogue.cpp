/*
 * Builds the built-in list of books from a fixed table of titles and paths. Hosts are not in the
 * table: each entry names one of two sites, whose host comes from the settings when the list is
 * built.
 */
#include "window/catalogue.h"

#include "window/reader_settings.h"

#include <array>

namespace {

enum class Site { First, Second };

struct Entry {
    const char16_t* title;
    Site site;
    const char16_t* path;
};

constexpr std::array<Entry, 16> Entries{{
    {u"异能禁区", Site::First, u"/showchapter/91736.html"},
    {u"末世黑暗纪", Site::First, u"/showchapter/230648.html"},
    {u"我的天网老婆", Site::First, u"/showchapter/239121.html"},
    {u"地球OL", Site::First, u"/showchapter/212068.html"},
    {u"怒哮", Site::First, u"/showchapter/174615.html"},
    {u"全能修炼系统", Site::First, u"/showchapter/199178.html"},
    {u"铁血丹魂", Site::First, u"/showchapter/173754.html"},
    {u"无敌柴刀", Site::First, u"/showchapter/226396.html"},
    {u"兽神", Site::First, u"/showchapter/36537.html"},
    {u"铁血邪神", Site::First, u"/showchapter/227843.html"},
    {u"吞雷天尸", Site::First, u"/showchapter/215144.html"},
    {u"武临九霄", Site::First, u"/showchapter/122933.html"},
    {u"美男龙王，妃要破你相", Site::Second, u"/showchapter/296984.html"},
    {u"少侠求勾搭", Site::Second, u"/showchapter/134322.html"},
    {u"三夫四朝", Site::Second, u"/showchapter/92242.html"},
    {u"机灵宝宝\u2161爹地别抢我女人", Site::Second, u"/showchapter/104533.html"},
}};

} // namespace

// Titles and addresses are appended together, so the same index in both lists means the same book.
Catalogue BuiltInCatalogue(const ReaderSettings& settings) {
    Catalogue catalogue;
    for (const Entry& entry : Entries) {
        const QString host =
            settings.Text(entry.site == Site::First ? Setting::FirstSiteHost : Setting::SecondSiteHost);
        catalogue.titles.append(QString::fromUtf16(entry.title));
        catalogue.addresses.append(QStringLiteral("http://") + host + QString::fromUtf16(entry.path));
    }
    return catalogue;
}
