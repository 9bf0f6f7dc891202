#pragma once
// Copies of documents with unsaved changes, kept in the user's state folder
// (never beside the file), so that a crash, a kill or a power cut loses at
// most the last seconds of typing. Each run of the program owns the copies it
// writes; at the next start, copies whose owner is no longer running are
// offered back.
//
// A copy is one file: a header naming the document, then its text in UTF-8.
// Copies are written on a thread of their own, in the order they were asked
// for, each synced to disk and put in place whole.

#include "platform/text_encoding.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace kuvo {

// A document as a copy holds it.
struct RecoveredDocument {
    QString copy;     // the copy's own file
    QString filePath; // the document's file; empty for one never saved
    QString name;     // its caption
    QString text;     // its text, lines ended by '\n'
    TextFormat format; // the encoding and line ends its file is saved in
    // The copy's header could not be read whole: what could be read of it is
    // here, never its file (a damaged name could be another file's).
    bool damaged = false;
};

// How the offer to restore names the document.
QString offeredName(const RecoveredDocument &document);

class RecoveryCopies {
public:
    // folder: where the copies are kept (created, private to the user, when
    // the first is written; while it or the folder holding it is not the
    // user's alone, nothing is written there).
    explicit RecoveryCopies(QString folder);
    ~RecoveryCopies(); // writes what was asked for first

    // $XDG_STATE_HOME/kuvo-text-editor/recovery.
    static QString defaultFolder();

    // A number for a new document's copy, unique in this run.
    int newDocument();
    // Keeps (replaces) the copy of the document, in the background. text may
    // be a document's raw text: its paragraph and line separators are kept
    // as line breaks.
    void keep(int document, const QString &filePath, const QString &name, const QString &text,
              const TextFormat &format = {});
    // Removes the document's copy, after any write asked for before.
    void remove(int document);
    // Removes every copy this run keeps: its documents were saved or given up.
    void removeAll();
    // Returns once every write and removal asked for so far is done.
    void finishWrites();

    // The copies left by runs that are no longer running, oldest first.
    // Copies that cannot be read are left where they are; a copy whose
    // header is damaged comes with what can be read of it. None while the
    // folder is not the user's alone (see ensurePrivateFolder), and no copy
    // that is not (another user's, open to others, a link): refused gets a
    // sentence naming each folder or copy turned down.
    QList<RecoveredDocument> leftBehind(QStringList *refused = nullptr) const;
    // Removes a copy left behind.
    static void discard(const RecoveredDocument &document);

    // The copy of a document's text as this run writes it (for tests).
    QString copyPath(int document) const;

private:
    void post(std::function<void()> job);
    void run();

    QString folder_;
    QString owner_; // names this run in its copies' names
    int nextDocument_ = 1;
    std::map<int, int> latest_; // document -> its newest asked-for write (older ones are skipped)
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace kuvo
