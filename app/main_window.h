#pragma once
// The main window: the frame around the document area, hub of every command.
// The features see it only as the Workspace it implements.

#include "platform/handles.h"
#include "platform/workspace.h"

#include <QFont>
#include <QImage>
#include <QMainWindow>
#include <memory>

class QAction;
class QComboBox;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QSplitter;
class QSplitterHandle;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace kuvo {

class RecoveryCopies;
enum class TextEncoding;
class StandardActions;
class TForm1;
class FindInFilesDialog;
class FindResultsPane;
class TReplaceDialog;
class TControlBar;
class TCoolBar;
class TStatusBar;

class TForm2 : public QMainWindow, public Workspace {
    Q_OBJECT
public:
    TForm2();
    ~TForm2() override;

    // Shows the window as its creation ends: FormShow, then the stored state.
    void ShowAtStartUp();
    // Shows the window on top and focused, restored if it was minimised.
    void BringForward();

    // Layout.
    TControlBar *ControlBar1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolBar *ToolBar2 = nullptr;
    QSplitter *PaneSplitter = nullptr;  // holds ControlBar1 above the panes
    QSplitter *SideSplitter = nullptr;  // holds the side panes and the document area
    QSplitter *DocumentSplitter = nullptr; // holds the document area above the find results
    FindResultsPane *FindResults = nullptr;
    QSplitterHandle *Splitter1 = nullptr, *Splitter2 = nullptr, *Splitter3 = nullptr;
    TCoolBar *CoolBar1 = nullptr, *CoolBar2 = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    QListWidget *ListBox1 = nullptr;
    QMdiArea *MDIClient = nullptr;
    TStatusBar *Status = nullptr;
    TStatusBar *StatusBar1 = nullptr;

    // Menu items, by menu.
    QMenu *File1 = nullptr, *Edit1 = nullptr, *Show1 = nullptr, *Tool1 = nullptr, *C2 = nullptr,
          *J2 = nullptr, *W1 = nullptr, *Help1 = nullptr;
    // ファイル → 文字コードを指定して開き直す: an item for each encoding.
    QMenu *Reopen1 = nullptr;
    QAction *New1 = nullptr, *O1 = nullptr, *N1 = nullptr, *Save1 = nullptr, *Print1 = nullptr,
            *Close2 = nullptr, *A4 = nullptr, *Exit1 = nullptr;
    // The recently opened files, filled each time it opens.
    QMenu *Recent1 = nullptr;
    QAction *Cut1 = nullptr, *Paste1 = nullptr, *Paste2 = nullptr, *A1 = nullptr, *Delete1 = nullptr,
            *Undo1 = nullptr, *Replace1 = nullptr;
    QAction *TileHorizontal1 = nullptr, *TileHorizontal2 = nullptr, *Cascade1 = nullptr,
            *MinimizeAll1 = nullptr, *Close1 = nullptr, *A3 = nullptr;
    QAction *N6 = nullptr, *J1 = nullptr, *I1 = nullptr, *B1 = nullptr, *S2 = nullptr, *H2 = nullptr;
    QAction *V1 = nullptr, *H1 = nullptr, *F1 = nullptr, *Find1 = nullptr;
    QAction *FindNext1 = nullptr, *FindPrevious1 = nullptr;
    // ファイル → ファイルから検索, ツール → 開いているすべてのドキュメントから検索.
    QAction *FindInFiles1 = nullptr, *FindInDocuments1 = nullptr;
    // Their dialogs, kept so that they keep what was asked last.
    FindInFilesDialog *FindInFilesForm = nullptr, *FindInDocumentsForm = nullptr;
    QAction *KTES1 = nullptr;
    QAction *R1 = nullptr, *E2 = nullptr, *S3 = nullptr;
    QAction *JPEGBMP1 = nullptr;
    QAction *About1 = nullptr;

    // Tool bar 1.
    QToolButton *ToolButton12 = nullptr, *ToolButton1 = nullptr, *ToolButton2 = nullptr,
                *ToolButton3 = nullptr, *ToolButton5 = nullptr, *ToolButton7 = nullptr,
                *ToolButton8 = nullptr, *ToolButton9 = nullptr, *ToolButton10 = nullptr,
                *ToolButton15 = nullptr, *ToolButton13 = nullptr, *ToolButton14 = nullptr;
    // Tool bar 2.
    QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr;
    QToolButton *ToolButton22 = nullptr, *ToolButton23 = nullptr, *ToolButton24 = nullptr,
                *ToolButton17 = nullptr, *ToolButton18 = nullptr, *ToolButton19 = nullptr,
                *ToolButton25 = nullptr, *ToolButton26 = nullptr;

    // Pop-up menus: the tree's, the dictionary's and the editors'.
    QMenu *PopupMenu1 = nullptr, *PopupMenu2 = nullptr, *PM1 = nullptr;
    QAction *E3 = nullptr, *A2 = nullptr, *C3 = nullptr;
    QAction *N5 = nullptr, *E1 = nullptr, *S1 = nullptr, *C1 = nullptr;
    QAction *A5 = nullptr, *MenuItem8 = nullptr, *KTET1 = nullptr, *P1 = nullptr;

    StandardActions *ActionList1 = nullptr;

    // The wallpaper, when one is set and could be loaded.
    std::unique_ptr<QImage> WallBitmap;
    // The hidden buttons of the document window activated last.
    HWND SaveAsHandle = 0, SaveHandle = 0, FindDownHandle = 0;
    // The open dialog's filter, kept between uses.
    int OpenFilterIndex = 1;
    QString OpenFileName;
    // The dictionary's open dialog.
    QString JishoOpenFileName;
    int JishoOpenFilterIndex = 1;
    // The font dialog keeps the font last chosen in it.
    QFont FontDialogFont;
    // Invalid until a colour is chosen in it: the text's colour then follows
    // the desktop's palette.
    QColor FontDialogColor;
    // Copies of the documents with unsaved changes, for after a crash.
    RecoveryCopies &Recovery() override;
    // Offers back the documents a run that ended without closing left
    // behind, as new windows with their changes unsaved.
    void OfferRecovery();
    // Asks each document window whether it may close (the save question);
    // false when one must stay open.
    bool CloseQueryAll();
    // Writes the copies of every document with unsaved changes now, and
    // waits until they are on disk.
    void KeepRecoveryCopies();

    // The printer the print dialog chose; kept for the next print.
    std::unique_ptr<QPrinter> Printer;

    // The document windows: MDIChildren(0) is the one focused most recently.
    int MDIChildCount() const override;
    // The document windows not closed yet (a closed one stays a child until
    // it is destroyed).
    int OpenDocumentCount() const override;
    QMdiSubWindow *MDIChildren(int index) const override;
    QMdiSubWindow *ActiveMDIChild() const;
    // The active child as a document window, or null.
    TForm1 *ActiveDocument() const;
    void AddDocumentWindow(QMdiSubWindow &window) override;
    void ActivateDocumentWindow(QMdiSubWindow &window) override;
    QSize DocumentAreaSize() const override;

    // The second tool bar's font indicators: the face and the size in points.
    void ShowFontInIndicators(const QFont &font) override;
    // Status panel 14: the number of documents and " Files".
    void ShowDocumentCount(int count) override;
    // Status panels 1, 3, 5 and 7 (column, line, characters, bytes).
    void ShowCounters(int column, int line, int chars, int bytes) override;
    void ClearCounters() override;
    // Status panel 8.
    void ShowCaption(const QString &caption) override;
    // Panels 9 and 10, and 11; the hint bar's panel.
    void ShowKeyStates() override;
    void ShowTypingMode(bool overwrite) override;
    void ShowFileFormat(const std::optional<TextFormat> &format) override;

    // Sets the active document's direction; the two commands then offer the other one.
    void SetWritingDirection(bool vertical);
    // 縦書きにする and 横書きにする enabled as the active document's direction asks.
    void ShowWritingDirection() override;

    // The commands that need a document.
    QList<QObject *> DocumentCommands() const;
    // Off: 横書きにする too, which is not among them (it follows the
    // active document's direction while one is open).
    void SetDocumentCommandsEnabled(bool enabled) override;
    void SetDocumentButtons(HWND saveAs, HWND save, HWND findDown) override;
    void ShowEditorMenu(const QPoint &at) override;

    // The tree's document nodes.
    void AddDocumentNode(const QString &text) override;
    void RemoveDocumentNode(const QString &caption) override;
    void RenameDocumentNode(const QString &oldText, const QString &newText) override;
    void RenameSelectedDocument(const QString &caption) override;
    void ShowDocumentModified(QMdiSubWindow &window, bool modified) override;
    // The tree's selection, the modified panel and the writing-direction
    // commands follow the active document.
    void ShowActiveDocument(QMdiSubWindow *window);

    // The dictionary's words.
    QStringList DictionaryWords() const override;
    void AddDictionaryWord(const QString &word) override;

    int NewDocumentFontSize() const override;
    TColor NewDocumentFontColor() const override;
    bool NewDocumentFontColorFollowsPalette() const override;
    void AddRecentFile(const QString &path) override;
    int Message(const QString &text, const QString &title, unsigned type) override;

    // Message routing of the platform's window messages.
    void Dispatch(TMessage &message);
    // Files dropped on the window, in the drop's order, as WM_DROPFILES.
    void FilesDropped(const QStringList &paths);
    void WMDropFiles(TMessage &message);

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void Exit1Click();
    void ToolButton12Click();
    void N6Click();
    void J1Click();
    void I1Click();
    void B1Click();
    void S2Click();
    void H2Click();
    void A3Click();
    void A4Click();
    void CoolBar1Resize();
    void CoolBar2Resize();
    // Documents.
    void New1Click();
    void ToolButton1Click();
    void O1Click();
    void ToolButton2Click();
    void N1Click();
    void ToolButton3Click();
    void A5Click();
    void Save1Click();
    void ToolButton5Click();
    // The active document read again from its file in the encoding given.
    void ReopenWithEncoding(TextEncoding encoding);
    void Find1Click();
    // 編集 → 置換 (Ctrl+H): the replace dialog, for whichever document is
    // active when its buttons are pressed; made at its first use.
    void Replace1Click();
    TReplaceDialog *ReplaceDialog1 = nullptr;
    // A file of the recent files menu: opened as Open does; when it is gone,
    // said so and taken off the list.
    void OpenRecentFile(const QString &path);
    // F3 and Shift+F3: the last search again, down or up, in the active
    // document: the replace dialog's when it searched last, with its text
    // and options, else the document's own find dialog's.
    void FindNext1Click();
    void FindPrevious1Click();
    void RepeatSearch(bool down);
    // The replace dialog searched after any find dialog did.
    bool RepeatsReplaceSearch = false;
    // Asks what to find in which files, and lists the matches in the find results.
    void FindInFiles1Click();
    // Asks what to find, and lists its matches in every open document.
    void FindInDocuments1Click();
    // File explorer.
    void TreeView1Click();
    // Up and Down bring the node's document forward; false: the key goes on.
    bool TreeView1KeyDown(int key);
    void E3Click();
    void A2Click();
    void C3Click();
    void ToolButton25Click();
    void ToolButton26Click();
    // Dictionary.
    void N5Click();
    void R1Click();
    void E1Click();
    void E2Click();
    void S1Click();
    void S3Click();
    void C1Click();
    void ListBox1Click();
    void ListBox1KeyDown(int key);
    // Selects an entry (or none, -1) without counting as the user's pick.
    void SetDictionaryIndex(int index) override;
    // Formatting.
    void F1Click();
    void ToolButton13Click();
    void MenuItem8Click();
    void ToolButton22Click();
    void ToolButton23Click();
    void ToolButton24Click();
    void ToolButton17Click();
    void ToolButton18Click();
    void ToolButton19Click();
    void V1Click();
    void H1Click();
    // Printing and tools.
    void Print1Click();
    void ToolButton14Click();
    void P1Click();
    void JPEGBMP1Click();
    void KTES1Click();
    void KTET1Click();
    void About1Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Building the window; each in one place.
    void BuildLayout();
    void BuildMainMenu();
    void BuildToolBar1();
    void BuildToolBar2();
    void BuildPopupMenus();
    void ApplyStoredBounds();
    void FitOuterSize();

    // The tiled wallpaper behind the document windows; true when it handled the event.
    bool WallClientProc(QEvent *event);
    void Toggle(QAction *item, const QList<QWidget *> &elements, const char *key);
    void LoadDictionaryAtStartUp();
    void ApplyPaneColours();
    // The word list file the list is saved to at close: the configured one,
    // or jisho.txt beside the program.
    QString DictionaryPath() const;
    // Fills the list from a word list file. A file read short of its end
    // (damaged, or no text) is said so, once; when it is the file saved to,
    // it is never written over. At the start it is said over the window once
    // it shows (ReportDictionaryDamage).
    void ReadDictionary(const QString &path, bool atStartUp = false);
    // The start's word about a damaged list, unless it was said already
    // about the file as it stands: not at every start, again once it changes.
    void ReportDictionaryDamage();
    // Writes the list to DictionaryPath() unless that file holds it already.
    void SaveDictionary();
    void SaveWindowState();
    void StyleButtonClick(QToolButton *button);
    void AlignmentButtonClick(QToolButton *button, Qt::Alignment alignment);

    int storedState_ = 100;
    bool settingDictionaryIndex_ = false;
    // The word list file as last read or written (its path, its entries, and
    // whether it was read whole): an unchanged list is not written again, a
    // damaged file never.
    QString dictionaryStoredPath_;
    QStringList dictionaryAsStored_;
    bool dictionaryKept_ = false;
    // The start's word about a damaged list, and what marks the file as it
    // stood when read.
    QString dictionaryDamage_, dictionaryDamageMark_;
    // The stored outer bounds, until the frame is known.
    QSize pendingOuterSize_;
    QPoint pendingOuterPos_;
    bool wallInstalled_ = false;
    std::unique_ptr<RecoveryCopies> recovery_;
};

extern TForm2 *Form2;

} // namespace kuvo
