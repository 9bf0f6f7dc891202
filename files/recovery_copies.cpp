#include "files/recovery_copies.h"

#include "platform/native_path.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

#include <unistd.h>

namespace kuvo {

namespace {

const QByteArray kMagic = "KUVO RECOVERY 1";
const QString kSuffix = QStringLiteral(".recovery");

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// This boot of the machine: a process number means a process only within it.
QString bootId()
{
    return QString::fromLatin1(contentOf(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed());
}

// When the process started, in clock ticks since boot; empty when there is
// no such process. With the process number it names one run: numbers are
// used again, start times within one boot are not.
QString startTimeOf(qint64 pid)
{
    const QByteArray stat = contentOf(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name in brackets may hold spaces and brackets itself.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return QString();
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() > 19 ? QString::fromLatin1(fields.at(19)) : QString(); // field 22 of the line
}

// "<boot>_<pid>_<start>": which run wrote a copy.
QString ownerOf(const QString &boot, qint64 pid, const QString &start)
{
    return QStringLiteral("%1_%2_%3").arg(boot, QString::number(pid), start);
}

bool isRunning(const QString &owner)
{
    const QStringList parts = owner.split(u'_');
    if (parts.size() != 3 || parts.at(0) != bootId())
        return false;
    bool ok = false;
    const qint64 pid = parts.at(1).toLongLong(&ok);
    return ok && !parts.at(2).isEmpty() && startTimeOf(pid) == parts.at(2);
}

// What a text document holds between and inside paragraphs, as line breaks.
QString withLineBreaks(QString text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xFDD0 || u == 0xFDD1)
            c = u'\n';
    }
    return text;
}

QByteArray encodeCopy(const QString &filePath, const QString &name, const TextFormat &format, const QString &text)
{
    // Names may hold line breaks, and bytes that are not UTF-8; encoded,
    // each is one header line that reads back exactly.
    return kMagic + "\nfile=" + nativePath(filePath).toPercentEncoding() + "\nname=" + nativePath(name).toPercentEncoding() +
           "\nencoding=" + QUrl::toPercentEncoding(encodingName(format.encoding)) +
           "\nlineend=" + QUrl::toPercentEncoding(lineEndName(format.lineEnd)) +
           (format.eucJpForm == EucJpForm::EucJpMs ? "\nform=eucJP-ms" : "") + "\n\n" + text.toUtf8();
}

bool decodeCopy(const QByteArray &bytes, RecoveredDocument &doc)
{
    const qsizetype end = bytes.indexOf("\n\n");
    if (!bytes.startsWith(kMagic + '\n') || end < 0)
        return false;
    bool haveFile = false;
    bool haveName = false;
    for (const QByteArray &line : bytes.first(end).split('\n').mid(1)) {
        if (line.startsWith("file=")) {
            doc.filePath = pathFromNative(QByteArray::fromPercentEncoding(line.mid(5)));
            haveFile = true;
        } else if (line.startsWith("name=")) {
            doc.name = pathFromNative(QByteArray::fromPercentEncoding(line.mid(5)));
            haveName = true;
        } else if (line.startsWith("encoding=")) {
            // A copy without these (or with names this build does not know)
            // is Shift-JIS with CR LF, as before they were kept.
            const QString name = QUrl::fromPercentEncoding(line.mid(9));
            for (TextEncoding e : textEncodings())
                if (encodingName(e) == name)
                    doc.format.encoding = e;
        } else if (line == "form=eucJP-ms") {
            doc.format.eucJpForm = EucJpForm::EucJpMs;
        } else if (line.startsWith("lineend=")) {
            const QString name = QUrl::fromPercentEncoding(line.mid(8));
            for (LineEnd e : lineEnds())
                if (lineEndName(e) == name)
                    doc.format.lineEnd = e;
        }
    }
    doc.text = QString::fromUtf8(bytes.sliced(end + 2));
    return haveFile && haveName;
}

// The copies' folder and the one holding it (the program's state folder)
// must be the user's alone: copies hold the user's text, and a copy
// planted by someone else would be offered as the user's own.
QString folderProblem(const QString &folder)
{
    return ensurePrivateFolders({QFileInfo(folder).path(), folder});
}

// What a copy decodeCopy cannot read still holds: the text after the
// header's end, or, with the end lost, what follows the lines that look like
// the header's; the name where one can be read.
RecoveredDocument readDamagedCopy(const QString &copy, const QByteArray &bytes)
{
    RecoveredDocument doc;
    doc.copy = copy;
    doc.damaged = true;
    QList<QByteArray> lines = bytes.split('\n');
    const qsizetype end = bytes.indexOf("\n\n");
    const auto isHeaderLine = [](const QByteArray &line) {
        for (const char *start : {"KUVO RECOVERY", "file=", "name=", "encoding=", "lineend=", "form="})
            if (line.startsWith(start))
                return true;
        return false;
    };
    qsizetype headerLines = 0;
    if (end >= 0)
        headerLines = bytes.first(end).count('\n') + 1;
    else
        while (headerLines < lines.size() && isHeaderLine(lines.at(headerLines)))
            ++headerLines;
    QString file;
    for (const QByteArray &line : lines.first(headerLines)) {
        if (line.startsWith("name="))
            doc.name = pathFromNative(QByteArray::fromPercentEncoding(line.mid(5)));
        else if (line.startsWith("file="))
            file = pathFromNative(QByteArray::fromPercentEncoding(line.mid(5)));
    }
    if (doc.name.isEmpty())
        doc.name = file.isEmpty() ? QFileInfo(copy).fileName() : ExtractFileName(file);
    doc.text = QString::fromUtf8(end >= 0 ? bytes.sliced(end + 2) : lines.sliced(headerLines).join('\n'));
    return doc;
}

bool writeCopy(const QString &folder, const QString &path, const QByteArray &bytes)
{
    if (!folderProblem(folder).isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(bytes);
    return file.commit(); // synced, then put in place whole
}

} // namespace

RecoveryCopies::RecoveryCopies(QString folder)
    : folder_(std::move(folder)),
      owner_(ownerOf(bootId(), ::getpid(), startTimeOf(::getpid()))),
      worker_([this] { run(); })
{
}

RecoveryCopies::~RecoveryCopies()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

QString RecoveryCopies::defaultFolder()
{
    return stateFolder() + QStringLiteral("/recovery");
}

int RecoveryCopies::newDocument()
{
    return nextDocument_++;
}

QString RecoveryCopies::copyPath(int document) const
{
    return QStringLiteral("%1/%2.%3%4").arg(folder_, owner_, QString::number(document), kSuffix);
}

void RecoveryCopies::keep(int document, const QString &filePath, const QString &name, const QString &text,
                          const TextFormat &format)
{
    int generation = 0;
    {
        const std::lock_guard lock(mutex_);
        generation = ++latest_[document];
    }
    post([=, this] {
        {
            const std::lock_guard lock(mutex_);
            if (latest_[document] != generation)
                return; // a newer text is on its way
        }
        // Encoded here, off the user's thread: a big document's copy costs
        // the typing nothing but the text's (shared) handle.
        writeCopy(folder_, copyPath(document), encodeCopy(filePath, name, format, withLineBreaks(text)));
    });
}

void RecoveryCopies::remove(int document)
{
    {
        const std::lock_guard lock(mutex_);
        ++latest_[document]; // writes asked for before are skipped
    }
    post([this, document] { QFile::remove(copyPath(document)); });
}

void RecoveryCopies::removeAll()
{
    std::vector<int> documents;
    {
        const std::lock_guard lock(mutex_);
        for (const auto &[document, generation] : latest_)
            documents.push_back(document);
    }
    for (int document : documents)
        remove(document);
}

void RecoveryCopies::finishWrites()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void RecoveryCopies::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void RecoveryCopies::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty())
            return; // stopping, and everything asked for is done
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        if (jobs_.empty())
            idle_.notify_all();
    }
}

QList<RecoveredDocument> RecoveryCopies::leftBehind(QStringList *refused) const
{
    const QString problem = folderProblem(folder_);
    if (!problem.isEmpty()) {
        if (refused)
            refused->append(problem);
        return {};
    }
    QFileInfoList files = QDir(folder_).entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files);
    std::sort(files.begin(), files.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    QList<RecoveredDocument> found;
    for (const QFileInfo &info : files) {
        const QString owner = info.fileName().section(u'.', 0, 0);
        if (owner == owner_ || isRunning(owner))
            continue;
        const QString copyProblem = privateFileProblem(info.filePath());
        if (!copyProblem.isEmpty()) {
            if (refused)
                refused->append(copyProblem);
            continue;
        }
        RecoveredDocument doc;
        doc.copy = info.filePath();
        const QByteArray bytes = contentOf(info.filePath());
        found.append(decodeCopy(bytes, doc) ? doc : readDamagedCopy(info.filePath(), bytes));
    }
    return found;
}

void RecoveryCopies::discard(const RecoveredDocument &document)
{
    QFile::remove(document.copy);
}

QString offeredName(const RecoveredDocument &document)
{
    const QString name = document.filePath.isEmpty() ? document.name : document.filePath;
    return document.damaged ? QStringLiteral("%1 (コピーが壊れています。読めた部分だけを復元します)").arg(name) : name;
}

} // namespace kuvo
