/*
 * Puts Qt's font chooser into a dialog with a colour list and its own OK and Cancel buttons.
 * SetCurrent() loads a font and a colour, the user's changes live in the child widgets, and the
 * Selected functions read them back from there. A change of the colour list's index also recolours
 * the chooser's sample text.
 */
#include "platform/font_dialog.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace kuvo {

namespace {

QIcon swatch(const QColor &colour)
{
    QPixmap pixmap(24, 12);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    // A one-pixel pen draws one pixel beyond the rectangle's width and height, so 23 by 11 puts
    // the outline on the last column and row of the 24 by 12 pixmap.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

} // namespace

// Built on the first call and shared afterwards. Its size is also how removeExtraColour() tells
// the fixed entries from an added one.
const QList<NamedColour> &FontDialogColours()
{
    static const QList<NamedColour> colours = {
        {QStringLiteral("黒"), QColor(0, 0, 0)},          {QStringLiteral("栗色"), QColor(128, 0, 0)},
        {QStringLiteral("緑"), QColor(0, 128, 0)},        {QStringLiteral("オリーブ"), QColor(128, 128, 0)},
        {QStringLiteral("紺"), QColor(0, 0, 128)},        {QStringLiteral("紫"), QColor(128, 0, 128)},
        {QStringLiteral("青緑"), QColor(0, 128, 128)},    {QStringLiteral("灰色"), QColor(128, 128, 128)},
        {QStringLiteral("銀色"), QColor(192, 192, 192)},  {QStringLiteral("赤"), QColor(255, 0, 0)},
        {QStringLiteral("黄緑"), QColor(0, 255, 0)},      {QStringLiteral("黄"), QColor(255, 255, 0)},
        {QStringLiteral("青"), QColor(0, 0, 255)},        {QStringLiteral("赤紫"), QColor(255, 0, 255)},
        {QStringLiteral("水色"), QColor(0, 255, 255)},    {QStringLiteral("白"), QColor(255, 255, 255)},
    };
    return colours;
}

TFontDialogBox::TFontDialogBox(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("フォント"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Qt's chooser, embedded as a plain widget: its face, style, size and
    // effects, without buttons of its own.
    FontPane = new QFontDialog(this);
    // A native font dialog would be a window of the platform, which this layout could not hold.
    FontPane->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // A QDialog is a window even when it has a parent; this clears that, and the layout can place
    // it.
    FontPane->setWindowFlags(Qt::Widget);
    FontPane->setSizeGripEnabled(false);
    FontPane->installEventFilter(this);

    auto *label = new QLabel(QStringLiteral("色(&C):"), this);
    ColourBox = new QComboBox(this);
    ColourBox->setObjectName(QStringLiteral("ColourBox"));
    label->setBuddy(ColourBox);
    // The colour is stored as item data, which SetCurrent() compares and SelectedColour() returns;
    // the name is only for show.
    for (const NamedColour &c : FontDialogColours())
        ColourBox->addItem(swatch(c.colour), c.name, c.colour);

    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("キャンセル"), this);
    // Connected after the list is filled, since the first addItem() moves the index from -1 to 0
    // and would already call the slot.
    connect(ColourBox, &QComboBox::currentIndexChanged, this, &TFontDialogBox::showColourInSample);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(label);
    bottom->addWidget(ColourBox);
    bottom->addStretch(1);
    bottom->addWidget(OkButton);
    bottom->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FontPane, 1);
    layout->addLayout(bottom);
}

// Key presses that the chooser's inner widgets ignore travel up to FontPane and pass through here
// before its own handler sees them.
bool TFontDialogBox::eventFilter(QObject *watched, QEvent *event)
{
    // Being a dialog itself, the font part would take Escape to hide just
    // itself and swallow Enter: both answer the whole dialog instead.
    if (watched == FontPane && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Cancel)) {
            reject();
            return true;
        }
        // Enter on the number pad carries KeypadModifier, so that bit is masked out before testing
        // that no modifier is held.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            OkButton->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFontDialogBox::removeExtraColour()
{
    // Removing the current entry makes the combo box choose another, so SetCurrent() selects its
    // index only after this.
    while (ColourBox->count() > FontDialogColours().size())
        ColourBox->removeItem(ColourBox->count() - 1);
}

void TFontDialogBox::showColourInSample()
{
    // Qt's sample line names itself; without it the sample just stays black.
    if (auto *sample = FontPane->findChild<QLineEdit *>(QStringLiteral("qt_fontDialog_sampleEdit"))) {
        QPalette palette = sample->palette();
        palette.setColor(QPalette::Text, SelectedColour());
        sample->setPalette(palette);
    }
}

void TFontDialogBox::SetCurrent(const QFont &font, const QColor &colour)
{
    // A face the system lacks (the Windows names the program uses) would make
    // the chooser fall back to its first entry: start on the face it shows.
    QFont start = font;
    // QFontInfo names the face Qt really draws with, substitutions included.
    if (!QFontDatabase::families().contains(font.family()))
        start.setFamily(QFontInfo(font).family());
    FontPane->setCurrentFont(start);
    removeExtraColour();
    // An invalid colour counts as black. The search compares by rgb(), which leaves out alpha:
    // QColor(0, 0, 128) finds index 4.
    const QColor wanted = colour.isValid() ? colour.toRgb() : QColor(Qt::black);
    int index = -1;
    for (int i = 0; i < ColourBox->count() && index < 0; ++i)
        if (ColourBox->itemData(i).value<QColor>().rgb() == wanted.rgb())
            index = i;
    // A colour such as (10, 20, 30) is not in the list, so it is appended at index 16 and
    // selected.
    if (index < 0) {
        ColourBox->addItem(swatch(wanted), QStringLiteral("カスタム"), wanted);
        index = ColourBox->count() - 1;
    }
    ColourBox->setCurrentIndex(index);
    // setCurrentIndex() emits nothing when the index stays the same, so the sample is coloured
    // here as well.
    showColourInSample();
}

QFont TFontDialogBox::SelectedFont() const
{
    return FontPane->currentFont();
}

QColor TFontDialogBox::SelectedColour() const
{
    return ColourBox->currentData().value<QColor>();
}

} // namespace kuvo
