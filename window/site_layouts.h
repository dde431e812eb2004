#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

// The folder a reader's layout files go in: "layouts" beside reader.ini.
QString SiteLayoutsFolder();

// One message for all the faults of a start-up, so that a reader with several broken files is asked
// to close one box, not one per fault; nothing is shown when there are none.
void ReportLayoutFaults(const std::vector<std::u16string>& faults,
                        const std::function<void(QWidget*, const QString&)>& show, QWidget* parent);
