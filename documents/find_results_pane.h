#pragma once
// The pane that lists what a find in files or in the open documents found:
// one line per match with its file (or document), line and the text around
// it. A find in files runs on worker threads; its matches come to the pane
// in batches through queued calls, with a progress count and a stop button
// meanwhile, so the window stays responsive. A double-click opens the file
// as File → 開く does (or brings its document forward) with the match
// selected.

#include "files/find_in_files.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <thread>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kuvo {

class TForm1;

class FindResultsPane : public QWidget {
    Q_OBJECT
public:
    explicit FindResultsPane(QWidget *parent = nullptr);
    ~FindResultsPane() override;

    QLabel *Progress = nullptr;
    QPushButton *StopButton = nullptr;
    QTreeWidget *Results = nullptr;

    // Clears the list and searches the files the request names; the pane
    // shows itself.
    void findInFiles(const FindInFilesRequest &request);
    // Clears the list and lists every match of every open document.
    void findInOpenDocuments(const QString &text, const SearchOptions &options);
    // Stops a find in files; what was found stays listed.
    void stop();
    bool isSearching() const { return worker_.joinable(); }
    // Waits until a find in files has ended (for tests and for closing).
    void waitUntilDone();

    // What a double-click on the line does.
    void openResult(QTreeWidgetItem *item);

signals:
    // A find in files has ended, stopped or not.
    void finished();

private:
    // Stops a search under way and forgets what it handed on.
    void stopSearch();
    void drain();
    void finish(const FindInFilesSummary &summary);
    void showProgress();
    void addHits(const QString &where, const QString &path, TForm1 *document, const QList<TextHit> &hits);
    void clearResults();

    std::thread worker_;
    std::atomic_bool cancel_ = false;
    // Which search a queued summary belongs to: one from a search given up
    // for a new one is passed over.
    int generation_ = 0;
    // Filled by the workers, emptied by drain() in the window's thread.
    std::mutex mutex_;
    QList<FileHits> pending_;
    qsizetype searched_ = 0, listed_ = 0;
    bool drainPosted_ = false;
    QStringList pendingUnreadable_;
    QString folder_;
    // Why files could not be read, for the progress line's tool tip.
    QStringList unreadable_;
    qsizetype hits_ = 0;
    // The documents listed by a find in the open documents, by row data.
    QList<QPointer<TForm1>> documents_;
};

} // namespace kuvo
