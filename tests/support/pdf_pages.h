#pragma once
// The page count of a PDF file as pdfinfo tells it, for tests that print; -1 when it cannot
// be read.

#include <QProcess>
#include <QRegularExpression>
#include <QString>

namespace orva::test {

inline int PdfPages(const QString& path) {
    QProcess p;
    p.start("pdfinfo", {path});
    if (!p.waitForFinished(20000)) return -1;
    auto m =
        QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace orva::test
