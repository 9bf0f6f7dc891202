/*
 * Stands in for window and drop handles with numbers looked up in two tables. Handle() keeps a
 * widget's number both as a property on it and in the windows table, through which FindWidget()
 * and SendMessage() get back to the widget.
 */
#include "platform/handles.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace kuvo {
namespace {

constexpr const char *kHandleProperty = "kuvoHandle";

QHash<HWND, QPointer<QWidget>> &windows()
{
    static QHash<HWND, QPointer<QWidget>> table;
    return table;
}

QHash<HDROP, QStringList> &drops()
{
    static QHash<HDROP, QStringList> table;
    return table;
}

HWND nextHandle = 0x1000;

} // namespace

HWND Handle(QWidget *widget)
{
    if (!widget)
        return 0;
    const QVariant known = widget->property(kHandleProperty);
    if (known.isValid())
        return known.value<HWND>();
    // The counter only goes up, so numbers are not reused; the first is 0x1004, and 0 is left to
    // mean no widget.
    const HWND handle = nextHandle += 4;
    widget->setProperty(kHandleProperty, QVariant::fromValue(handle));
    windows().insert(handle, widget);
    // The QPointer turns null by itself; this removes the dead entry from the table.
    QObject::connect(widget, &QObject::destroyed, [handle] { windows().remove(handle); });
    return handle;
}

QWidget *FindWidget(HWND handle)
{
    return windows().value(handle).data();
}

LRESULT SendMessage(HWND handle, UINT msg, WPARAM, LPARAM)
{
    QWidget *target = FindWidget(handle);
    if (!target)
        return 0;
    if (msg == BM_CLICK) {
        if (auto *button = qobject_cast<QAbstractButton *>(target))
            button->click();
    }
    return 0;
}

HDROP MakeDrop(const QStringList &paths)
{
    static HDROP next = 0x2000;
    next += 4;
    drops().insert(next, paths);
    return next;
}

UINT DragQueryFileCount(HDROP drop)
{
    return UINT(drops().value(drop).size());
}

QString DragQueryFile(HDROP drop, UINT index)
{
    // An unknown or finished drop gives an empty list, and an index past the end an empty string.
    return drops().value(drop).value(qsizetype(index));
}

void DragFinish(HDROP drop)
{
    drops().remove(drop);
}

int LiveDropCount()
{
    return int(drops().size());
}

} // namespace kuvo
