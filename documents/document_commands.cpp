#include "documents/document_commands.h"

#include "app/main_window.h"
#include "app/status_panels.h"
#include "documents/document_window.h"
#include "documents/kuvo_edit.h"
#include "documents/recovery_copies.h"
#include "explorer/tree_nodes.h"
#include "settings/recent_files.h"
#include "platform/error_box.h"
#include "platform/paths.h"
#include "platform/questions.h"
#include "platform/status_bar.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>

namespace kuvo {

namespace {

void showCounts(TForm1 *window)
{
    Form2->Status->Panels(kPanelCaption)->setText(window->Caption());
    Form2->ShowDocumentCount(Form2->MDIChildCount());
}

// Opens path in a new window; a file that cannot be read takes its window
// with it, so no empty window stands in for a file it could overwrite.
TForm1 *openFile(const QString &path, bool dropped)
{
    auto *window = new TForm1(Form2);
    window->setCaption(ExtractFileName(path));
    window->FilePath = path;
    if (dropped)
        window->UntitledName = ExtractFileName(path);
    try {
        window->LoadFile(path);
    } catch (...) {
        window->close();
        throw;
    }
    AddDocumentNode(ExtractFileName(window->FilePath));
    RememberRecentFile(window->FilePath);
    window->show();
    Form2->MDIClient->setActiveSubWindow(window);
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
    auto *window = new TForm1(Form2);
    window->setCaption(QStringLiteral("新規テキスト文書") + QString::number(Form2->MDIChildCount()));
    Form2->Status->Panels(kPanelCaption)->setText(window->Caption());
    AddDocumentNode(window->Caption());
    window->show();
    Form2->MDIClient->setActiveSubWindow(window);
    Form2->ShowDocumentCount(Form2->MDIChildCount());
    return window;
}

TForm1 *RestoreDocument(const RecoveredDocument &document)
{
    auto *window = new TForm1(Form2);
    window->setCaption(document.filePath.isEmpty() ? document.name : ExtractFileName(document.filePath));
    window->FilePath = document.filePath;
    window->Editor->setPlainText(document.text);
    // Saved back in the encoding and line ends its file came in.
    window->Editor->SetFileFormat(document.format);
    window->Editor->SetModified(true);
    window->KeepRecoveryCopy();
    Form2->Recovery->finishWrites();
    RecoveryCopies::discard(document);
    AddDocumentNode(window->Caption());
    window->show();
    Form2->MDIClient->setActiveSubWindow(window);
    showCounts(window);
    window->ShowFormatInHintBar();
    return window;
}

void OpenDocumentFromDialog()
{
    if (!ExecuteFileDialog(FileDialogKind::Open, Form2, OpenFilters(), Form2->OpenFilterIndex, Form2->OpenFileName))
        return;
    OpenDocument(QFileInfo(Form2->OpenFileName).absoluteFilePath());
}

void OpenDocument(const QString &path)
{
    QDir::setCurrent(QFileInfo(path).absolutePath());
    openFile(path, false);
}

TForm1 *FindDocumentHolding(const QString &path)
{
    const QString wanted = SameFileName(path);
    for (int i = 0; i < Form2->MDIChildCount(); ++i) {
        auto *window = qobject_cast<TForm1 *>(Form2->MDIChildren(i));
        if (!window || window->isClosing() || window->FilePath.isEmpty())
            continue;
        // The file Save writes (its folder and caption), or the one it came from.
        const QString saved = ExtractFilePath(window->FilePath) + window->Caption();
        if (SameFileName(saved) == wanted || SameFileName(window->FilePath) == wanted)
            return window;
    }
    return nullptr;
}

void OpenDroppedFiles(HDROP drop)
{
    Form2->activateWindow();
    Form2->raise();
    const UINT count = DragQueryFileCount(drop);
    for (UINT i = 0; i < count; ++i) {
        const QString path = DragQueryFile(drop, i);
        if (FindDocumentHolding(path)) {
            MessageBoxA(Form2, QStringLiteral("このファイルは既に開かれています"),
                        QStringLiteral("このファイルは既に開かれています"), MB_OK | MB_ICONERROR);
            continue;
        }
        // A file that cannot be read is reported; the rest of the drop still opens.
        guarded([&] { openFile(path, true); });
    }
    DragFinish(drop);
}

} // namespace kuvo
