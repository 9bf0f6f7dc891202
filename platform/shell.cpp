/*
 * Passes a URL to the function set by setShellHandler, or to QDesktopServices while none is set;
 * verbs other than "open" are refused with false.
 */
#include "platform/shell.h"

#include <QDesktopServices>

namespace kuvo {
namespace {
// Created on first use, so it is ready whenever it is called.
std::function<bool(const QUrl &)> &handler()
{
    static std::function<bool(const QUrl &)> h;
    return h;
}
} // namespace

bool ShellExecuteA(QWidget *, const QString &verb, const QUrl &url, int)
{
    if (verb != QStringLiteral("open"))
        return false;
    if (handler())
        return handler()(url);
    return QDesktopServices::openUrl(url);
}

void setShellHandler(std::function<bool(const QUrl &)> h)
{
    handler() = std::move(h);
}

} // namespace kuvo
