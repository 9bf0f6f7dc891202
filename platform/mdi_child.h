#pragma once
// A document window inside the main window's document area. Closing it asks
// CloseQuery first; a window that closes frees itself once control returns to
// the event loop, so it is still counted while its close is being handled.

#include <QMdiSubWindow>

namespace kuvo {

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

class TMDIChild : public QMdiSubWindow {
public:
    explicit TMDIChild(QWidget *parent = nullptr);
    // Whether the window may close; may ask the user.
    virtual bool CloseQuery() { return true; }
    // The document's name, exact (a file name may hold a line break); the
    // title shows it on one line.
    QString Caption() const { return caption_; }
    void setCaption(const QString &caption);
    bool isClosing() const { return closing_; }

protected:
    // Runs when the close was allowed; the action decides what happens next.
    virtual void FormClose(TCloseAction &action) { action = TCloseAction::caFree; }
    void closeEvent(QCloseEvent *event) override;

private:
    bool closing_ = false;
    QString caption_;
};

} // namespace kuvo
