#pragma once
// The font dialog: face, style, size, underline and strikeout from Qt's own
// font chooser, plus the colour drop-down of sixteen fixed colours that the
// program's font choice carries.

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QList>

class QComboBox;
class QFontDialog;
class QPushButton;

namespace kuvo {

struct NamedColour {
    QString name;
    QColor colour;
};
// The sixteen colours of the drop-down, in its order.
const QList<NamedColour> &FontDialogColours();

class TFontDialogBox : public QDialog {
    Q_OBJECT
public:
    explicit TFontDialogBox(QWidget *owner);

    // Starts the dialog on this font and colour. A colour outside the sixteen
    // is kept as an extra last entry, so confirming unchanged returns it.
    void SetCurrent(const QFont &font, const QColor &colour);
    QFont SelectedFont() const;
    QColor SelectedColour() const;

    QFontDialog *FontPane = nullptr;
    QComboBox *ColourBox = nullptr;
    QPushButton *OkButton = nullptr, *CancelButton = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void removeExtraColour();
    void showColourInSample();
};

} // namespace kuvo
