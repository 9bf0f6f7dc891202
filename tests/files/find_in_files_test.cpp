// Finding a text in the files of a folder, each read in its own encoding,
// and listing the matches of a text with their lines and columns.

#include "files/find_in_files.h"
#include "platform/text_encoding.h"
#include "tests/platform/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

using namespace Qt::StringLiterals;

namespace kuvo {
namespace {

using test::writeBytes;

QByteArray encoded(const QString &text, TextEncoding encoding, LineEnd lineEnd = LineEnd::CrLf)
{
    return encodeText(text, {encoding, lineEnd}).bytes;
}

// ---- matches in a text --------------------------------------------------------------

struct HitCase {
    const char *name;
    QString text;
    QString what;
    SearchOptions options;
    // line, column, length, context, contextStart of each hit
    QList<std::tuple<qsizetype, qsizetype, qsizetype, QString, qsizetype>> hits;
};

// A folder holding one file of these bytes, searched for what.
FindInFilesSummary searchOneFile(const QByteArray &bytes, const QString &what, const SearchOptions &options)
{
    QTemporaryDir dir;
    EXPECT_TRUE(writeBytes(dir.filePath(QStringLiteral("a.txt")), bytes));
    FindInFilesRequest r;
    r.folder = dir.path();
    r.text = what;
    r.options = options;
    const std::atomic_bool cancel = false;
    return findInFiles(r, {}, cancel);
}

TEST(FindHits, LinesColumnsAndContextOfEveryMatch)
{
    SearchOptions expression;
    expression.regularExpression = true;
    SearchOptions kana;
    kana.ignoreKana = true;
    const QString longLine = QString(100, u'あ') + u"語"_s + QString(300, u'い');
    const HitCase cases[] = {
        {"none", u"abc\ndef"_s, u"x"_s, {}, {}},
        {"lines", u"一行目\n二行目に語\n語と語"_s, u"語"_s, {},
         {{2, 5, 1, u"二行目に語"_s, 4}, {3, 1, 1, u"語と語"_s, 0}, {3, 3, 1, u"語と語"_s, 2}}},
        {"empty lines before", u"\n\n\nabc"_s, u"b"_s, {}, {{4, 2, 1, u"abc"_s, 1}}},
        // A character beyond the BMP counts two columns, as the editor's positions do.
        {"surrogate pair", u"𠮷野家の語"_s, u"語"_s, {}, {{1, 6, 1, u"𠮷野家の語"_s, 5}}},
        {"across a line break", u"ab\ncd"_s, u"b\\nc"_s, expression, {{1, 2, 3, u"ab"_s, 1}}},
        {"empty matches", u"a\n\nb"_s, u"^$"_s, expression, {{2, 1, 0, QString(), 0}}},
        {"kana alike", u"カタカナ\nかたかな"_s, u"かたかな"_s, kana,
         {{1, 1, 4, u"カタカナ"_s, 0}, {2, 1, 4, u"かたかな"_s, 0}}},
        {"long line cut around the match", longLine, u"語"_s, {},
         {{1, 101, 1, QString(40, u'あ') + u"語"_s + QString(159, u'い'), 40}}},
    };
    for (const HitCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TextSearch search(c.what, c.options);
        ASSERT_TRUE(search.isValid()) << search.error().toStdString();
        const QList<TextHit> hits = findHits(c.text, search);
        ASSERT_EQ(hits.size(), c.hits.size());
        for (qsizetype i = 0; i < hits.size(); ++i) {
            const auto &[line, column, length, context, contextStart] = c.hits.at(i);
            EXPECT_EQ(hits[i].line, line) << i;
            EXPECT_EQ(hits[i].column, column) << i;
            EXPECT_EQ(hits[i].length, length) << i;
            EXPECT_EQ(hits[i].context, context) << i;
            EXPECT_EQ(hits[i].contextStart, contextStart) << i;
        }
    }
}

TEST(FindHits, LineAndColumnLeadBackToTheMatch)
{
    const QString text = u"一行目\n二行目に語\n\n最後"_s;
    EXPECT_EQ(offsetOfLineColumn(text, 2, 5), text.indexOf(u'語'));
    EXPECT_EQ(offsetOfLineColumn(text, 1, 1), 0);
    // Beyond its line or its text: clamped, as a changed document may be.
    EXPECT_EQ(offsetOfLineColumn(text, 3, 9), text.indexOf(u"\n\n"_s) + 1);
    EXPECT_EQ(offsetOfLineColumn(text, 99, 1), text.size());
}

TEST(FindInFilesNames, PatternsAndBinaryRule)
{
    EXPECT_EQ(fileNamePatterns(u"*.txt;*.csv"_s), QStringList({u"*.txt"_s, u"*.csv"_s}));
    EXPECT_EQ(fileNamePatterns(u" *.txt , *.md  *.c"_s), QStringList({u"*.txt"_s, u"*.md"_s, u"*.c"_s}));
    EXPECT_FALSE(looksBinary(encoded(u"テキスト"_s, TextEncoding::ShiftJis)));
    // UTF-16 holds NULs in its text; read as UTF-16, it is no binary file.
    EXPECT_FALSE(looksBinary(encoded(u"abc テキスト\n行"_s, TextEncoding::Utf16LeNoBom, LineEnd::Lf)));
    EXPECT_FALSE(looksBinary(encoded(u"abc テキスト\n行"_s, TextEncoding::Utf16Be, LineEnd::Lf)));
    EXPECT_TRUE(looksBinary(QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16)));
    // A NUL after the first 8 KB does not make a binary file of text.
    QByteArray late(9000, 'a');
    late.append('\0');
    EXPECT_FALSE(looksBinary(late));
}

// ---- a word in a file's own bytes ---------------------------------------------------

// Files that hold the word only in forms that are not the encoder's own, or
// in an encoding that interrupts it: each must still be found (a file's
// bytes are looked at before it is decoded, and that must never pass over
// a match).
TEST(FindInFilesForms, EveryFormOfTheWordIsFound)
{
    SearchOptions matchCase;
    matchCase.matchCase = true;
    SearchOptions wide;
    wide.ignoreWidth = true;
    SearchOptions kana;
    kana.ignoreKana = true;
    const struct {
        const char *name;
        QByteArray bytes;
        QString what;
        SearchOptions options;
    } cases[] = {
        // ≒ in the NEC row (0x8790), which Shift-JIS also has at 0x81E0.
        {"NEC row", QByteArray("abc\x87\x90\x82\xa0\r\n"), u"≒あ"_s, {}},
        // ￢ in the IBM rows (0xFA54), which Shift-JIS also has at 0x81CA.
        {"IBM row", QByteArray("\x82\xa0\xfa\x54\r\n"), u"あ￢"_s, {}},
        // ASCII and kanji: ISO-2022-JP switches between them inside the word.
        {"ISO-2022-JP mixed", encoded(u"前 ABC検索 後"_s, TextEncoding::Iso2022Jp), u"ABC検索"_s, {}},
        // A letter found in its other case, in UTF-16.
        {"case", encoded(u"テキスト Error"_s, TextEncoding::Utf16Le), u"error"_s, {}},
        {"case matched", encoded(u"テキスト error"_s, TextEncoding::EucJp), u"error"_s, matchCase},
        // Half-width ｶﾀｶﾅ found by full-width カタカナ.
        {"width", encoded(u"ｶﾀｶﾅ"_s, TextEncoding::ShiftJis), u"カタカナ"_s, wide},
        // Kana or widths taken alike: the kanji beside them as they are.
        {"kana alike beside kanji", encoded(u"前の漢字かな後"_s, TextEncoding::EucJp), u"漢字カナ"_s, kana},
        {"width alike beside kanji", encoded(u"ＡＢＣ漢字"_s, TextEncoding::Iso2022Jp), u"ABC漢字"_s, wide},
        {"width alike in UTF-16", encoded(u"ｶﾀｶﾅ漢字"_s, TextEncoding::Utf16Be), u"カタカナ漢字"_s, wide},
        // The escape or the NULs only at the start, what follows long.
        {"ISO-2022-JP, ASCII after", encoded(u"前 検索語"_s + QString(64, u'a'), TextEncoding::Iso2022Jp), u"検索語"_s, {}},
        {"UTF-16 without a byte order mark, kanji after",
         encoded(u"ab検索語"_s + QString(64, u'漢'), TextEncoding::Utf16LeNoBom), u"検索語"_s, {}},
        // A line break written CR LF, searched as the editor holds it.
        {"line break", encoded(u"一行\n二行"_s, TextEncoding::Utf8, LineEnd::CrLf), u"一行\n二"_s, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const FindInFilesSummary summary = searchOneFile(c.bytes, c.what, c.options);
        EXPECT_EQ(summary.filesSearched, 1);
        EXPECT_EQ(summary.hits, 1);
    }
}

// The bytes are tested many places at a time: the word must be found
// wherever it stands, at a file's start, at its very end and at every
// place between, in each encoding.
TEST(FindInFilesForms, TheWordIsFoundAtEveryPlaceOfAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString word = u"目印の単語"_s;
    const QString filler = u"あaいbう漢cdeかなｶﾅ字fghiえおjk"_s; // bytes of one, two and three
    int files = 0;
    // ISO-2022-JP is looked for only after an escape, UTF-16 without a
    // byte order mark only with NULs: both told in the same pass.
    for (TextEncoding encoding : {TextEncoding::ShiftJis, TextEncoding::Utf8, TextEncoding::EucJp,
                                  TextEncoding::Iso2022Jp, TextEncoding::Utf16LeNoBom}) {
        for (qsizetype before = 0; before <= filler.size(); ++before) {
            for (qsizetype after : {qsizetype(0), qsizetype(1), filler.size()}) {
                // UTF-16 is told by its ASCII's NULs: some after the word.
                const QString ascii = encoding == TextEncoding::Utf16LeNoBom ? u"xy"_s : QString();
                const QString text = filler.first(before) + word + ascii + filler.first(after);
                ASSERT_TRUE(writeBytes(dir.filePath(u"f%1.txt"_s.arg(files++)), encoded(text, encoding, LineEnd::Lf)));
            }
        }
    }
    for (const SearchOptions &options :
         {SearchOptions{.matchCase = true}, SearchOptions{}, SearchOptions{.ignoreWidth = true, .ignoreKana = true}}) {
        FindInFilesRequest r;
        r.folder = dir.path();
        r.text = word;
        r.options = options;
        const std::atomic_bool cancel = false;
        const FindInFilesSummary summary = findInFiles(r, {}, cancel);
        EXPECT_EQ(summary.filesSearched, files);
        EXPECT_EQ(summary.filesWithHits, files);
        EXPECT_EQ(summary.hits, files);
    }
}

// A file whose bytes hold the word's bytes where its text does not hold the
// word: the bytes let it through to be decoded, and the text finds nothing.
TEST(FindInFilesForms, TheWordsBytesAcrossCharactersAreNoMatch)
{
    const struct {
        const char *name;
        QByteArray bytes;
        QString what;
    } cases[] = {
        // 亜亜 is 88 9F 88 9F in Shift-JIS; 9F 88 in its middle is 汕.
        {"a kanji across two in Shift-JIS", encoded(u"前亜亜後"_s, TextEncoding::ShiftJis), u"汕"_s},
        // ァ is 83 40: its trail byte is '@'.
        {"a trail byte read as ASCII", encoded(u"ァィ"_s, TextEncoding::ShiftJis), u"@"_s},
        // ぐあ is A4 B0 A4 A2 in EUC-JP; B0 A4 in its middle is 阿.
        {"a kanji across two in EUC-JP", encoded(u"前ぐあ後"_s, TextEncoding::EucJp), u"阿"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const FindInFilesSummary summary = searchOneFile(c.bytes, c.what, {.matchCase = true});
        EXPECT_EQ(summary.filesSearched, 1);
        EXPECT_EQ(summary.hits, 0);
    }
}

// ---- a folder ---------------------------------------------------------------------

struct Collected {
    std::mutex mutex;
    std::map<QString, QList<TextHit>> hits; // by path relative to the folder
    std::map<QString, SkippedFile> skipped;
    qsizetype lastSearched = 0;
};

FindInFilesSink sinkInto(Collected &c, const QString &root)
{
    const auto relative = [root](const QString &path) { return QDir(root).relativeFilePath(path); };
    FindInFilesSink sink;
    sink.found = [&c, relative](FileHits &&file) {
        const std::lock_guard lock(c.mutex);
        c.hits[relative(file.path)] = file.hits;
    };
    sink.skipped = [&c, relative](const SkippedFile &file) {
        const std::lock_guard lock(c.mutex);
        c.skipped[relative(file.path)] = file;
    };
    sink.progress = [&c](qsizetype searched, qsizetype) { c.lastSearched = searched; };
    return sink;
}

class FindInFilesFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        ASSERT_TRUE(QDir(root).mkpath(u"sub/deeper"_s));
        const QString body = u"一行目\n二行目に検索語がある\n三行目"_s;
        const std::pair<const char *, TextEncoding> texts[] = {
            {"sjis.txt", TextEncoding::ShiftJis},
            {"utf8.txt", TextEncoding::Utf8},
            {"eucjp.txt", TextEncoding::EucJp},
            {"iso2022jp.txt", TextEncoding::Iso2022Jp},
            {"utf16le.txt", TextEncoding::Utf16Le},
            {"sub/utf16be-nobom.csv", TextEncoding::Utf16BeNoBom},
            {"sub/deeper/utf8bom.csv", TextEncoding::Utf8Bom},
        };
        for (const auto &[name, encoding] : texts)
            ASSERT_TRUE(writeBytes(root + u'/' + QLatin1StringView(name), encoded(body, encoding)));
        // Not among the patterns.
        ASSERT_TRUE(writeBytes(root + u"/notes.md"_s, encoded(body, TextEncoding::Utf8)));
        // A program's bytes that happen to hold the word.
        QByteArray binary("\x7f" "ELF\x02\x01\x01\0\0\0\0\0", 12);
        binary += encoded(u"検索語"_s, TextEncoding::Utf8);
        ASSERT_TRUE(writeBytes(root + u"/binary.txt"_s, binary));
        // Over the limit the search is given.
        ASSERT_TRUE(writeBytes(root + u"/big.txt"_s,
                               encoded(QString(kSizeLimit, u'a') + u"検索語"_s, TextEncoding::Utf8)));
        // A pipe cannot be read as a file, by root neither.
        ASSERT_EQ(::mkfifo(QFile::encodeName(root + u"/pipe.txt"_s).constData(), 0644), 0);
        // A link back up: followed, it would go round for ever.
        ASSERT_EQ(::symlink("..", QFile::encodeName(root + u"/sub/deeper/loop"_s).constData()), 0);
    }

    FindInFilesRequest request() const
    {
        FindInFilesRequest r;
        r.folder = root;
        r.patterns = u"*.txt;*.csv"_s;
        r.text = u"検索語"_s;
        r.sizeLimit = kSizeLimit;
        r.threads = 2;
        return r;
    }

    static constexpr int kSizeLimit = 4096;
    QTemporaryDir dir;
    QString root;
};

TEST_F(FindInFilesFolder, EveryEncodingFoundAndTheRestCounted)
{
    Collected c;
    const std::atomic_bool cancel = false;
    const FindInFilesSummary summary = findInFiles(request(), sinkInto(c, root), cancel);
    ASSERT_TRUE(summary.error.isEmpty()) << summary.error.toStdString();

    const QStringList found = {u"eucjp.txt"_s, u"iso2022jp.txt"_s, u"sjis.txt"_s, u"sub/deeper/utf8bom.csv"_s,
                               u"sub/utf16be-nobom.csv"_s, u"utf16le.txt"_s, u"utf8.txt"_s};
    QStringList got;
    for (const auto &[path, hits] : c.hits) {
        got << path;
        SCOPED_TRACE(path.toStdString());
        ASSERT_EQ(hits.size(), 1);
        EXPECT_EQ(hits[0].line, 2);
        EXPECT_EQ(hits[0].column, 5);
        EXPECT_EQ(hits[0].length, 3);
        EXPECT_EQ(hits[0].context, u"二行目に検索語がある"_s);
    }
    EXPECT_EQ(got, found);
    EXPECT_EQ(summary.filesSearched, 7);
    EXPECT_EQ(summary.filesWithHits, 7);
    EXPECT_EQ(summary.hits, 7);
    EXPECT_EQ(summary.binary, 1);
    EXPECT_EQ(summary.tooLarge, 1);
    EXPECT_EQ(summary.unreadable, 1);
    EXPECT_FALSE(summary.cancelled);
    EXPECT_EQ(c.lastSearched, 10);
    ASSERT_EQ(c.skipped.size(), 3u);
    EXPECT_EQ(c.skipped[u"binary.txt"_s].reason, SkippedFile::Reason::Binary);
    EXPECT_EQ(c.skipped[u"big.txt"_s].reason, SkippedFile::Reason::TooLarge);
    EXPECT_EQ(c.skipped[u"pipe.txt"_s].reason, SkippedFile::Reason::Unreadable);
    EXPECT_TRUE(c.skipped[u"pipe.txt"_s].why.contains(u"ファイルではありません"_s))
        << c.skipped[u"pipe.txt"_s].why.toStdString();
}

TEST_F(FindInFilesFolder, FileWithoutReadPermissionCountedWithItsReason)
{
    const QString locked = root + u"/locked.txt"_s;
    ASSERT_TRUE(writeBytes(locked, encoded(u"検索語"_s, TextEncoding::ShiftJis)));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    // Root reads it all the same (CI runs as root): then there is nothing to see.
    QFile probe(locked);
    if (probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "this user can read a file of mode 000 (root)";
    Collected c;
    const std::atomic_bool cancel = false;
    const FindInFilesSummary summary = findInFiles(request(), sinkInto(c, root), cancel);
    EXPECT_EQ(summary.unreadable, 2); // and the pipe
    EXPECT_EQ(c.skipped[u"locked.txt"_s].reason, SkippedFile::Reason::Unreadable);
    EXPECT_TRUE(c.skipped[u"locked.txt"_s].why.contains(u"読み取りが許可されていません"_s))
        << c.skipped[u"locked.txt"_s].why.toStdString();
}

TEST_F(FindInFilesFolder, CancelStopsEarly)
{
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(writeBytes(root + u"/many%1.txt"_s.arg(i, 3, 10, QChar(u'0')), encoded(u"検索語"_s, TextEncoding::Utf8)));
    std::atomic_bool cancel = false;
    FindInFilesSink sink;
    sink.found = [&cancel](FileHits &&) { cancel = true; };
    FindInFilesRequest r = request();
    r.threads = 1;
    const FindInFilesSummary summary = findInFiles(r, sink, cancel);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(summary.filesWithHits, 1);
    EXPECT_LT(summary.filesSearched, 10);
}

TEST_F(FindInFilesFolder, InvalidExpressionOrFolderSearchesNothing)
{
    Collected c;
    const std::atomic_bool cancel = false;
    FindInFilesRequest r = request();
    r.text = u"語(("_s;
    r.options.regularExpression = true;
    FindInFilesSummary summary = findInFiles(r, sinkInto(c, root), cancel);
    EXPECT_FALSE(summary.error.isEmpty());
    EXPECT_EQ(summary.errorOffset, 3);
    EXPECT_EQ(summary.filesSearched, 0);

    r = request();
    r.folder = root + u"/none"_s;
    summary = findInFiles(r, sinkInto(c, root), cancel);
    EXPECT_FALSE(summary.error.isEmpty());
    EXPECT_TRUE(c.hits.empty());
}

} // namespace
} // namespace kuvo
