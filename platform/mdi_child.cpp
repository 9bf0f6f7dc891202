/*
 * Carries out a window's close in steps of its own: closeEvent refuses Qt's close first, then asks
 * CloseQuery, lets FormClose pick an action and performs it.
 */
#include "platform/mdi_child.h"

#include "platform/error_box.h"
#include "platform/paths.h"

#include <QCloseEvent>

namespace kuvo {

TMDIChild::TMDIChild(QWidget *parent) : QMdiSubWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void TMDIChild::setCaption(const QString &caption)
{
    caption_ = caption;
    setWindowTitle(ShownName(caption));
}

void TMDIChild::closeEvent(QCloseEvent *event)
{
    event->ignore();
    if (closing_)
        return;
    bool allowed = false;
    // allowed starts false, so a CloseQuery that does not finish leaves the window open.
    guarded([&] { allowed = CloseQuery(); });
    if (!allowed)
        return;
    TCloseAction action = TCloseAction::caFree;
    if (!guarded([&] { FormClose(action); }))
        return;
    switch (action) {
    case TCloseAction::caNone: return;
    case TCloseAction::caHide: hide(); return;
    case TCloseAction::caMinimize: showMinimized(); return;
    case TCloseAction::caFree:
        // Set before hiding, so a further close request before the deletion stops at the check
        // above.
        closing_ = true;
        hide();
        deleteLater();
        return;
    }
}

} // namespace kuvo
