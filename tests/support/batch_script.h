#pragma once
// For the window tests that check the desktop against orva-batch (ORVA_BATCH_BIN): one
// orva-batch command line run, and a script exported by File > Export Commands run with its
// file variables set to other files.

#include <QFile>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace orva::testing {

struct BatchRun {
    int exitCode = -1;
    QString out, err;
};

inline BatchRun RunBatchCommand(const QStringList& args) {
    QProcess p;
    p.start(ORVA_BATCH_BIN, args);
    BatchRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        r.err = "orva-batch did not finish";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Writes `text` to `script` with each variable's line ("NAME=…") set to the file given, and
// runs it with sh and the built orva-batch; an empty text when it succeeded, else its errors
// and the script as run.
inline QString RunExportedScript(const QString& text, const QString& script,
                                 const QList<QPair<QString, QString>>& variables) {
    QString edited = text;
    for (const auto& [name, value] : variables)
        edited.replace(QRegularExpression("^" + name + "=.*$", QRegularExpression::MultilineOption),
                       name + "='" + value + "'");
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return "cannot write " + script;
    f.write(edited.toUtf8());
    f.close();
    QProcess sh;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVA_BATCH", ORVA_BATCH_BIN);
    sh.setProcessEnvironment(env);
    sh.start("sh", {script});
    if (!sh.waitForFinished(120000)) return "the script did not finish";
    return sh.exitCode() == 0 ? QString()
                              : QString::fromUtf8(sh.readAllStandardError()) + "\n" + edited;
}

}  // namespace orva::testing
