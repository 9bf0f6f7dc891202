#pragma once
// The standard edit actions (acting on the focused edit control) and window
// actions (acting on the document windows), each enabled only while it can act.

#include <QObject>
#include <QPointer>

class QAction;
class QMdiArea;
class QWidget;

namespace kuvo {

class StandardActions : public QObject {
    Q_OBJECT
public:
    StandardActions(QMdiArea *area, QObject *parent);

    QAction *EditCut1, *EditCopy1, *EditPaste1, *EditSelectAll1, *EditDelete1, *EditUndo1;
    QAction *WindowTileHorizontal1, *WindowTileVertical1, *WindowCascade1, *WindowMinimizeAll1,
        *WindowClose1;

    // Re-evaluates which actions can act now.
    void update();

private:
    void watchFocus(QWidget *now);
    void editCommand(const char *name);
    void tile(Qt::Orientation orientation);
    void minimizeAll();

    QMdiArea *area_;
    QPointer<QWidget> watched_;
    // Whether the clipboard holds text, as it last said: asking it is a round
    // trip to the display server, and the actions are updated at every
    // change of the text.
    bool clipboardHasText_ = false;
};

} // namespace kuvo
