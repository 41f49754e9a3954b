// The files the report page is made of, built into the tool from analyser/report/ (the
// charting library from its npm package, the page's own script and style).
#ifndef SNPXHOST_REPORTASSETS_H
#define SNPXHOST_REPORTASSETS_H

#include <QtCore/QByteArray>

enum class ReportAsset { ChartScript, ChartStyle, ChartLicence, PageScript, PageStyle };

QByteArray reportAsset(ReportAsset asset);

#endif
