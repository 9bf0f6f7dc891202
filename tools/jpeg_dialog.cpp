/*
 * Lets the user pick a picture, shows it stretched in a preview label, and converts the picked
 * file to a BMP. Button3Click stores the chosen path in OpenPictureFileName and draws the preview;
 * Button1Click later hands that same path to ConvertJpegToBmp, which decodes the file again
 * instead of reusing the preview image. The preview label is disposable: Button4Click replaces it,
 * and closing the dialog deletes it while the stored path stays.
 */
#include "tools/jpeg_dialog.h"

#include "platform/atomic_file.h"
#include "platform/error_box.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/questions.h"
#include "tools/jpeg_decoder.h"
#include "tools/jpeg_to_bmp.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cerrno>

namespace kuvo {

TForm9 *Form9 = nullptr;

namespace {

// The picture kinds the preview can show, by extension.
bool isJpegExtension(const QString &ext)
{
    // The match is exact, so callers pass the suffix lower-cased and without its dot: "A.JPG" must
    // arrive as "jpg".
    return ext == QStringLiteral("jpg") || ext == QStringLiteral("jpeg");
}

bool isOtherPictureExtension(const QString &ext)
{
    return ext == QStringLiteral("bmp") || ext == QStringLiteral("ico");
}

// Reads through colourAt, so 8-bit palette pictures and 24-bit ones take the same path.
QImage imageOf(const Picture &picture)
{
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < picture.width; ++x)
        {
            const Rgb c = picture.colourAt(x, y);
            line[x] = qRgb(c.r, c.g, c.b);
        }
    }
    return image;
}

} // namespace

TForm9::TForm9(QWidget *parent) : TDialogForm(parent, QStringLiteral("簡易JPEG→BMP変換"), {261, 286})
{
    GroupBox1 = new QGroupBox(QStringLiteral("変換するJPEGイメージ"), this);
    GroupBox1->setGeometry(8, 8, 245, 233);
    // Button4Click adds the preview through GroupBox1->layout(), which is null without this line.
    new QVBoxLayout(GroupBox1);
    Button4 = new QPushButton(QStringLiteral("呼び出し"), GroupBox1);
    Button4->setVisible(false);
    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setGeometry(8, 251, 75, 25);
    Button3 = new QPushButton(QStringLiteral("イメージ参照"), this);
    Button3->setGeometry(93, 251, 75, 25);
    Button1 = new QPushButton(QStringLiteral("変換"), this);
    Button1->setGeometry(178, 251, 75, 25);
    // Push buttons in a dialog are auto-default, so Enter would otherwise press one of them.
    for (QPushButton *b : {Button1, Button2, Button3})
        b->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, guardedSlot(this, &TForm9::Button1Click));
    connect(Button2, &QPushButton::clicked, this, guardedSlot(this, &TForm9::Button2Click));
    connect(Button3, &QPushButton::clicked, this, guardedSlot(this, &TForm9::Button3Click));
    connect(Button4, &QPushButton::clicked, this, guardedSlot(this, &TForm9::Button4Click));
}

bool TForm9::EightBitDisplay() const
{
    const QScreen *s = screen();
    // With no screen known the answer is false, which selects the full-colour conversion.
    return s && s->depth() <= 8;
}

void TForm9::Button4Click()
{
    // Deleting a child widget also takes it out of its layout, so the box holds one preview at a
    // time; on the first call the pointer is null and delete does nothing.
    delete Preview;
    Preview = new QLabel(GroupBox1);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setScaledContents(true); // stretched, proportions not kept
    // An explicit minimum overrides the label's own hint, which grows with the pixmap, so a large
    // picture can still shrink to the box.
    Preview->setMinimumSize(1, 1);
    GroupBox1->layout()->addWidget(Preview);
}

void TForm9::showPicture(const QImage &picture)
{
    if (!Preview)
        Button4Click();
    Preview->setPixmap(QPixmap::fromImage(picture));
}

void TForm9::Button3Click()
{
    if (!ExecuteFileDialog(FileDialogKind::OpenPicture, this,
                           {QStringLiteral("JPEG イメージファイル (*.jpg)|*.jpg;*.jpeg")}, OpenPictureFilterIndex,
                           OpenPictureFileName))
        return;
    const QString &source = OpenPictureFileName;
    const QString ext = QFileInfo(source).suffix().toLower();
    if (isJpegExtension(ext)) {
        // Decoding finishes before the label is touched, so a decode that throws leaves the
        // previous preview showing.
        showPicture(imageOf(decodeJpegFile(source)));
    } else if (isOtherPictureExtension(ext)) {
        QImage image;
        // QImage::load reports only true or false, so a path that is not a regular file is caught
        // first and gets its own reason.
        if (!QFileInfo(source).isFile())
            throw EFOpenError(source, whyNotRead(source, ENOENT));
        if (!image.load(source))
            throw EFOpenError(source, QStringLiteral("画像として読めません"));
        showPicture(image);
    } else {
        throw KuvoError(QStringLiteral("拡張子 .%1 の画像形式は処理できません").arg(QFileInfo(source).suffix()));
    }
}

void TForm9::Button1Click()
{
    if (OpenPictureFileName.isEmpty()) {
        MessageBoxA(this, QStringLiteral("変換元のイメージが登録されていません"), QStringLiteral("エラー"),
                    MB_OK | MB_ICONERROR);
        return;
    }
    if (!ExecuteFileDialog(FileDialogKind::Save, this, {QStringLiteral("Bitmapで保存(*.bmp)|*.bmp")}, SaveFilterIndex,
                           SaveFileName))
        return;
    // ".bmp" is added unless the name already ends in it.
    ConvertJpegToBmp(OpenPictureFileName, WithExtension(SaveFileName, QStringLiteral(".bmp")), EightBitDisplay());
    // Reached only if the conversion did not throw. The fresh label blanks the preview, but the
    // source path remains for another conversion.
    Button4Click();
}

void TForm9::Button2Click()
{
    reject();
}

void TForm9::FormClose()
{
    delete Preview;
    // showPicture tests this pointer and Button4Click deletes it, so it must not dangle.
    Preview = nullptr;
}

// Qt's accept() and reject() both end here, so the preview is dropped whichever way the dialog
// finishes.
void TForm9::done(int result)
{
    FormClose();
    TDialogForm::done(result);
}

} // namespace kuvo
