#pragma once
// What the program was started with: options and the files to open.

#include <QStringList>

namespace kuvo {

struct CommandLine {
    bool help = false;
    bool version = false;
    // A window of its own even while another instance runs.
    bool newInstance = false;
    // The files to open, absolute, in the order given.
    QStringList files;
    // Why the arguments could not be used; empty when they could.
    QString error;
};

// Reads the arguments after the program's name; relative file names are
// taken from folder.
CommandLine ParseCommandLine(const QStringList &arguments, const QString &folder);

// What --help and --version print.
QString UsageText();
QString VersionText();

} // namespace kuvo
