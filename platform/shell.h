#pragma once
// Opening an address with the desktop's handler.

#include <QUrl>
#include <functional>

class QWidget;

namespace kuvo {

constexpr int SW_SHOWMAXIMIZED = 3;

// Opens url with the desktop's handler; the result is whether a handler took it.
bool ShellExecuteA(QWidget *owner, const QString &verb, const QUrl &url, int showCommand);

// Tests replace the desktop's handler; an empty function restores it.
void setShellHandler(std::function<bool(const QUrl &)> handler);

} // namespace kuvo
