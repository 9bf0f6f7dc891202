// The JPEG-to-BMP tool as the user drives it: browse, preview, convert,
// through the main window's menu item and the scripted dialogs.

#include "app/forms.h"
#include "app/main_window.h"
#include "documents/message_owners.h"
#include "platform/test_files.h"
#include "support/app_fixture.h"
#include "tools/jpeg_dialog.h"

#include <QAction>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPixmap>
#include <QPushButton>

#include <cstdio>
#include <functional>
#include <jpeglib.h>
#include <jerror.h>

namespace kuvo::test {
namespace {

// KUVO_TEST_DATA has to be a macro holding a string literal, because it is joined to "/jpeg/" at
// compile time inside QStringLiteral.
QString fixture(const QString &name)
{
    return QStringLiteral(KUVO_TEST_DATA "/jpeg/") + name;
}

// Low byte first. The casts matter where char is signed: the bytes 0xF0 0x00 must give 240, not a
// negative number. The caller makes sure that at + 1 is still inside the array.
int le16(const QByteArray &b, int at)
{
    return std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8;
}

// Joins two 16-bit halves, low half first, so 00 01 00 00 gives 256. The work is done unsigned so
// that a high half with its top bit set can be shifted without overflowing int.
int le32(const QByteArray &b, int at)
{
    return int(std::uint32_t(le16(b, at)) | std::uint32_t(le16(b, at + 2)) << 16);
}

// What the header of a Windows bitmap file says.
struct BmpHeader {
    bool valid = false;
    int width = 0, height = 0, bitCount = 0, coloursUsed = 0;
};

BmpHeader headerOf(const QByteArray &bmp)
{
    BmpHeader h;
    // 54 bytes are the 14-byte file header plus the 40-byte info header. The length is tested
    // first, so the reads at 2 and 14 stay inside the data. The size stored at offset 2 must equal
    // the real length, which rules out a bitmap that was cut short or has leftovers behind it.
    if (bmp.size() < 54 || !bmp.startsWith("BM") || le32(bmp, 2) != bmp.size() || le32(bmp, 14) != 40)
        return h;
    h.valid = true;
    h.width = le32(bmp, 18);
    h.height = le32(bmp, 22);
    h.bitCount = le16(bmp, 28);
    h.coloursUsed = le32(bmp, 46);
    return h;
}

class JpegDialogTest : public RunningAppFixture {
protected:
    // Opens the tool from the main menu; script works it while it is open.
    void openTool(const std::function<void(TForm9 &)> &script)
    {
        // The script is queued before the menu item is triggered, because the dialog is worked
        // from inside trigger(). By the time openTool returns, the script has run and the tool is
        // closed, so scripts may capture the test's locals by reference.
        questions_.answerModal([script](QDialog &form) {
            // The cast is unchecked and relies on the menu item opening TForm9; the title test on
            // the next line is the check that the expected window came up.
            auto &tool = static_cast<TForm9 &>(form);
            EXPECT_EQ(tool.windowTitle(), QStringLiteral("簡易JPEG→BMP変換"));
            script(tool);
            // A failing ASSERT in a script returns from the script alone, so this click still
            // closes the tool and the test can go on to its end.
            tool.Button2->click(); // キャンセル closes it
            return int(tool.result());
        });
        Form2->JPEGBMP1->trigger();
        EXPECT_EQ(Form9->Preview, nullptr); // closing releases the preview
    }
    // failing: the error box is expected after the dialog.
    void browse(TForm9 &tool, const QString &file, bool failing = false)
    {
        // Answers are queued before the click, in the order in which the click will ask for them:
        // first the file dialog, then the error box.
        questions_.answerFile(file);
        if (failing)
            questions_.answerMessage(IDOK);
        tool.Button3->click();
    }
    void convert(TForm9 &tool, const QString &saveName, bool failing = false)
    {
        questions_.answerFile(saveName);
        if (failing)
            questions_.answerMessage(IDOK);
        tool.Button1->click();
    }
    // The error box's text for a failure that escaped a handler.
    void expectErrorBox(const QString &text)
    {
        // Looks at the latest question alone, so call it straight after the step that failed,
        // before another dialog is asked. The assertion guards last(), which needs a list that is
        // not empty.
        ASSERT_FALSE(questions_.asked().isEmpty());
        const AskedQuestion &q = questions_.asked().last();
        EXPECT_EQ(q.kind, QuestionKind::Message);
        EXPECT_EQ(q.title, QStringLiteral("KUVO TEXT EDITOR"));
        EXPECT_EQ(q.text, text);
        EXPECT_EQ(q.type, unsigned(MB_OK | MB_ICONERROR));
    }
    static bool previewShowsPicture(const TForm9 &tool)
    {
        // A missing label and a label without a pixmap both count as showing nothing.
        return tool.Preview && !tool.Preview->pixmap().isNull();
    }

    // Built on questions_ of the base class, which is constructed before this member. A test reads
    // from it which window a message box belonged to.
    MessageOwners owners_{questions_};
};

// Convert without a source must stop at an error box owned by the tool, before it asks for a name
// to save under.
TEST_F(JpegDialogTest, ConvertBeforeAnySourceSaysSo)
{
    openTool([&](TForm9 &tool) {
        // The label exists from the moment the tool opens; what is absent before browsing is its
        // picture.
        ASSERT_NE(tool.Preview, nullptr);
        EXPECT_FALSE(previewShowsPicture(tool));
        questions_.answerMessage(IDOK);
        tool.Button1->click();
        ASSERT_EQ(questions_.messages(), QStringList({QStringLiteral("エラー: 変換元のイメージが登録されていません")}));
        EXPECT_EQ(questions_.asked().last().type, unsigned(MB_OK | MB_ICONERROR));
        EXPECT_EQ(owners_.owners.value(0), &tool);
    });
    // No save dialog was asked.
    for (const AskedQuestion &q : questions_.asked())
        EXPECT_NE(q.kind, QuestionKind::File);
}

// The name rule is to append .bmp unless the name already ends in it, whatever the case. So
// scan.BMP stays as typed, while 写真.txt becomes 写真.txt.bmp: a different extension is kept, not
// replaced. The first two cases write the same file, so the second also overwrites a real bitmap.
TEST_F(JpegDialogTest, SaveNameGetsBmpUnlessItEndsInIt)
{
    struct Case {
        QString typed;
        QString written;
    };
    const Case cases[] = {
        {QStringLiteral("photo"), QStringLiteral("photo.bmp")},
        {QStringLiteral("photo.bmp"), QStringLiteral("photo.bmp")},
        {QStringLiteral("scan.BMP"), QStringLiteral("scan.BMP")},
        {QStringLiteral("写真.txt"), QStringLiteral("写真.txt.bmp")},
    };
    // An existing file of the resulting name is replaced.
    ASSERT_TRUE(writeBytes(pathIn(QStringLiteral("photo.bmp")), "old contents"));
    const QString source = fixture(QStringLiteral("photo_64x48.jpg"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        openTool([&](TForm9 &tool) {
            // The answer is given as a function so that the request itself can be checked: its
            // kind, its owner and its filters.
            questions_.answerFile([&](const FileDialogRequest &r) {
                EXPECT_EQ(r.kind, FileDialogKind::OpenPicture);
                EXPECT_EQ(r.owner, &tool);
                EXPECT_EQ(r.filters, QStringList({QStringLiteral("JPEG イメージファイル (*.jpg)|*.jpg;*.jpeg")}));
                return FileDialogAnswer{true, source, 1};
            });
            // Clicked directly, since browse() would queue a second file answer that nobody asks
            // for.
            tool.Button3->click();
            ASSERT_TRUE(previewShowsPicture(tool));
            EXPECT_EQ(tool.Preview->pixmap().size(), QSize(64, 48));
            EXPECT_EQ(tool.Preview->parentWidget(), tool.GroupBox1);
            // (Watched, not compared by address: a new label may take the old one's.)
            const QPointer<QLabel> shown(tool.Preview);

            questions_.answerFile([&](const FileDialogRequest &r) {
                EXPECT_EQ(r.kind, FileDialogKind::Save);
                EXPECT_EQ(r.filters, QStringList({QStringLiteral("Bitmapで保存(*.bmp)|*.bmp")}));
                // With no default extension in the request, the dialog is not asked to complete
                // the name, so the .bmp on the written file is the tool's own doing.
                EXPECT_TRUE(r.defaultExt.isEmpty());
                return FileDialogAnswer{true, pathIn(c.typed), 1};
            });
            tool.Button1->click();
            // A fresh, empty preview; the tool stays open and keeps its source.
            ASSERT_NE(tool.Preview, nullptr);
            EXPECT_TRUE(shown.isNull()) << "the old preview is still there";
            EXPECT_FALSE(previewShowsPicture(tool));
            EXPECT_EQ(tool.OpenPictureFileName, source);
        });
        // A valid header also shows that "old contents" is gone, as that text does not start with
        // BM.
        const BmpHeader h = headerOf(readBytes(pathIn(c.written)));
        EXPECT_TRUE(h.valid);
        EXPECT_EQ(h.width, 64);
        EXPECT_EQ(h.height, 48);
        EXPECT_EQ(h.bitCount, 24);
    }
    EXPECT_TRUE(questions_.messages().isEmpty());
}

// The source name outlives closing the tool, but the preview does not. The second session converts
// without browsing, and three conversions of one source must give identical bytes.
TEST_F(JpegDialogTest, ReopeningConvertsTheSameSourceWithAnEmptyPreview)
{
    openTool([&](TForm9 &tool) {
        browse(tool, fixture(QStringLiteral("rgb_420_37x23.jpg")));
        convert(tool, pathIn(QStringLiteral("first")));
        EXPECT_FALSE(previewShowsPicture(tool));
        // Converting again right away converts the same source.
        convert(tool, pathIn(QStringLiteral("again")));
    });
    openTool([&](TForm9 &tool) {
        EXPECT_FALSE(previewShowsPicture(tool));
        convert(tool, pathIn(QStringLiteral("second")));
    });
    const QByteArray first = readBytes(pathIn(QStringLiteral("first.bmp")));
    // The first file is checked by itself, so that three equal but wrong results cannot pass the
    // comparisons below.
    EXPECT_TRUE(headerOf(first).valid);
    EXPECT_EQ(headerOf(first).width, 37);
    EXPECT_EQ(readBytes(pathIn(QStringLiteral("again.bmp"))), first);
    EXPECT_EQ(readBytes(pathIn(QStringLiteral("second.bmp"))), first);
}

// Cancelling must leave the very same label in place with its picture. Both are tested because a
// conversion that went through puts an empty label there, which could happen to get the old
// address.
TEST_F(JpegDialogTest, CancellingTheSaveDialogKeepsThePreview)
{
    openTool([&](TForm9 &tool) {
        browse(tool, fixture(QStringLiteral("photo_64x48.jpg")));
        const QLabel *shown = tool.Preview;
        ASSERT_TRUE(previewShowsPicture(tool));
        questions_.cancelFile();
        tool.Button1->click();
        EXPECT_EQ(tool.Preview, shown);
        EXPECT_TRUE(previewShowsPicture(tool));
    });
    // No save name was given, so the check is for names containing .bmp in the whole program
    // folder.
    EXPECT_TRUE(folderEntries(programFolder()).filter(QStringLiteral(".bmp")).isEmpty());
}

// Preview and conversion fail independently. The first two sources fail in both. The bitmap and
// the file removed later are shown by the preview and fail when converted. In no case may an
// output file or a part of one remain.
TEST_F(JpegDialogTest, UnreadableSourcesAreReportedAndWriteNothing)
{
    const QString missing = pathIn(QStringLiteral("gone.jpg"));
    struct Case {
        const char *what;
        QString name;
        QByteArray bytes;      // empty: copy nothing, the file is removed before converting
        QString browseError;   // empty: the preview shows it
        QString convertError;
    };
    const QByteArray photo = readBytes(fixture(QStringLiteral("photo_64x48.jpg")));
    // The design's words, the file and libjpeg's reason.
    auto jpegError = [this](int code, const char *name, const char *reason) {
        // The code is filled in first, then the path and the reason in one call. That call
        // replaces both markers in a single pass, so a percent sign followed by a digit in the
        // path is not taken for a marker.
        return QStringLiteral("JPEG エラー #%1: %2 (%3)").arg(code).arg(pathIn(QString::fromLatin1(name)),
                                                                       QString::fromLatin1(reason));
    };
    // 0x54 0x68 are the letters "Th" that begin the text written below; the bitmap's 0x42 0x4d are
    // "BM".
    const QString notJpeg = jpegError(JERR_NO_SOI, "text.jpg", "Not a JPEG file: starts with 0x54 0x68");
    // For libjpeg an early end of data is a warning after which it can carry on with made-up data.
    // The tool is expected to report it as a failure.
    const QString cut = jpegError(JWRN_JPEG_EOF, "cut.jpg", "Premature end of JPEG file");
    const Case cases[] = {
        {"text named .jpg", QStringLiteral("text.jpg"), "This is no picture.\r\n", notJpeg, notJpeg},
        {"cut short", QStringLiteral("cut.jpg"), photo.left(photo.size() / 2), cut, cut},
        {"a bitmap the preview shows", QStringLiteral("picture.bmp"),
         readBytes(fixture(QStringLiteral("rgb_420_37x23.bmp"))), QString(),
         jpegError(JERR_NO_SOI, "picture.bmp", "Not a JPEG file: starts with 0x42 0x4d")},
        {"removed after browsing", QStringLiteral("gone.jpg"), photo, QString(),
         QStringLiteral("ファイル %1 は開けません (ファイルがありません)").arg(missing)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = pathIn(c.name);
        // The file that is to vanish is written as well, because browsing has to succeed before it
        // is removed.
        ASSERT_TRUE(writeBytes(source, c.bytes));
        openTool([&](TForm9 &tool) {
            browse(tool, source, !c.browseError.isEmpty());
            if (!c.browseError.isEmpty()) {
                // Must come before convert(), whose error box would then be the last question.
                expectErrorBox(c.browseError);
                EXPECT_FALSE(previewShowsPicture(tool));
            } else {
                EXPECT_TRUE(previewShowsPicture(tool));
            }
            // The name becomes the source even when the preview could not show it, which is why
            // the conversion below reports on this same file.
            EXPECT_EQ(tool.OpenPictureFileName, source);
            if (source == missing)
                QFile::remove(source);
            // (Watched, not compared by address: a new label may take the old one's.)
            const QPointer<QLabel> shown(tool.Preview);
            // The save name is still asked for and answered; the unreadable source shows up after
            // that.
            convert(tool, pathIn(QStringLiteral("out")), true);
            expectErrorBox(c.convertError);
            EXPECT_EQ(tool.Preview, shown); // the preview stays as it was
        });
        // Neither the bitmap nor a temporary file of it.
        for (const QString &entry : folderEntries(programFolder()))
            EXPECT_FALSE(entry.startsWith(QStringLiteral("out"))) << entry.toStdString();
    }
}

// The preview picks its reader by extension and refuses .xyz, while the conversion goes by the
// contents. A refused file therefore replaces the source but not the picture on show.
TEST_F(JpegDialogTest, UnknownExtensionIsReportedButBecomesTheSource)
{
    const QString odd = pathIn(QStringLiteral("picture.xyz"));
    ASSERT_TRUE(writeBytes(odd, readBytes(fixture(QStringLiteral("rgb_444_24x16.jpg")))));
    openTool([&](TForm9 &tool) {
        browse(tool, fixture(QStringLiteral("photo_64x48.jpg")));
        const QLabel *shown = tool.Preview;
        browse(tool, odd, true);
        expectErrorBox(QStringLiteral("拡張子 .xyz の画像形式は処理できません。"));
        EXPECT_EQ(tool.OpenPictureFileName, odd);
        // The preview keeps what it showed.
        EXPECT_EQ(tool.Preview, shown);
        ASSERT_TRUE(previewShowsPicture(tool));
        // 64x48 belongs to the first picture. The refused one is 24x16, so the size tells the two
        // apart.
        EXPECT_EQ(tool.Preview->pixmap().size(), QSize(64, 48));
        // The conversion reads the file itself: it is a JPEG.
        convert(tool, pathIn(QStringLiteral("odd")));
    });
    const BmpHeader h = headerOf(readBytes(pathIn(QStringLiteral("odd.bmp"))));
    EXPECT_TRUE(h.valid);
    EXPECT_EQ(h.width, 24);
    EXPECT_EQ(h.height, 16);
}

// The source decides the depth: greyscale gives 8 bits with a palette of pure greys, colour gives
// 24 bits.
TEST_F(JpegDialogTest, GreyscaleGivesAnEightBitGreyBitmap)
{
    struct Case {
        const char *file;
        int width, height, bitCount;
    };
    const Case cases[] = {
        {"grey_33x17.jpg", 33, 17, 8},
        {"grey_ramp_256x4.jpg", 256, 4, 8},
        {"rgb_422_40x24.jpg", 40, 24, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // The name ends in .out, so the tool appends .bmp, as in grey_33x17.jpg.out.bmp, and the
        // result is read back under that name.
        const QString out = pathIn(QString::fromLatin1(c.file) + QStringLiteral(".out"));
        openTool([&](TForm9 &tool) {
            browse(tool, fixture(QString::fromLatin1(c.file)));
            convert(tool, out);
        });
        const QByteArray bmp = readBytes(out + QStringLiteral(".bmp"));
        const BmpHeader h = headerOf(bmp);
        ASSERT_TRUE(h.valid);
        EXPECT_EQ(h.width, c.width);
        EXPECT_EQ(h.height, c.height);
        EXPECT_EQ(h.bitCount, c.bitCount);
        if (c.bitCount == 8) {
            EXPECT_GT(h.coloursUsed, 1);
            EXPECT_LE(h.coloursUsed, 236);
            for (int i = 0; i < h.coloursUsed; ++i) {
                // The palette follows the 54 header bytes at four bytes an entry, so entry 10
                // starts at offset 94.
                const char *entry = bmp.constData() + 54 + 4 * i; // blue, green, red, 0
                EXPECT_TRUE(entry[0] == entry[1] && entry[1] == entry[2]) << "palette entry " << i;
            }
        }
    }
    EXPECT_TRUE(questions_.messages().isEmpty());
}

} // namespace
} // namespace kuvo::test
