/*
 * Turns the program's arguments into a CommandLine and supplies the texts for help and version.
 * Parsing only records what it finds and prints nothing; acting on the result is left to the
 * caller.
 */
#include "app/command_line.h"

#include <QDir>

namespace kuvo {

CommandLine ParseCommandLine(const QStringList &arguments, const QString &folder)
{
    CommandLine line;
    bool optionsEnd = false;
    for (const QString &argument : arguments) {
        // A lone "-" is too short to be an option and is taken as a file name. After "--" the same
        // goes for names such as "-a.txt".
        if (!optionsEnd && argument.startsWith(u'-') && argument.size() > 1) {
            if (argument == QLatin1String("--"))
                optionsEnd = true;
            else if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
                line.help = true;
            else if (argument == QLatin1String("--version") || argument == QLatin1String("-v"))
                line.version = true;
            else if (argument == QLatin1String("--new-instance"))
                line.newInstance = true;
            else if (line.error.isEmpty())
                line.error = QStringLiteral("unknown option %1").arg(argument);
            // Parsing goes on after an unknown option, but only the first one is kept in error.
            continue;
        }
        // With folder /home/u/docs, "../a.txt" becomes /home/u/a.txt; an absolute name ignores
        // folder.
        line.files << QDir::cleanPath(QDir(folder).absoluteFilePath(argument));
    }
    return line;
}

QString UsageText()
{
    return QStringLiteral(
        "Usage: kuvo [OPTION]... [FILE]...\n"
        "KUVO TEXT EDITOR: edit Japanese text files in Shift-JIS.\n"
        "\n"
        "Opens each FILE in a document window of its own. While the editor already\n"
        "runs for this user on this display, the files open in that window instead.\n"
        "\n"
        "  --new-instance  start a separate editor even if one is running\n"
        "  -h, --help      show this help and exit\n"
        "  -v, --version   show the version and exit\n"
        "\n"
        "Settings are kept in SET.INI beside the program when its folder is writable\n"
        "or already holds one, otherwise in $XDG_CONFIG_HOME/kuvo (~/.config/kuvo).\n");
}

QString VersionText()
{
    return QStringLiteral("KUVO TEXT EDITOR " KUVO_VERSION "\n");
}

} // namespace kuvo
