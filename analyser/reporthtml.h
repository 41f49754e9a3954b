// The report as one self-contained HTML page: the model's data as JSON, the charting
// library, its licence and the page's own script and style, all inside, nothing fetched.
#ifndef SNPXHOST_REPORTHTML_H
#define SNPXHOST_REPORTHTML_H

#include "reportmodel.h"

#include <QtCore/QByteArray>

// The model as the page reads it (see reportData in analyser/report/page.js).
QByteArray reportJson(const ReportModel &model);
QByteArray reportHtml(const ReportModel &model);

#endif
