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
// Open: asks for one file through the open dialog, which starts where it
// ended the last time (filterIndex and fileName keep that), and opens it.
void OpenDocumentFromDialog(QWidget *owner, int &filterIndex, QString &fileName);
// Opens path as Open does once its dialog has returned it.
void OpenDocument(const QString &path);
// Opens every file of a drop, in the drop's order, refusing files already open.
// The main window has been brought forward for it.
void OpenDroppedFiles(HDROP drop);
// A document a run that ended without closing left behind, in a new window:
// its file (if it had one) and caption, its text, unsaved. The left-behind
// copy goes once this run keeps its own.
TForm1 *RestoreDocument(const RecoveredDocument &document);
// The document window that holds path, if any.
TForm1 *FindDocumentHolding(const QString &path);

// The open dialog's filters.
const QStringList &OpenFilters();

} // namespace kuvo
