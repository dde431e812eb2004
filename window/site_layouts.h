#pragma once

#include "parsing/page_layout.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

// Every layout the reader knows: the built-ins first, then the reader's own files in file-name order.
struct SiteLayouts {
    std::vector<Module1::PageLayout> layouts;
    QStringList faults; // one line per fault, naming file and line; the files they stand in are left out
};

// The built-in layouts alone.
std::vector<Module1::PageLayout> BuiltInSiteLayouts();

// The built-ins and every *.json of the folder that reads without a fault. A missing folder is no fault.
SiteLayouts ReadSiteLayouts(const QString& folder);

// The folder a reader's layout files go in: "layouts" beside reader.ini.
QString SiteLayoutsFolder();

// One message for all the faults of a start-up, so that a reader with several broken files is asked
// to close one box, not one per fault; nothing is shown when there are none.
void ReportLayoutFaults(const QStringList& faults, const std::function<void(QWidget*, const QString&)>& show,
                        QWidget* parent);
