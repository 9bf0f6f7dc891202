#pragma once
// Every modal question the program asks goes through Questions, so a test can
// script the answers and nothing ever waits for a click.

#include "platform/text_encoding.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

class QDialog;
class QPrinter;
class QWidget;

namespace kuvo {

// Message box buttons, icons and answers, with the values callers know.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct MessageBoxRequest {
    QWidget *owner = nullptr;
    QString text;
    QString title;
    unsigned type = MB_OK; // buttons | icon
    unsigned buttons() const { return type & 0x0F; }
    unsigned icon() const { return type & 0xF0; }
};

// Folder: a folder is chosen (fileName is the folder; no filters).
enum class FileDialogKind { Open, OpenPicture, Save, Folder };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QWidget *owner = nullptr;
    QString title;
    // Filters as "description|pattern;pattern" pairs, the way the forms declare them.
    QStringList filters;
    int filterIndex = 1; // 1-based
    QString fileName;
    QString initialDir;
    QString defaultExt;
    // A save dialog that also offers the text's encoding and line ends,
    // starting with these.
    std::optional<TextFormat> format;
    // Whether a save dialog asks before a chosen file is replaced; off where
    // the caller asks itself, once it knows the name it writes.
    bool askBeforeReplacing = true;
};

struct FileDialogAnswer {
    bool accepted = false;
    QString fileName;
    int filterIndex = 1;
    // The encoding and line ends chosen, when the request offered them;
    // unset: the ones it started with.
    std::optional<TextFormat> format = std::nullopt;
};

struct FontDialogRequest {
    QWidget *owner = nullptr;
    QFont font;
    QColor color;
};

struct FontDialogAnswer {
    bool accepted = false;
    QFont font;
    QColor color;
};

struct ColorDialogRequest {
    QWidget *owner = nullptr;
    QColor color;
};

struct ColorDialogAnswer {
    bool accepted = false;
    QColor color;
};

class Questions {
public:
    virtual ~Questions() = default;
    virtual int messageBox(const MessageBoxRequest &request) = 0;
    virtual FileDialogAnswer fileDialog(const FileDialogRequest &request) = 0;
    virtual FontDialogAnswer fontDialog(const FontDialogRequest &request) = 0;
    virtual ColorDialogAnswer colorDialog(const ColorDialogRequest &request) = 0;
    // The platform's print dialog on printer; true when the user confirmed.
    virtual bool printDialog(QWidget *owner, QPrinter &printer) = 0;
    // One of the program's own forms, shown modally; returns its result code.
    virtual int showModal(QDialog &form) = 0;
};

// The real dialogs.
class QtQuestions : public Questions {
public:
    int messageBox(const MessageBoxRequest &request) override;
    FileDialogAnswer fileDialog(const FileDialogRequest &request) override;
    FontDialogAnswer fontDialog(const FontDialogRequest &request) override;
    ColorDialogAnswer colorDialog(const ColorDialogRequest &request) override;
    bool printDialog(QWidget *owner, QPrinter &printer) override;
    int showModal(QDialog &form) override;
};

Questions &questions();
// Installs q (not owned) and returns the one it replaces; nullptr restores the real dialogs.
Questions *setQuestions(Questions *q);

int MessageBoxA(QWidget *owner, const QString &text, const QString &title, unsigned type);

// A file dialog that keeps its state between uses, as the forms' dialogs do:
// it opens on fileName and filterIndex, and a confirmed choice is kept in them.
// With a format, the dialog offers the encoding and line ends too, starting
// with it, and a confirmed choice is kept in it. With initialDir, it starts
// in that folder whatever folder fileName names. askBeforeReplacing: see
// FileDialogRequest.
bool ExecuteFileDialog(FileDialogKind kind, QWidget *owner, const QStringList &filters, int &filterIndex,
                       QString &fileName, const QString &title = QString(), TextFormat *format = nullptr,
                       const QString &initialDir = QString(), bool askBeforeReplacing = true);

// A "name|patterns" filter as Qt's file dialog reads it, the patterns shown
// once: "テキストファイル(*.txt)|*.txt" -> "テキストファイル(*.txt)",
// "すべてのファイル|*.*" -> "すべてのファイル (*)" (all names, with a dot or not).
QString qtFilterOf(const QString &filter);

} // namespace kuvo
