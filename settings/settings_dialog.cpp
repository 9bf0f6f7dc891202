/*
 * Builds the three-page settings dialog, fills it from SET.INI and writes values back when a
 * button asks for it. The constructor creates every widget before FormCreate() runs, because the
 * filling goes straight into those widgets. Each apply button writes its own group, while OK on
 * any page writes the dictionary path and the editor font only. New documents take their font from
 * the live contents of Edit2 and ComboBox2, not from the file, so these fields count as program
 * state even while the dialog is closed. Handlers are connected through guardedSlot, and a failed
 * write leaves them by an exception.
 */
#include "settings/settings_dialog.h"

#include "platform/error_box.h"
#include "platform/errors.h"
#include "platform/questions.h"
#include "platform/str_to_int.h"
#include "settings/settings.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace kuvo {

// The constructor does not set this pointer; the code that creates the dialog has to.
TForm5 *Form5 = nullptr;

namespace {

const QString kBootFont = QStringLiteral("BOOT FONT SETTING");
const QString kJishoFile = QStringLiteral("JISHO FILE");
const QString kWall = QStringLiteral("Wall");
const QString kExplorerSet = QStringLiteral("FileExplorer SET");
const QString kJishoSet = QStringLiteral("JISHO SET");
const QString kUrl = QStringLiteral("URL");
// Must equal the default fallback of ReadSettingText, because FormCreate() recognises a missing
// key by comparing with it. A stored text of 100 therefore counts as missing too.
const QString kNotSet = QStringLiteral("100");

const QString kDictionaryFilter = QStringLiteral("辞書ファイル(*.txt)|*.txt");
const QString kBitmapFilter = QStringLiteral("ビットマップファイル(*.bmp)|*.bmp");
const QString kOpenTitle = QStringLiteral("開く");

// SIZE in SET.INI holds a position in the list that starts here, not a point size: position 4 is 9
// + 4 = 13 points. Changing this value would shift the meaning of every stored SIZE and of
// kDefaultSizeIndex.
constexpr int kFirstSize = 9;
constexpr int kLastSize = 100;

// Fixed positions inside a page; a page is about 490 by 175 pixels.
constexpr int kButtonHeight = 23;
constexpr int kEditHeight = 21;

// Returns the widget with its own type, so creating, naming and assigning fit in one expression.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The parent given to the constructor owns the field, and x and y count from that parent's corner;
// label(), button() and group() follow the same pattern.
QLineEdit *edit(QWidget *parent, const char *name, int x, int y, int w)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setGeometry(x, y, w, kEditHeight);
    return e;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, int x, int y, int w)
{
    auto *l = named(new QLabel(text, parent), name);
    l->setGeometry(x, y, w, kEditHeight);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, int x, int y, int w)
{
    auto *b = named(new QPushButton(caption, parent), name);
    b->setGeometry(x, y, w, kButtonHeight);
    return b;
}

QGroupBox *group(QWidget *parent, const char *name, const QString &title, QRect bounds)
{
    auto *g = named(new QGroupBox(title, parent), name);
    g->setGeometry(bounds);
    return g;
}

} // namespace

// Pages first, values second: FormCreate() uses Edit1 to Edit7 and ComboBox2, which are null until
// the build functions have run.
TForm5::TForm5(QWidget *parent) : TDialogForm(parent, QStringLiteral("KTEの設定"), {494, 206})
{
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    PageControl1->setGeometry(0, 0, 494, 206);
    buildBasicPage();
    buildWallpaperPage();
    buildColourPage();
    // The first showing opens on the first page, where the settings most
    // asked for are; later showings keep the page that was selected when
    // the dialog last closed.
    PageControl1->setCurrentWidget(TabSheet1);

    // A refused conversion stops the filling here; the dialog still works.
    guarded([this] { FormCreate(); });
}

void TForm5::buildBasicPage()
{
    // Created without a parent because addTab() takes the page over; from then on the tab widget
    // owns it and all it holds.
    TabSheet1 = named(new QWidget, "TabSheet1");
    PageControl1->addTab(TabSheet1, QStringLiteral("基本設定"));

    // The doubled ampersand shows as a single one; alone it would mark an access key.
    GroupBox1 = group(TabSheet1, "GroupBox1", QStringLiteral("起動時に読み込む辞書ファイル&&終了時の保存先"),
                      {8, 4, 472, 52});
    Edit1 = edit(GroupBox1, "Edit1", 10, 22, 318);
    Button5 = button(GroupBox1, "Button5", QStringLiteral("参照"), 334, 21, 62);
    Button1 = button(GroupBox1, "Button1", QStringLiteral("適用"), 402, 21, 62);

    GroupBox2 = group(TabSheet1, "GroupBox2", QStringLiteral("エディタの基本Font設定"), {8, 60, 472, 52});
    Label1 = label(GroupBox2, "Label1", QStringLiteral("FontColor"), 10, 22, 60);
    Edit2 = edit(GroupBox2, "Edit2", 72, 22, 110);
    Button10 = button(GroupBox2, "Button10", QStringLiteral("色参照"), 188, 21, 62);
    Label2 = label(GroupBox2, "Label2", QStringLiteral("Size"), 272, 22, 30);
    ComboBox2 = named(new QComboBox(GroupBox2), "ComboBox2");
    ComboBox2->setEditable(false);
    // Fills positions 0 to 91 with the sizes 9 to 100, so a position is always the size less 9.
    for (int size = kFirstSize; size <= kLastSize; ++size)
        ComboBox2->addItem(QString::number(size));
    ComboBox2->setCurrentIndex(-1); // a new list has no selection until FormCreate gives one
    ComboBox2->setMaxVisibleItems(12);
    ComboBox2->setGeometry(304, 22, 64, kEditHeight);
    Button2 = button(GroupBox2, "Button2", QStringLiteral("適用"), 402, 21, 62);

    auto *line = named(new QFrame(TabSheet1), "Bevel1");
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setGeometry(8, 118, 472, 4);
    addOkCancel(TabSheet1, Button3, "Button3", &TForm5::Button3Click, Button4, "Button4", &TForm5::Button4Click);

    // Connected before FormCreate() runs, so filling Edit1 with a path already calls
    // Edit1Change().
    connect(Edit1, &QLineEdit::textChanged, this, guardedSlot(this, &TForm5::Edit1Change));
    connect(Button5, &QPushButton::clicked, this, guardedSlot(this, &TForm5::Button5Click));
    connect(Button1, &QPushButton::clicked, this, guardedSlot(this, &TForm5::Button1Click));
    connect(Button10, &QPushButton::clicked, this, guardedSlot(this, &TForm5::Button10Click));
    connect(Button2, &QPushButton::clicked, this, guardedSlot(this, &TForm5::Button2Click));
}

// The path typed or chosen here reaches SET.INI through Button6 alone; this page's OK goes through
// okClicked(), which does not write Edit3.
void TForm5::buildWallpaperPage()
{
    TabSheet2 = named(new QWidget, "TabSheet2");
    PageControl1->addTab(TabSheet2, QStringLiteral("壁紙設定"));

    GroupBox3 = group(TabSheet2, "GroupBox3",
                      QStringLiteral("壁紙のあるファイルパスを指定してください。※ビットマップ(*.bmp)のみ可能です"),
                      {8, 4, 472, 60});
    Edit3 = edit(GroupBox3, "Edit3", 10, 26, 300);
    Button9 = button(GroupBox3, "Button9", QStringLiteral("参照"), 316, 25, 62);
    Button6 = button(GroupBox3, "Button6", QStringLiteral("壁紙に設定"), 384, 25, 80);

    addOkCancel(TabSheet2, Button7, "Button7", &TForm5::Button7Click, Button8, "Button8", &TForm5::Button8Click);

    connect(Button9, &QPushButton::clicked, this, guardedSlot(this, &TForm5::Button9Click));
    connect(Button6, &QPushButton::clicked, this, guardedSlot(this, &TForm5::Button6Click));
}

void TForm5::buildColourPage()
{
    TabSheet3 = named(new QWidget, "TabSheet3");
    PageControl1->addTab(TabSheet3, QStringLiteral("色カスタム"));

    // The widget members are references to the dialog's own pointers, so assigning through a Side
    // in the loop sets GroupBox4, Label3 and the others. The array can be const all the same,
    // since only what the references refer to changes.
    struct Side {
        QGroupBox *&box;
        const char *boxName;
        QString title;
        int x;
        QLabel *&textLabel;
        const char *textLabelName;
        QLineEdit *&textEdit;
        const char *textEditName;
        QPushButton *&textButton;
        const char *textButtonName;
        QLabel *&backLabel;
        const char *backLabelName;
        QLineEdit *&backEdit;
        const char *backEditName;
        QPushButton *&backButton;
        const char *backButtonName;
        QPushButton *&apply;
        const char *applyName;
    };
    // The button numbers do not run alike in the two rows: text and background are 13 and 12 on
    // the left, 14 and 15 on the right. The boxes are 232 wide, so the left one ends at 8 + 232 =
    // 240 and leaves 8 pixels before the right one at 248.
    const Side sides[] = {
        {GroupBox4, "GroupBox4", QStringLiteral("FileExplorerの文字&&背景色"), 8, Label3, "Label3", Edit4, "Edit4",
         Button13, "Button13", Label4, "Label4", Edit5, "Edit5", Button12, "Button12", Button11, "Button11"},
        {GroupBox5, "GroupBox5", QStringLiteral("辞書の文字&&背景色"), 248, Label5, "Label5", Edit6, "Edit6",
         Button14, "Button14", Label6, "Label6", Edit7, "Edit7", Button15, "Button15", Button16, "Button16"},
    };
    for (const Side &s : sides) {
        s.box = group(TabSheet3, s.boxName, s.title, {s.x, 4, 232, 108});
        s.textLabel = label(s.box, s.textLabelName, QStringLiteral("文字色"), 10, 22, 40);
        s.textEdit = edit(s.box, s.textEditName, 52, 22, 88);
        s.textButton = button(s.box, s.textButtonName, QStringLiteral("文字色参照"), 146, 21, 78);
        s.backLabel = label(s.box, s.backLabelName, QStringLiteral("背景色"), 10, 50, 40);
        s.backEdit = edit(s.box, s.backEditName, 52, 50, 88);
        s.backButton = button(s.box, s.backButtonName, QStringLiteral("背景色参照"), 146, 49, 78);
        s.apply = button(s.box, s.applyName, QStringLiteral("適用"), 146, 78, 78);
    }

    // Reached only after the loop has set the buttons; the connections below need them too, as
    // connect() on a null sender makes no connection.
    addOkCancel(TabSheet3, Button17, "Button17", &TForm5::Button17Click, Button18, "Button18",
                &TForm5::Button18Click);

    connect(Button13, &QPushButton::clicked, this, guardedSlot(this, &TForm5::Button13Click));
    connect(Button12, &QPushButton::clicked, this, guardedSlot(this, &TForm5::Button12Click));
    connect(Button11, &QPushButton::clicked, this, guardedSlot(this, &TForm5::Button11Click));
    connect(Button14, &QPushButton::clicked, this, guardedSlot(this, &TForm5::Button14Click));
    connect(Button15, &QPushButton::clicked, this, guardedSlot(this, &TForm5::Button15Click));
    connect(Button16, &QPushButton::clicked, this, guardedSlot(this, &TForm5::Button16Click));
}

// Each page has buttons of its own, so the caller passes the two pointers to set, by reference,
// together with the member functions to call.
void TForm5::addOkCancel(QWidget *page, QPushButton *&ok, const char *okName, void (TForm5::*okClick)(),
                         QPushButton *&cancel, const char *cancelName, void (TForm5::*cancelClick)())
{
    ok = named(new QPushButton(QStringLiteral("OK"), page), okName);
    // The pair ends at 405 + 75 = 480, in line with the right edge of the group boxes on every
    // page (8 + 472, or 248 + 232).
    ok->setGeometry(324, 126, 75, 25);
    cancel = named(new QPushButton(QStringLiteral("キャンセル"), page), cancelName);
    cancel->setGeometry(405, 126, 75, 25);
    connect(ok, &QPushButton::clicked, this, guardedSlot(this, okClick));
    connect(cancel, &QPushButton::clicked, this, guardedSlot(this, cancelClick));
}

// Reads every field first and replaces missing values afterwards. An exception from SIZE leaves at
// once, with only Edit2 filled.
void TForm5::FormCreate()
{
    Edit2->setText(ReadSettingText(kBootFont, QStringLiteral("COLOR")));

    // A list position as text. A missing key gives 100, which is a number and so passes the
    // conversion, but lies beyond the last position, 91.
    const QString sizeText = ReadSettingText(kBootFont, QStringLiteral("SIZE"));
    int position = 0;
    if (!TryStrToInt(sizeText, position))
        throw EConvertError(sizeText);
    // Outside the list (the 100 of a missing key among them) leaves no selection.
    ComboBox2->setCurrentIndex(position >= 0 && position < ComboBox2->count() ? position : -1);

    Edit1->setText(ReadSettingText(kJishoFile, kUrl));
    // A missing wallpaper path has no default to take, so the field is left empty and does not
    // show the marker text.
    const QString wall = ReadSettingText(kWall, kUrl);
    Edit3->setText(wall == kNotSet ? QString() : wall);
    Edit4->setText(ReadSettingText(kExplorerSet, QStringLiteral("FontL")));
    Edit5->setText(ReadSettingText(kExplorerSet, QStringLiteral("Color")));
    Edit6->setText(ReadSettingText(kJishoSet, QStringLiteral("FontL")));
    Edit7->setText(ReadSettingText(kJishoSet, QStringLiteral("Color")));

    // Only what is missing takes its default: a word-list path that was
    // read stays, whatever else is missing (OK would otherwise move the
    // list).
    if (Edit1->text() == kNotSet)
        Edit1->setText(DefaultDictionaryPath());
    // The colour decides for both font settings: without COLOR the list goes to position 4, 13
    // points, whatever SIZE held.
    if (Edit2->text() == kNotSet) {
        Edit2->setText(kDefaultFontColor);
        ComboBox2->setCurrentIndex(kDefaultSizeIndex);
    }
}

// Works from the text shown, not the position, so the offset of the list does not matter here:
// position 4 shows "13" and gives 13.
int TForm5::NewDocumentFontSize() const
{
    const QString text = ComboBox2->currentText();
    if (text.isEmpty())
        return kUnselectedFontSize;
    int size = 0;
    if (!TryStrToInt(text, size))
        throw EConvertError(text);
    return size;
}

// Converts on every call, so a colour text edited in the field counts for the next document
// without being applied first.
TColor TForm5::NewDocumentFontColor() const
{
    return StringToColor(Edit2->text());
}

// The text is compared first, so the default name is settled without a conversion. Any other text
// is converted and can throw, as in NewDocumentFontColor().
bool TForm5::NewDocumentFontColorFollowsPalette() const
{
    return Edit2->text() == kDefaultFontColor || NewDocumentFontColor() == clWindowText;
}

// Button1 is enabled while Edit1 may differ from what was last written; Button1Click() disables it
// again.
void TForm5::Edit1Change()
{
    Button1->setEnabled(true);
}

// The button is disabled after the write, so a write that throws leaves it enabled for another
// try.
void TForm5::Button1Click()
{
    WriteSetting(kJishoFile, kUrl, Edit1->text());
    Button1->setEnabled(false);
}

// Writes the list's position. With no selection that is -1, which FormCreate() reads back as no
// selection because it lies outside the list.
void TForm5::Button2Click()
{
    WriteSetting(kBootFont, QStringLiteral("COLOR"), Edit2->text());
    WriteSetting(kBootFont, QStringLiteral("SIZE"), QString::number(ComboBox2->currentIndex()));
}

// Shared by the OK buttons of all three pages. The two writes are separate, so when the second one
// throws, the dictionary path is already in the file.
void TForm5::okClicked()
{
    // A refused write throws out of here, so the dialog stays open.
    Button1Click();
    Button2Click();
    accept();
}

void TForm5::Button3Click() { okClicked(); }
void TForm5::Button7Click() { okClicked(); }
void TForm5::Button17Click() { okClicked(); }

// Cancelling writes nothing itself, and what an apply button wrote before stays in SET.INI.
void TForm5::Button4Click() { reject(); }
void TForm5::Button8Click() { reject(); }
void TForm5::Button18Click() { reject(); }

// lastFile goes both ways: the dialog is given the file confirmed last time, and the answer comes
// back in it. The field changes only on confirmation, and for Edit1 that change enables Button1
// through textChanged.
void TForm5::browseInto(QLineEdit *field, const QString &filter, QString &lastFile)
{
    int filterIndex = 1;
    if (ExecuteFileDialog(FileDialogKind::Open, this, {filter}, filterIndex, lastFile, kOpenTitle))
        field->setText(lastFile);
}

// Each browse button has its own remembered file, so choosing a wallpaper does not change where
// the dictionary dialog starts.
void TForm5::Button5Click() { browseInto(Edit1, kDictionaryFilter, jishoFileName_); }
void TForm5::Button9Click() { browseInto(Edit3, kBitmapFilter, wallFileName_); }

// The notice comes after the write, so a write that throws is not followed by a message about
// restarting.
void TForm5::Button6Click()
{
    WriteSetting(kWall, kUrl, Edit3->text());
    MessageBoxA(this, QStringLiteral("壁紙の設定を反映させる為には一度ソフトを再起動してください。"),
                QStringLiteral("壁紙設定の反映"), MB_OK | MB_ICONQUESTION);
}

// On cancel both the field and lastColour stay as they were. The result lets Button10Click() tell
// a fresh choice from text that was in the field already.
bool TForm5::chooseColourInto(QLineEdit *field, QColor &lastColour)
{
    const ColorDialogAnswer answer = questions().colorDialog(ColorDialogRequest{this, lastColour});
    if (!answer.accepted)
        return false;
    lastColour = answer.color;
    field->setText(ColorToString(QColorToColor(answer.color)));
    return true;
}

// The replacement text stands for the same black but differs from kDefaultFontColor, which is what
// NewDocumentFontColorFollowsPalette() compares with. Without it a chosen black would be taken for
// the unset default.
void TForm5::Button10Click()
{
    // Black chosen here is the user's: written as a number, since the
    // default's name means the palette's text colour.
    if (chooseColourInto(Edit2, clDialogColour_) && Edit2->text() == kDefaultFontColor)
        Edit2->setText(QStringLiteral("$00000000"));
}
// This button and the next three share one remembered colour, so a colour chosen for one field is
// where the dialog opens for the next.
void TForm5::Button13Click() { chooseColourInto(Edit4, fiExpDialogColour_); }
void TForm5::Button12Click() { chooseColourInto(Edit5, fiExpDialogColour_); }
void TForm5::Button14Click() { chooseColourInto(Edit6, fiExpDialogColour_); }
void TForm5::Button15Click() { chooseColourInto(Edit7, fiExpDialogColour_); }

void TForm5::showColourNotice()
{
    MessageBoxA(this, QStringLiteral("色の設定を反映させる為には一度ソフトを再起動してください。"),
                QStringLiteral("色設定の反映"), MB_OK | MB_ICONQUESTION);
}

// Writes the text and background colours together, then shows the notice once; an exception from
// either write skips it.
void TForm5::Button11Click()
{
    WriteSetting(kExplorerSet, QStringLiteral("FontL"), Edit4->text());
    WriteSetting(kExplorerSet, QStringLiteral("Color"), Edit5->text());
    showColourNotice();
}

void TForm5::Button16Click()
{
    WriteSetting(kJishoSet, QStringLiteral("FontL"), Edit6->text());
    WriteSetting(kJishoSet, QStringLiteral("Color"), Edit7->text());
    showColourNotice();
}

} // namespace kuvo
