#pragma once
// The settings dialog: dictionary file, default font of new documents,
// wallpaper and the colours of the two side panes. Its fields are filled from
// SET.INI once, when it is created; after that they are the running program's
// copy of these settings, and new documents take their font from them.

#include "platform/colors.h"
#include "platform/dialog_form.h"

#include <QColor>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace kuvo {

class TForm5 : public TDialogForm {
public:
    explicit TForm5(QWidget *parent);

    // The font size in points of a document created now: the size list's
    // text, or kUnselectedFontSize while the list has no selection.
    int NewDocumentFontSize() const;
    // The font colour of a document created now, from Edit2's colour text.
    // Throws EConvertError when the text is not a colour.
    TColor NewDocumentFontColor() const;
    // Whether that colour is the palette's text colour, which the document
    // follows as the palette changes, rather than a colour of its own: the
    // default text (kDefaultFontColor), which the user has not chosen, or
    // the window-text system colour.
    bool NewDocumentFontColorFollowsPalette() const;

    static constexpr int kUnselectedFontSize = 13;
    // The size list's position of kUnselectedFontSize, chosen when no
    // dictionary or font colour is configured.
    static constexpr int kDefaultSizeIndex = 4;
    static inline const QString kDefaultFontColor = QStringLiteral("clBlack");

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr, *GroupBox4 = nullptr,
              *GroupBox5 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr,
              *Edit6 = nullptr, *Edit7 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label6 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr,
                *Button5 = nullptr, *Button6 = nullptr, *Button7 = nullptr, *Button8 = nullptr,
                *Button9 = nullptr, *Button10 = nullptr, *Button11 = nullptr, *Button12 = nullptr,
                *Button13 = nullptr, *Button14 = nullptr, *Button15 = nullptr, *Button16 = nullptr,
                *Button17 = nullptr, *Button18 = nullptr;

    // Fills the fields from SET.INI; writes nothing.
    void FormCreate();
    void Edit1Change();
    void Button1Click();  // writes the dictionary path
    void Button2Click();  // writes the font colour and size
    void Button3Click();  // OK
    void Button4Click();  // cancel
    void Button5Click();  // browse for the dictionary
    void Button6Click();  // writes the wallpaper path
    void Button7Click();  // OK
    void Button8Click();  // cancel
    void Button9Click();  // browse for the wallpaper
    void Button10Click(); // font colour
    void Button11Click(); // writes the file-explorer colours
    void Button12Click(); // file-explorer background colour
    void Button13Click(); // file-explorer text colour
    void Button14Click(); // dictionary text colour
    void Button15Click(); // dictionary background colour
    void Button16Click(); // writes the dictionary-list colours
    void Button17Click(); // OK
    void Button18Click(); // cancel

private:
    void buildBasicPage();
    void buildWallpaperPage();
    void buildColourPage();
    // The OK and cancel pair that every page has.
    void addOkCancel(QWidget *page, QPushButton *&ok, const char *okName, void (TForm5::*okClick)(),
                     QPushButton *&cancel, const char *cancelName, void (TForm5::*cancelClick)());

    void okClicked();
    // Runs a file-open dialog; on confirmation puts the path into field.
    void browseInto(QLineEdit *field, const QString &filter, QString &lastFile);
    // Runs a colour dialog that opens on lastColour; on confirmation puts the
    // colour text into field and remembers the colour, and returns true.
    bool chooseColourInto(QLineEdit *field, QColor &lastColour);
    void showColourNotice();

    QString jishoFileName_;   // last file confirmed in the dictionary dialog
    QString wallFileName_;    // last file confirmed in the wallpaper dialog
    QColor clDialogColour_ = Qt::black;    // last colour of the font-colour dialog
    QColor fiExpDialogColour_ = Qt::black; // last colour of the pane-colour dialog, shared by four buttons
};

// The settings dialog, created once at start-up; new documents read their font from it.
extern TForm5 *Form5;

} // namespace kuvo
