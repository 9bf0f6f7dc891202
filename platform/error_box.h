#pragma once
// The application's error box, and the guard every event handler runs in, so
// that no exception ever crosses Qt's event loop.

#include <QApplication>
#include <QString>
#include <exception>
#include <utility>

namespace kuvo {

inline const QString kApplicationTitle = QStringLiteral("KUVO TEXT EDITOR");

// The message as the error box shows it: a full stop is added when the last
// character sorts after "." (。 to a Japanese message, unless it ends in one
// of its own stops already).
QString errorBoxText(const QString &message);

// Error box: titled with the application title, error icon, OK.
void ShowException(const QString &message);
void ShowException(const std::exception &e);

// Runs handler; an exception that escapes it is reported in the error box and
// the program goes on. Returns false when the handler failed.
template <typename F>
bool guarded(F &&handler)
{
    try {
        std::forward<F>(handler)();
        return true;
    } catch (const std::exception &e) {
        ShowException(e);
    } catch (...) {
        ShowException(QStringLiteral("不明なエラー"));
    }
    return false;
}

// Wraps a member function as a slot that runs inside the guard.
template <typename Obj>
auto guardedSlot(Obj *object, void (Obj::*handler)())
{
    return [object, handler] { guarded([&] { (object->*handler)(); }); };
}

// The last line of defence: an exception escaping an event is reported, not
// propagated into the event loop.
class KuvoApplication : public QApplication {
public:
    KuvoApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace kuvo
