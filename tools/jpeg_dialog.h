#pragma once
// The JPEG-to-BMP tool: pick a JPEG, see it, save it as a Windows bitmap.

#include "platform/dialog_form.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace kuvo {

class TForm9 : public TDialogForm {
public:
    explicit TForm9(QWidget *parent);

    QGroupBox *GroupBox1 = nullptr;
    QLabel *Preview = nullptr; // made anew by Button4Click
    QPushButton *Button1 = nullptr; // "変換"
    QPushButton *Button2 = nullptr; // "キャンセル"
    QPushButton *Button3 = nullptr; // "イメージ参照"
    QPushButton *Button4 = nullptr; // hidden: makes the preview

    // The picture-open dialog's file name: the source, kept between openings.
    QString OpenPictureFileName;
    int OpenPictureFilterIndex = 1;
    int SaveFilterIndex = 1;
    QString SaveFileName;
    // Decode to 8 bits per pixel (displays of 256 colours or fewer).
    bool EightBitDisplay() const;

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void FormClose();

protected:
    void done(int result) override;

private:
    void showPicture(const QImage &picture);
};

// The JPEG-to-BMP tool, created once at start-up.
extern TForm9 *Form9;

} // namespace kuvo
