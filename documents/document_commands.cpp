/*
 * Makes document windows, blank, from a file, from a drop or from a recovery copy, and enters them
 * in the workspace's document nodes and count. OpenDocument and OpenDroppedFiles both ask
 * FindDocumentHolding whether a window has the file already, then load it through openFile. The
 * folder of the last file opened or saved is shared state: RememberDialogFolder sets it, and
 * DialogFolder falls back on it for a document without a file.
 */
#include "documents/document_commands.h"

#include "documents/document_window.h"
#include "view/kuvo_edit.h"
#include "files/recovery_copies.h"
#include "platform/error_box.h"
#include "platform/paths.h"
#include "platform/questions.h"
#include "platform/workspace.h"

#include <QApplication>
#include <QFileInfo>

namespace kuvo {

namespace {

void showCounts(TForm1 *window)
{
    workspace().ShowCaption(window->Caption());
    workspace().ShowDocumentCount(workspace().MDIChildCount());
}

QString &lastDialogFolder()
{
    static QString folder;
    return folder;
}

// Opens path in a new window; a file that cannot be read takes its window
// with it, so no empty window stands in for a file it could overwrite.
TForm1 *openFile(const QString &path, bool dropped)
{
    auto *window = new TForm1(workspace());
    window->setCaption(ExtractFileName(path));
    window->FilePath = path;
    // A caption equal to UntitledName marks a dropped file not saved yet: TForm1's Save then goes
    // through Save As instead of writing straight over the file.
    if (dropped)
        window->UntitledName = ExtractFileName(path);
    try {
        window->LoadFile(path);
    } catch (...) {
        // The constructor has already added the window to the workspace and shown it, so it has to
        // be closed again before the error goes on to the caller.
        window->close();
        throw;
    }
    // Done only after the load, so a file that failed to open gets no node and no recent-files
    // entry.
    workspace().AddDocumentNode(ExtractFileName(window->FilePath));
    workspace().AddRecentFile(window->FilePath);
    window->show();
    workspace().ActivateDocumentWindow(*window);
    showCounts(window);
    return window;
}

} // namespace

const QStringList &OpenFilters()
{
    static const QStringList filters = {
        QStringLiteral("すべてのファイル|*.*"),
        QStringLiteral("テキストファイル(*.txt)|*.txt"),
        QStringLiteral("HTMLファイル(*.html;*.htm;*.shtml)|*.html;*.htm;*.shtml"),
        QStringLiteral("CGIファイル(*.cgi)|*.cgi"),
        QStringLiteral("ヘッダファイル(*.h)|*.h"),
        QStringLiteral("Cファイル(*.c)|*.c"),
        QStringLiteral("ワード文書(*.doc)|*.doc"),
    };
    return filters;
}

TForm1 *NewDocument()
{
    auto *window = new TForm1(workspace());
    // The constructor has added this window already, so the count includes it. FormShow builds
    // UntitledName from the same text and count, and that equality makes Save ask for a name.
    window->setCaption(QStringLiteral("新規テキスト文書") + QString::number(workspace().MDIChildCount()));
    workspace().ShowCaption(window->Caption());
    workspace().AddDocumentNode(window->Caption());
    window->show();
    workspace().ActivateDocumentWindow(*window);
    workspace().ShowDocumentCount(workspace().MDIChildCount());
    return window;
}

TForm1 *RestoreDocument(const RecoveredDocument &document)
{
    auto *window = new TForm1(workspace());
    window->setCaption(document.filePath.isEmpty() ? document.name : ExtractFileName(document.filePath));
    window->FilePath = document.filePath;
    window->Editor->setPlainText(document.text);
    // Saved back in the encoding and line ends its file came in.
    window->Editor->SetFileFormat(document.format);
    // Must precede KeepRecoveryCopy, which does nothing for an unmodified document. It also makes
    // closing the window ask about saving.
    window->Editor->SetModified(true);
    window->KeepRecoveryCopy();
    // Copies are written on a thread of their own, so pending writes are finished before the old
    // copy is discarded. The other order could leave a moment with neither copy on disk.
    workspace().Recovery().finishWrites();
    RecoveryCopies::discard(document);
    workspace().AddDocumentNode(window->Caption());
    window->show();
    workspace().ActivateDocumentWindow(*window);
    showCounts(window);
    window->ShowFormatInHintBar();
    return window;
}

QString DialogFolder(const QString &documentFile)
{
    if (!documentFile.isEmpty())
        return QFileInfo(documentFile).absolutePath();
    return lastDialogFolder();
}

void RememberDialogFolder(const QString &file)
{
    lastDialogFolder() = QFileInfo(file).absolutePath();
}

QString OpenDialogFolder()
{
    // Child 0 is taken as the active window. One that is closing can still be in the list, and its
    // folder is not used.
    auto *active = workspace().MDIChildCount() > 0 ? qobject_cast<TForm1 *>(workspace().MDIChildren(0)) : nullptr;
    return DialogFolder(active && !active->isClosing() ? active->FilePath : QString());
}

void OpenDocumentFromDialog(QWidget *owner, int &filterIndex, QString &fileName)
{
    if (!ExecuteFileDialog(FileDialogKind::Open, owner, OpenFilters(), filterIndex, fileName, QString(), nullptr,
                           OpenDialogFolder()))
        return;
    OpenDocument(QFileInfo(fileName).absoluteFilePath());
}

TForm1 *OpenDocument(const QString &path)
{
    // Remembered before the file is opened, so the folder is kept even if reading then fails.
    RememberDialogFolder(path);
    if (TForm1 *open = FindDocumentHolding(path)) {
        // A second window of the same file would take the first one's saves
        // for another program's changes.
        if (open->isMinimized())
            open->showNormal();
        workspace().ActivateDocumentWindow(*open);
        workspace().AddRecentFile(path);
        return open;
    }
    return openFile(path, false);
}

void OpenGivenFiles(const QStringList &paths)
{
    for (const QString &path : paths)
        guarded([&] { OpenDocument(path); });
}

TForm1 *FindDocumentHolding(const QString &path)
{
    const QString wanted = SameFileName(path);
    for (int i = 0; i < workspace().MDIChildCount(); ++i) {
        auto *window = qobject_cast<TForm1 *>(workspace().MDIChildren(i));
        // A closing window remains a child until it is destroyed and must not be brought forward.
        // An empty FilePath means the document has no file to compare.
        if (!window || window->isClosing() || window->FilePath.isEmpty())
            continue;
        // The file Save writes (its folder and caption), or the one it came from.
        const QString saved = ExtractFilePath(window->FilePath) + window->Caption();
        // The two names differ once the caption has changed: a window with FilePath /a/x.txt and
        // caption y.txt holds both /a/y.txt and /a/x.txt.
        if (SameFileName(saved) == wanted || SameFileName(window->FilePath) == wanted)
            return window;
    }
    return nullptr;
}

void OpenDroppedFiles(HDROP drop)
{
    const UINT count = DragQueryFileCount(drop);
    for (UINT i = 0; i < count; ++i) {
        const QString path = DragQueryFile(drop, i);
        // Checked anew for each file, so one listed twice in a drop is refused the second time if
        // the first opened.
        if (FindDocumentHolding(path)) {
            workspace().Message(QStringLiteral("このファイルは既に開かれています"),
                                QStringLiteral("このファイルは既に開かれています"), MB_OK | MB_ICONERROR);
            continue;
        }
        // A file that cannot be read is reported; the rest of the drop still opens.
        guarded([&] { openFile(path, true); });
    }
    // Frees the drop handle, so it has to follow the last DragQueryFile.
    DragFinish(drop);
}

} // namespace kuvo
