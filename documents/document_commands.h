#pragma once
// The main window's commands that make documents: New, Open and dropped files.

#include "platform/handles.h"

#include <QString>

class QWidget;

namespace kuvo {

class TForm1;
struct RecoveredDocument;

// New: an empty document window captioned after the window count.
TForm1 *NewDocument();
// Open: asks for one file through the open dialog, which starts in the
// active document's folder (see DialogFolder) and keeps the type and name
// chosen last in filterIndex and fileName, and opens it.
void OpenDocumentFromDialog(QWidget *owner, int &filterIndex, QString &fileName);
// Opens path as Open does once its dialog has returned it; a file already
// open is not opened twice: its window comes forward.
TForm1 *OpenDocument(const QString &path);
// Files given on the command line or handed over by a later start: each
// opened as Open opens it, saved back in place; one that is open already
// comes forward, one that cannot be read is reported and the rest still open.
void OpenGivenFiles(const QStringList &paths);
// Opens every file of a drop, in the drop's order, refusing files already open.
// The main window has been brought forward for it.
void OpenDroppedFiles(HDROP drop);

// The folder the open and save dialogs start in: that of the document file
// given, or, for a document without one, the folder a file was last opened
// from or saved to (empty before any: the dialog's own choice).
QString DialogFolder(const QString &documentFile);
void RememberDialogFolder(const QString &file);
// The folder of the active document's file, for Open.
QString OpenDialogFolder();
// A document a run that ended without closing left behind, in a new window:
// its file (if it had one) and caption, its text, unsaved. The left-behind
// copy goes once this run keeps its own.
TForm1 *RestoreDocument(const RecoveredDocument &document);
// The document window that holds path, if any.
TForm1 *FindDocumentHolding(const QString &path);

// The open dialog's filters.
const QStringList &OpenFilters();

} // namespace kuvo
