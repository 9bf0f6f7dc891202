#pragma once
// A document window: one editor, the document's file path and untitled
// name, the hidden buttons through which the main window's Save As, Save and
// Find reach it, and the save question before it closes.

#include "platform/file_stamp.h"
#include "platform/mdi_child.h"
#include "platform/text_encoding.h"

#include <QStringList>
#include <memory>
#include <optional>

class QGroupBox;
class QTimer;
class QPushButton;

namespace kuvo {

class KuvoEdit;
class TFindDialog;
class Workspace;

class TForm1 : public TMDIChild {
    Q_OBJECT
public:
    // Constructs the window in its owner's (the main window's) document area
    // and shows it: FormCreate, then FormShow. The window reaches the main
    // window only through owner.
    explicit TForm1(Workspace &owner);
    ~TForm1() override;

    KuvoEdit *Editor = nullptr;
    QString FilePath;
    QString UntitledName;
    std::unique_ptr<QList<int>> FindUpList;

    QGroupBox *GroupBox1 = nullptr;
    QPushButton *Button4 = nullptr;  // "SaveAs"
    QPushButton *Button13 = nullptr; // "Save"
    QPushButton *Button14 = nullptr; // "FindDown"
    TFindDialog *FindDialog1 = nullptr;

    // The save dialog's type, kept for the life of the window.
    int SaveFilterIndex = 1;
    // A file whose bytes were not valid in their encoding (UnfaithfulEncoding)
    // when it was opened, or held characters that saving writes in another
    // code (UnfaithfulRecodedOnly): saving over it asks first, once.
    QString UnfaithfulSource;
    bool UnfaithfulRecodedOnly = false;
    TextEncoding UnfaithfulEncoding = TextEncoding::ShiftJis;
    // A file read as RTF: saving plain text over it asks first, once, since
    // its formatting is not kept.
    QString RtfSource;
    // The file on disk as it was read or last written (its name for
    // SameFileName, size, time and inode), and a change of it the user
    // chose to keep: saving over a file changed since asks first, and the
    // window offers to read it again when it becomes active.
    struct DiskStamp : FileStamp {
        QString file;
        friend bool operator==(const DiskStamp &, const DiskStamp &) = default;
    };
    DiskStamp Stamp, KeptChange;
    // Offers to read the file again when another program changed it; once,
    // however often the window is activated while it asks, and never while
    // a save of the document asks its questions.
    void OfferReloadIfChanged();

    // Loads a file into the editor, in the given encoding or the one its
    // bytes are in, warning when they are not valid in it.
    void LoadFile(const QString &path, std::optional<TextEncoding> encoding = std::nullopt);
    // Reads the document's file again in the encoding given, asking first
    // when that loses changes.
    void ReopenIn(TextEncoding encoding);
    // The hint bar shows this document's encoding and line ends: when it is
    // activated, and when they change as the user works on it.
    void ShowFormatInHintBar();

    void FormCreate();
    void PlaceByDefault();
    void FormShow();
    // The window became the active document, by the focus or by the area.
    void FormActivate();
    // While a question about the document is open (a save's, the offer to
    // read it again), the window does not close, and Save As and Save do
    // nothing: a second question about the same text would stack on it.
    bool CloseQuery() override; // FormCloseQuery
    void Button4Click();        // Save As
    void Button13Click();       // Save
    void Button14Click();       // Find: shows this document's find dialog
    void FindDialog1Find();     // each press of "次を検索"
    // The last find again in the given direction; the find dialog when
    // nothing was looked for yet.
    void FindAgain(bool down);

    // Counters of the active editor in the status bar.
    void EditorChange();
    void EditorKeyDown();
    void EditorKeyUp();

    // Both Save commands end here: false when nothing was written because
    // the user declined. What is written is the text as the user last saw
    // it when answering: when the text or the file changed while a question
    // was open, the questions are asked again about what is there now.
    bool WriteDocument(const QString &path);

    // A copy of the text while it has unsaved changes, for after a crash:
    // kept a few seconds after typing stops, removed once saved or closed.
    int RecoveryId = 0;
    void KeepRecoveryCopy();

protected:
    void FormClose(TCloseAction &action) override;
    void showEvent(QShowEvent *event) override;

private:
    // Every occurrence of text in the shown part of the document tinted,
    // with the options the find just made used.
    void highlightMatches(const QString &text, bool matchCase);

    Workspace &owner_;
    bool shown_ = false;
    // A save's questions or the offer to read the file again are open.
    bool asking_ = false;
    // Counts every change of the text (typing, reading the file again).
    int textChanges_ = 0;
    void SaveAs();
    // One round of a save's questions, then the write; false when the user
    // declined or (changedMeanwhile) the text or the file changed while
    // they were open.
    bool AskAndWrite(const QString &path, bool &changedMeanwhile);
    QTimer *recoveryTimer_ = nullptr;
    // Brings the caret's counters up to date once the moves of one turn of
    // the event loop are done.
    QTimer *caretTimer_ = nullptr;
};

// "文字列が見つかりませんでした" in a box over the main window; the focus goes
// back where it was, so that the next Return finds again rather than types.
void SayNotFound(Workspace &main);

// The save dialog's types and the extension each appends.
struct SaveType {
    QString filter;
    QString extension;
};
const QList<SaveType> &SaveTypes();
// The save type (1-based) whose extension or patterns a file name ends in.
std::optional<int> SaveTypeOf(const QString &name);

} // namespace kuvo
