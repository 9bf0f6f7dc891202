// Reading a document's file, RTF or text in its encoding and line ends, and
// writing it back, against real files in a temporary folder.

#include "files/document_file.h"
#include "text/sjis_offsets.h"
#include "platform/errors.h"
#include "platform/sjis.h"
#include "platform/text_encoding.h"
#include "tests/platform/test_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace kuvo {
namespace {

// Hex with spaces makes a failed comparison readable where the bytes are control codes or half a
// character. "a\n" becomes "61 0a", the form in which WritesTheBytesGiven spells what it expects.
std::string hex(const QByteArray &b)
{
    return b.toHex(' ').toStdString();
}

using test::readBytes;

// Must return void, because ASSERT_* leaves the function with a plain return. A failure here ends
// only this helper: the test is marked failed but goes on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QString fixture(const char *relative)
{
    // The macro has to be a string literal, since it is joined to "/" by literal concatenation at
    // compile time.
    return QStringLiteral(KUVO_TEST_DATA "/") + QLatin1String(relative);
}

// What saving the text read writes: the bytes the editor encodes for it.
void writeBack(const QString &path, const DocumentFile &file)
{
    writeDocumentFile(path, encodeText(file.text, file.format).bytes);
}

class DocumentFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString pathIn(const QString &name) const { return dir_.filePath(name); }

    // Removed with all it holds when the fixture is destroyed. Each test gets a new fixture, so
    // file names need to differ only within one test.
    QTemporaryDir dir_;
};

// A file is read as what it is, with its first line end, and written back
// byte for byte, Shift-JIS too.
TEST_F(DocumentFileTest, ReadsEachEncodingAndLineEndAndWritesThemBack)
{
    const struct {
        const char *name;
        // The UTF-16 rows give their length (14 and 8 bytes) because a QByteArray made from a
        // plain char pointer ends at the first NUL. The first of them also splits its literal
        // after \xFE, or the 'a' that follows would be taken as a further hex digit.
        QByteArray bytes;
        QString text;
        TextFormat format;
    } cases[] = {
        {"sjis-crlf", "a\r\n\x93\xfa\r\n\xb1", u"a\n日\nｱ"_s, {TextEncoding::ShiftJis, LineEnd::CrLf}},
        {"sjis-lf", "a\n\x93\xfa\n\xb1", u"a\n日\nｱ"_s, {TextEncoding::ShiftJis, LineEnd::Lf}},
        {"sjis-cr", "a\r\x93\xfa\r\xb1", u"a\n日\nｱ"_s, {TextEncoding::ShiftJis, LineEnd::Cr}},
        {"sjis-lf-final", "a\n\x93\xFA\n", u"a\n日\n"_s, {TextEncoding::ShiftJis, LineEnd::Lf}},
        {"sjis-cr-final", "a\r\x93\xFA\r", u"a\n日\n"_s, {TextEncoding::ShiftJis, LineEnd::Cr}},
        {"sjis-crlf-final", "a\r\n\x93\xFA\r\n", u"a\n日\n"_s, {TextEncoding::ShiftJis, LineEnd::CrLf}},
        {"utf8", "a\n\xE6\x97\xA5\n", u"a\n日\n"_s, {TextEncoding::Utf8, LineEnd::Lf}},
        {"euc", "a\r\xC6\xFC\r", u"a\n日\n"_s, {TextEncoding::EucJp, LineEnd::Cr}},
        {"utf16", QByteArray("\xFF\xFE" "a\0\r\0\n\0\xE5\x65\r\0\n\0", 14), u"a\n日\n"_s,
         {TextEncoding::Utf16Le, LineEnd::CrLf}},
        {"utf16le-nobom", QByteArray("a\0\n\0\xE5\x65\n\0", 8), u"a\n日\n"_s, {TextEncoding::Utf16LeNoBom, LineEnd::Lf}},
        {"utf16be-nobom", QByteArray("\0a\0\r\x65\xE5\0\r", 8), u"a\n日\n"_s, {TextEncoding::Utf16BeNoBom, LineEnd::Cr}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pathIn(QString::fromLatin1(c.name));
        writeBytes(path, c.bytes);
        const DocumentFile file = readDocumentFile(path);
        EXPECT_FALSE(file.rtf);
        EXPECT_EQ(file.text, c.text);
        EXPECT_EQ(file.format, c.format);
        EXPECT_TRUE(file.valid);
        EXPECT_EQ(file.recodedChars, 0);
        writeBack(path, file);
        // Comparing with the original bytes shows that the format read was enough to rebuild the
        // file: its byte order mark or the lack of one, its line ends, and whether the last line
        // had an end at all.
        EXPECT_EQ(hex(readBytes(path)), hex(c.bytes));
    }
}

TEST_F(DocumentFileTest, MixedLineEndsAreWrittenAsTheFirst)
{
    const QString mixed = pathIn(u"mixed"_s);
    // LF, CR LF and a lone CR in one file. CR LF must count as one break, so the text has three
    // line feeds, and the 8 bytes read become 7 when every break is written as the first one, LF.
    writeBytes(mixed, "a\n\x93\xFA\r\nb\r");
    const DocumentFile file = readDocumentFile(mixed);
    EXPECT_EQ(file.text, u"a\n日\nb\n"_s);
    EXPECT_EQ(file.format, (TextFormat{TextEncoding::ShiftJis, LineEnd::Lf}));
    writeBack(mixed, file);
    EXPECT_EQ(hex(readBytes(mixed)), hex("a\n\x93\xFA\nb\n"));
}

TEST_F(DocumentFileTest, ReportsBytesThatAreNotShiftJis)
{
    const QString bad = pathIn(u"bad.txt"_s);
    // The literal is split so that 'b' is not read as part of the hex escape. Each of the two bad
    // bytes becomes one U+FFFD, and the 'b' between them must survive, so a bad byte does not
    // swallow its neighbour.
    writeBytes(bad, "a\x80" "b\xfd");
    const DocumentFile file = readDocumentFile(bad);
    EXPECT_FALSE(file.valid);
    EXPECT_EQ(file.text, u"a\uFFFDb\uFFFD"_s);

    const QString good = pathIn(u"good.txt"_s);
    writeBytes(good, "ok");
    EXPECT_TRUE(readDocumentFile(good).valid);
}

TEST_F(DocumentFileTest, ReadsRtfWithItsFormattingUnlessPlainOnly)
{
    const QString path = fixture("rtf/japanese.rtf");
    const DocumentFile rtf = readDocumentFile(path);
    ASSERT_TRUE(rtf.rtf);
    // Fatal, because formatted is dereferenced below. An RTF file gives its content there and
    // leaves text empty.
    ASSERT_TRUE(rtf.formatted);
    EXPECT_TRUE(rtf.valid);
    EXPECT_TRUE(rtf.text.isEmpty());
    // Saved back as Shift-JIS with CR LF.
    EXPECT_EQ(rtf.format, TextFormat());
    EXPECT_EQ(rtf.formatted->toPlainText(), u"日本語の太字と斜体と下線。\n"
                                             "取消し線大きいと赤と緑 Arial café\n"
                                             "中央\n"
                                             "右寄せ\n"
                                             "表示アｶﾀｶﾅ €"_s);
    // Blocks count from 0, so 2 is the third paragraph, 中央. The mask drops the vertical flags that
    // may be set in the same value.
    EXPECT_EQ(rtf.formatted->findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);

    const DocumentFile plain = readDocumentFile(path, std::nullopt, true);
    EXPECT_FALSE(plain.rtf);
    EXPECT_FALSE(plain.formatted);
    EXPECT_TRUE(plain.text.startsWith(u"{\\rtf1\\ansi"_s));
    // The RTF source, read as text, is encoded in the default format, which ends lines with CR LF.
    // The fixture is brought to LF first and then to CR LF, so it may be stored with either, and
    // an existing CR LF does not turn into CR CR LF.
    EXPECT_EQ(encodeText(plain.text).bytes, readBytes(path).replace("\r\n", "\n").replace('\n', "\r\n"));
}

TEST_F(DocumentFileTest, TextThatOnlyLooksLikeRtfIsReadAsText)
{
    const QString path = pathIn(u"fake.rtf"_s);
    // Shares its first five characters with a real RTF file, but a letter follows where the
    // fixture above has a digit.
    writeBytes(path, "{\\rtfx not rtf");
    const DocumentFile file = readDocumentFile(path);
    EXPECT_FALSE(file.rtf);
    EXPECT_EQ(file.text, u"{\\rtfx not rtf"_s);
}

// A file read in the encoding asked is read as text in it, even one that
// looks like RTF or like another encoding.
TEST_F(DocumentFileTest, ReadsInTheEncodingAsked)
{
    const QString path = pathIn(u"asked.txt"_s);
    writeBytes(path, "{\\rtf1 \xA4\xA2}\n");
    const DocumentFile euc = readDocumentFile(path, TextEncoding::EucJp);
    EXPECT_FALSE(euc.rtf);
    EXPECT_EQ(euc.text, u"{\\rtf1 あ}\n"_s);
    EXPECT_EQ(euc.format, (TextFormat{TextEncoding::EucJp, LineEnd::Lf}));
    EXPECT_TRUE(euc.valid);
    // The same bytes in an encoding they do not fit. A4 and A2 are both continuation bytes without
    // a lead byte, so each gives its own U+FFFD; the read still returns its text and only clears
    // valid.
    const DocumentFile utf8 = readDocumentFile(path, TextEncoding::Utf8);
    EXPECT_FALSE(utf8.valid);
    EXPECT_EQ(utf8.text, u"{\\rtf1 \uFFFD\uFFFD}\n"_s);
}

// A file that cannot be read says why, before any of it is read.
TEST_F(DocumentFileTest, ReadingWhatCannotBeOpenedFailsAndSaysWhy)
{
    const QString fifo = pathIn(u"pipe"_s);
    // Opening a pipe for reading normally waits for a writer, and none ever comes here. The reader
    // has to look at the kind of file first, or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Sparse: as long as a file the editor cannot hold, without the disk.
    const QString huge = pathIn(u"huge.txt"_s);
    {
        QFile file(huge);
        // The cast comes before the addition, which would overflow an int. The length is
        // 2147483649 bytes, just past the 2047 MB named in the message.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(qint64(INT_MAX) + 2));
    }
    const QString locked = pathIn(u"locked.txt"_s);
    writeBytes(locked, "secret");
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);

    // As the command line gives it: café in Latin-1, é the byte E9.
    const QByteArray latin1 = QFile::encodeName(dir_.path()) + "/caf\xE9.txt";
    {
        // Made with the system call because QFile takes a QString, and a lone E9 is not UTF-8 and
        // would not pass through one unchanged.
        const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    struct Case {
        QString path;
        QString reason;
    };
    // A vector and not an array, since the row for the locked file is added only when the user is
    // not root.
    std::vector<Case> cases = {
        {pathIn(u"missing.txt"_s), u"ファイルがありません"_s},
        {QFile::decodeName(latin1), u"名前に UTF-8 として読めないバイトがあります"_s},
        {pathIn(u"no folder/missing.txt"_s), u"フォルダーがありません"_s},
        {dir_.path(), u"フォルダーです"_s},
        {fifo, u"ファイルではありません (デバイスかパイプです)"_s},
        {u"/dev/null"_s, u"ファイルではありません (デバイスかパイプです)"_s},
        {huge, u"ファイルが大きすぎます (開けるのは 2047 MB までのファイルです)"_s},
    };
    if (::geteuid() != 0) // root reads whatever it likes
        cases.push_back({locked, u"読み取りが許可されていません"_s});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            readDocumentFile(c.path);
            ADD_FAILURE() << "no error";
        } catch (const EFOpenError &e) {
            // The whole message is compared, so a wrong reason fails as much as a missing one.
            EXPECT_EQ(e.message(), u"ファイル "_s + c.path + u" は開けません ("_s + c.reason + u")"_s);
        }
    }
}

TEST_F(DocumentFileTest, WritesTheBytesGiven)
{
    // In Shift-JIS 纊 is FA 5C, whose second byte equals a backslash; the next line holds a real
    // backslash, and both must come out unchanged. The emoji is two UTF-16 units but one
    // character, so it gives a single 3F.
    const struct {
        const char *name;
        QString text;
        const char *bytes;
    } cases[] = {
        {"sjis", u"KUVO ｶﾅ\n①Ⅰ纊～\n\\~\n"_s,
         "4b 55 56 4f 20 b6 c5 0d 0a 87 40 87 54 fa 5c 81 60 0d 0a 5c 7e 0d 0a"},
        // What Shift-JIS cannot hold is written as '?'.
        {"unencodable", u"a\n"_s + QString::fromUcs4(U"\U0001F600") + u"b"_s, "61 0d 0a 3f 62"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pathIn(QString::fromLatin1(c.name));
        writeDocumentFile(path, encodeText(c.text).bytes);
        EXPECT_EQ(hex(readBytes(path)), c.bytes);
    }
}

TEST_F(DocumentFileTest, WriteFailureIsReported)
{
    // Missing folders are not created on the way: the write throws, and with another type than a
    // failed read does.
    EXPECT_THROW(writeDocumentFile(pathIn(u"no/such/folder/x.txt"_s), "x"), EFCreateError);
}

TEST_F(DocumentFileTest, ReadThenWriteKeepsTheBytes)
{
    const QString sample = fixture("codec/sample_sjis.txt");
    const DocumentFile file = readDocumentFile(sample);
    EXPECT_TRUE(file.valid);
    // Checks the decoding against a separate UTF-8 file. The round trip below would not notice a
    // wrong mapping that encoding then undoes. The text holds LF only, so CR LF is put back before
    // comparing.
    EXPECT_EQ(textWithCrLf(file.text), QString::fromUtf8(readBytes(fixture("codec/sample_utf8.txt"))));
    const QString path = pathIn(u"copy.txt"_s);
    writeBack(path, file);
    EXPECT_EQ(readBytes(path), readBytes(sample));
}

} // namespace
} // namespace kuvo
