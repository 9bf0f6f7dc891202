/*
 * Runs a find and lists its matches, one row each. For files, a worker thread leaves matches and
 * counts in lists guarded by the mutex, and a queued drain() moves them into rows in the window's
 * thread. The summary comes last as a queued call carrying its search's generation, and finish()
 * joins the thread and writes the closing line. Open documents are searched directly in the
 * window's thread instead. Either way a new search first ends the old one with stopSearch(), and
 * an activated row leads through openResult() to the match in an editor.
 */
#include "documents/find_results_pane.h"

#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "view/kuvo_edit.h"
#include "text/text_cursor.h"
#include "platform/error_box.h"
#include "platform/native_path.h"
#include "platform/workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kuvo {

namespace {

// Where a line keeps what its double-click needs.
enum Role { PathRole = Qt::UserRole, DocumentRole, LineRole, ColumnRole, LengthRole };
// Same order as the header labels. The roles above are all stored on WhereColumn, whichever column
// is clicked.
enum Column { WhereColumn, LineColumn, TextColumn };
// How many files that could not be read the tool tip names.
constexpr int kUnreadableNamed = 20;

// A line's text as one line of the list: tabs and the like as spaces.
QString shownContext(QString context)
{
    // The copy is changed one character for one, so the text keeps its length.
    for (QChar &c : context)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return context;
}

// Selects the match in the editor, the document as it is now: its line and
// column, clamped to the text if it has changed since.
void selectMatch(TForm1 &window, qsizetype line, qsizetype column, qsizetype length)
{
    if (window.isMinimized())
        window.showNormal();
    workspace().ActivateDocumentWindow(window);
    KuvoEdit &editor = *window.Editor;
    // The whole text: one still coming in from its file goes in first.
    const QString text = editor.toPlainText();
    const qsizetype start = offsetOfLineColumn(text, line, column);
    TextCursor cursor = editor.textCursor();
    cursor.setPosition(int(start));
    // The end is cut at the text's end: a match at 120 of length 5 in a text now 123 long selects
    // 120 to 123.
    cursor.setPosition(int(std::min(start + length, text.size())), TextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    editor.ensureCursorVisible();
    editor.setFocus(Qt::OtherFocusReason);
}

} // namespace

FindResultsPane::FindResultsPane(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FindResultsPane"));
    Progress = new QLabel(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setTextFormat(Qt::PlainText);
    StopButton = new QPushButton(QStringLiteral("中止(&T)"), this);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    StopButton->setEnabled(false);
    auto *close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("ClosePane"));
    Results = new QTreeWidget(this);
    Results->setObjectName(QStringLiteral("Results"));
    Results->setColumnCount(3);
    Results->setHeaderLabels({QStringLiteral("ファイル"), QStringLiteral("行"), QStringLiteral("内容")});
    Results->setRootIsDecorated(false);
    Results->setUniformRowHeights(true);
    Results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Results->header()->setStretchLastSection(true);
    Results->setColumnWidth(WhereColumn, 220);
    Results->setColumnWidth(LineColumn, 60);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(4, 2, 4, 2);
    top->addWidget(Progress, 1);
    top->addWidget(StopButton);
    top->addWidget(close);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(top);
    column->addWidget(Results, 1);

    connect(StopButton, &QPushButton::clicked, this, &FindResultsPane::stop);
    // Closing only asks the search to stop; its summary still arrives and is handled while the
    // pane is hidden.
    connect(close, &QPushButton::clicked, this, [this] {
        stop();
        hide();
    });
    connect(Results, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { guarded([&] { openResult(item); }); });
}

// The worker uses this object's members, and destroying a std::thread that is still joinable ends
// the program, so the flag goes up first and the join waits for the worker to leave.
FindResultsPane::~FindResultsPane()
{
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
}

// Rows hold indexes into documents_, so both are emptied together.
void FindResultsPane::clearResults()
{
    Results->clear();
    documents_.clear();
    hits_ = 0;
}

// Blocks until the worker has ended. The mutex is taken only after the join: the worker's
// callbacks need it, and holding it here would leave both waiting for each other.
void FindResultsPane::stopSearch()
{
    if (worker_.joinable()) {
        cancel_ = true;
        worker_.join();
    }
    // Lowered only once no worker can be reading it. stop() leaves it raised, so without this the
    // next search would start out cancelled.
    cancel_ = false;
    // What the stopped search handed on and a queued drain() has not taken
    // yet belongs to no search shown any more.
    const std::lock_guard lock(mutex_);
    pending_.clear();
    pendingUnreadable_.clear();
    searched_ = listed_ = 0;
    drainPosted_ = false;
}

// The old search must be over before the list is cleared and folder_ changes, since drain() shows
// paths relative to folder_.
void FindResultsPane::findInFiles(const FindInFilesRequest &request)
{
    stopSearch();
    clearResults();
    folder_ = request.folder;
    unreadable_.clear();
    StopButton->setEnabled(true);
    Progress->setText(QStringLiteral("検索中..."));
    Progress->setToolTip(QString());
    show();

    // Everything a worker hands on waits under the lock; one queued call at a
    // time takes what has gathered, so a busy window gets bigger batches.
    const auto post = [this] {
        // Called with the mutex held, which guards drainPosted_. Three files found before the
        // window gets round to it make one drain() that takes all three.
        if (drainPosted_)
            return;
        drainPosted_ = true;
        QMetaObject::invokeMethod(this, &FindResultsPane::drain, Qt::QueuedConnection);
    };
    FindInFilesSink sink;
    sink.found = [this, post](FileHits &&file) {
        const std::lock_guard lock(mutex_);
        pending_.append(std::move(file));
        post();
    };
    sink.skipped = [this, post](const SkippedFile &file) {
        const std::lock_guard lock(mutex_);
        // Only unreadable files leave a reason here; binary and too large ones appear just as
        // numbers in the summary.
        if (file.reason == SkippedFile::Reason::Unreadable)
            pendingUnreadable_.append(file.why);
        post();
    };
    sink.progress = [this, post](qsizetype searched, qsizetype listed) {
        const std::lock_guard lock(mutex_);
        // Totals, not increments: each report overwrites the one before.
        searched_ = searched;
        listed_ = listed;
        post();
    };
    // Changed and compared only in the window's thread, so it needs no lock; the worker merely
    // carries its copy along.
    const int generation = ++generation_;
    // Request and sink are captured by copy because the thread outlives this call.
    worker_ = std::thread([this, request, sink, generation] {
        const FindInFilesSummary summary = kuvo::findInFiles(request, sink, cancel_);
        QMetaObject::invokeMethod(
            this, [this, summary, generation] { if (generation == generation_) finish(summary); },
            Qt::QueuedConnection);
    });
}

void FindResultsPane::drain()
{
    QList<FileHits> files;
    {
        const std::lock_guard lock(mutex_);
        // The swap keeps the lock short: rows are built after it is released, while the worker
        // goes on adding.
        files.swap(pending_);
        unreadable_ += pendingUnreadable_;
        pendingUnreadable_.clear();
        // Cleared under the same lock as the swap. Otherwise a match added in between would see a
        // call still posted and might wait with nobody to fetch it.
        drainPosted_ = false;
    }
    const QDir folder(folder_);
    for (const FileHits &file : files)
        addHits(withStrayBytesShown(folder.relativeFilePath(file.path)), file.path, nullptr, file.hits);
    // Once the worker is joined the running count is left alone. showProgress() locks the mutex
    // itself, so it must be free by now.
    if (worker_.joinable())
        showProgress();
}

void FindResultsPane::showProgress()
{
    qsizetype searched, listed;
    {
        const std::lock_guard lock(mutex_);
        searched = searched_;
        listed = listed_;
    }
    Progress->setText(QStringLiteral("検索中... %1 / %2 ファイル、%3 件").arg(searched).arg(listed).arg(hits_));
}

void FindResultsPane::finish(const FindInFilesSummary &summary)
{
    // The summary is the worker's last act, so this wait is short. After it isSearching() is
    // false, also for whoever receives finished().
    if (worker_.joinable())
        worker_.join();
    // Takes in whatever no queued drain() has fetched yet, so the list is complete before the
    // closing line appears.
    drain();
    StopButton->setEnabled(false);
    if (!summary.error.isEmpty()) {
        Progress->setText(summary.error);
        emit finished();
        return;
    }
    QString text = QStringLiteral("%1%2 件見つかりました (%3 ファイルを検索)")
                       .arg(summary.cancelled ? QStringLiteral("中止しました: ") : QString())
                       .arg(summary.hits)
                       .arg(summary.filesSearched);
    if (summary.binary + summary.tooLarge + summary.unreadable > 0)
        text += QStringLiteral("。除外: バイナリ %1、大きすぎる %2、読めない %3")
                    .arg(summary.binary)
                    .arg(summary.tooLarge)
                    .arg(summary.unreadable);
    Progress->setText(text);
    // Why each unreadable file could not be read, the first of them.
    Progress->setToolTip(unreadable_.mid(0, kUnreadableNamed).join(u'\n'));
    emit finished();
}

// Only raises the flag and returns; the worker ends in its own time and finish() then reports the
// search as cancelled.
void FindResultsPane::stop()
{
    cancel_ = true;
}

void FindResultsPane::waitUntilDone()
{
    if (worker_.joinable())
        worker_.join();
    // The worker's last word, its summary, is a queued call.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void FindResultsPane::addHits(const QString &where, const QString &path, TForm1 *document, const QList<TextHit> &hits)
{
    // The index the document is about to get in documents_: 0 for the first one listed, 1 for the
    // second. Matches in files carry -1 and are opened by path.
    const int documentIndex = document ? int(documents_.size()) : -1;
    if (document)
        documents_.append(document);
    QList<QTreeWidgetItem *> items;
    items.reserve(hits.size());
    for (const TextHit &hit : hits) {
        auto *item = new QTreeWidgetItem({where, QString::number(hit.line), shownContext(hit.context)});
        item->setToolTip(WhereColumn, path.isEmpty() ? where : withStrayBytesShown(path));
        // The path as it is, for opening; the column and tool tip show a form meant for reading.
        item->setData(WhereColumn, PathRole, path);
        item->setData(WhereColumn, DocumentRole, documentIndex);
        item->setData(WhereColumn, LineRole, hit.line);
        item->setData(WhereColumn, ColumnRole, hit.column);
        item->setData(WhereColumn, LengthRole, hit.length);
        item->setTextAlignment(LineColumn, Qt::AlignRight | Qt::AlignVCenter);
        items.append(item);
    }
    // Added in one go rather than row by row; the tree owns the items from here on.
    Results->addTopLevelItems(items);
    hits_ += hits.size();
}

// Runs to its end before returning, so there is no progress count, nothing to stop and no
// finished() signal.
void FindResultsPane::findInOpenDocuments(const QString &text, const SearchOptions &options)
{
    stopSearch();
    // A summary still queued from the stopped search no longer matches and cannot overwrite this
    // one's result line.
    ++generation_;
    clearResults();
    StopButton->setEnabled(false);
    Progress->setToolTip(QString());
    show();
    const TextSearch search(text, options);
    if (QString why = search.problem(); !why.isEmpty()) {
        Progress->setText(why);
        return;
    }
    Workspace &main = workspace();
    int documents = 0;
    for (int i = 0; i < main.MDIChildCount(); ++i) {
        auto *window = qobject_cast<TForm1 *>(main.MDIChildren(i));
        if (!window || window->isClosing())
            continue;
        // Counts documents without a match too, whereas documents_ gets only those with one.
        ++documents;
        // The whole text, also of a file still coming in: it goes in first.
        const QList<TextHit> hits = findHits(window->Editor->toPlainText(), search);
        if (!hits.isEmpty())
            addHits(window->Caption(), QString(), window, hits);
    }
    Progress->setText(QStringLiteral("%1 件見つかりました (%2 個のドキュメントを検索)").arg(hits_).arg(documents));
}

// A row with a path belongs to a file, one without to an open document found through its index.
// Nothing happens when the window is gone or closing.
void FindResultsPane::openResult(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString path = item->data(WhereColumn, PathRole).toString();
    const int documentIndex = item->data(WhereColumn, DocumentRole).toInt();
    TForm1 *window = nullptr;
    if (!path.isEmpty())
        window = OpenDocument(path); // as File → 開く does; an open one comes forward
    else if (documentIndex >= 0 && documentIndex < documents_.size())
        window = documents_.at(documentIndex); // null once the document has closed
    if (!window || window->isClosing())
        return;
    selectMatch(*window, item->data(WhereColumn, LineRole).toLongLong(),
                item->data(WhereColumn, ColumnRole).toLongLong(), item->data(WhereColumn, LengthRole).toLongLong());
}

} // namespace kuvo
