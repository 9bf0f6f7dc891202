#pragma once
// Everything the features ask of the main window, in one place. The main
// window implements Workspace; the document windows and the file explorer's
// and the dictionary's dialogs reach it only through workspace() (a document
// window through its owner), never through the window's own widgets, so a
// test can stand in for it.

#include "platform/colors.h"
#include "platform/handles.h"

#include <QString>
#include <QStringList>

#include <optional>

class QFont;
class QMdiSubWindow;
class QPoint;
class QSize;

namespace kuvo {

class RecoveryCopies;
struct TextFormat;

class Workspace {
public:
    virtual ~Workspace() = default;

    // The document area and its windows.
    // Takes a new document window into the area, and makes one the active.
    virtual void AddDocumentWindow(QMdiSubWindow &window) = 0;
    virtual void ActivateDocumentWindow(QMdiSubWindow &window) = 0;
    // The area's visible size, where new windows are placed.
    virtual QSize DocumentAreaSize() const = 0;
    // The document windows: MDIChildren(0) is the one focused most recently.
    virtual int MDIChildCount() const = 0;
    virtual QMdiSubWindow *MDIChildren(int index) const = 0;
    // The document windows not closed yet.
    virtual int OpenDocumentCount() const = 0;

    // The commands that need a document; off when none is open, the
    // writing-direction commands with them.
    virtual void SetDocumentCommandsEnabled(bool enabled) = 0;
    // Save As, Save and Find press these hidden buttons of the document
    // window activated last.
    virtual void SetDocumentButtons(HWND saveAs, HWND save, HWND findDown) = 0;
    // The editors' pop-up menu, at a point on the screen.
    virtual void ShowEditorMenu(const QPoint &at) = 0;
    // Copies of the documents with unsaved changes, for after a crash.
    virtual RecoveryCopies &Recovery() = 0;

    // The status bar: the active editor's counters (caret column and line,
    // characters and bytes), emptied while they are not known; its caption;
    // the number of documents; the key states and the typing mode.
    virtual void ShowCounters(int column, int line, int chars, int bytes) = 0;
    virtual void ClearCounters() = 0;
    virtual void ShowCaption(const QString &caption) = 0;
    virtual void ShowDocumentCount(int count) = 0;
    virtual void ShowKeyStates() = 0;
    virtual void ShowTypingMode(bool overwrite) = 0;
    // The hint bar: the active document's encoding and line ends; nothing
    // while there is no document.
    virtual void ShowFileFormat(const std::optional<TextFormat> &format) = 0;
    // The second tool bar's font indicators, and the writing-direction
    // commands as the active document's direction asks.
    virtual void ShowFontInIndicators(const QFont &font) = 0;
    virtual void ShowWritingDirection() = 0;
    // A mark on the window's node, and in the status bar while it is the
    // active one, for as long as the document has changes not saved.
    virtual void ShowDocumentModified(QMdiSubWindow &window, bool modified) = 0;

    // The file explorer's document nodes; a node belongs to every document
    // window whose caption equals its text.
    virtual void AddDocumentNode(const QString &text) = 0;
    virtual void RemoveDocumentNode(const QString &caption) = 0;
    virtual void RenameDocumentNode(const QString &oldText, const QString &newText) = 0;
    // The selected node's document is brought forward; it and its node take
    // the new caption.
    virtual void RenameSelectedDocument(const QString &caption) = 0;

    // The dictionary pane's words, in order; a new one at the end; an entry
    // selected (or none, -1) without counting as the user's pick.
    virtual QStringList DictionaryWords() const = 0;
    virtual void AddDictionaryWord(const QString &word) = 0;
    virtual void SetDictionaryIndex(int index) = 0;

    // A new document's font size and colour, as the settings dialog's fields
    // stand now. The colour throws EConvertError when its text is not one;
    // when it follows the palette the document keeps the palette's text colour.
    virtual int NewDocumentFontSize() const = 0;
    virtual TColor NewDocumentFontColor() const = 0;
    virtual bool NewDocumentFontColorFollowsPalette() const = 0;
    // A file opened or saved goes first in the File menu's recent files.
    virtual void AddRecentFile(const QString &path) = 0;

    // A message box over the main window; returns the button pressed.
    virtual int Message(const QString &text, const QString &title, unsigned type) = 0;
};

// The main window as the features see it; there must be one.
Workspace &workspace();
// Installs w (not owned) and returns the one it replaces.
Workspace *setWorkspace(Workspace *w);

} // namespace kuvo
