/*
 * Reports failures on stderr and in an error box. notify() delivers each event inside guarded(),
 * which passes what escapes to the exception overload of ShowException(); that one picks the text
 * and hands it to the string overload.
 */
#include "platform/error_box.h"

#include "platform/errors.h"
#include "platform/questions.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>

namespace kuvo {

QString errorBoxText(const QString &message)
{
    // The empty test must come first, as back() needs a character. A closing ')' (0x29) sorts
    // below '.' (0x2E) and leaves the message as it is.
    if (message.isEmpty() || message.back() <= QChar(u'.'))
        return message;
    const QChar last = message.back();
    if (last == u'。' || last == u'！' || last == u'？')
        return message;
    // A Japanese message ends as a Japanese sentence does.
    const bool japanese = std::any_of(message.begin(), message.end(), [](QChar c) { return c.unicode() >= 0x3000; });
    return message + (japanese ? u'。' : u'.');
}

void ShowException(const QString &message)
{
    // Also where a session's log keeps it, for whoever looks into a failure later.
    std::fprintf(stderr, "kuvo: %s\n", errorBoxText(message).toLocal8Bit().constData());
    MessageBoxA(QApplication::activeWindow(), errorBoxText(message), kApplicationTitle,
                MB_OK | MB_ICONERROR);
}

void ShowException(const std::exception &e)
{
    // what() of a KuvoError is UTF-8, which fromLocal8Bit() could misread in another locale, so
    // its QString is used directly.
    if (const auto *ours = dynamic_cast<const KuvoError *>(&e))
        ShowException(ours->message());
    else
        ShowException(QString::fromLocal8Bit(e.what()));
}

KuvoApplication::KuvoApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool KuvoApplication::notify(QObject *receiver, QEvent *event)
{
    // Stays false when the handler throws.
    bool result = false;
    guarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace kuvo
