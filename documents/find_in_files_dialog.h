#pragma once
// The dialog that asks what to find in files (a folder, file-name patterns,
// the text and the find options), and, without the folder and patterns,
// what to find in every open document. A text that is no valid search (an
// expression with an error) or a folder that is not there is said in the
// dialog itself, and the dialog stays open.

#include "files/find_in_files.h"
#include "platform/dialog_form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kuvo {

class FindInFilesDialog : public TDialogForm {
public:
    enum class Scope { Files, OpenDocuments };
    FindInFilesDialog(QWidget *parent, Scope scope);

    QLineEdit *Folder = nullptr;
    QPushButton *Browse = nullptr;   // 参照: the folder question
    QLineEdit *Patterns = nullptr;
    QLineEdit *What = nullptr;
    QCheckBox *MatchCase = nullptr, *WholeWord = nullptr, *Expression = nullptr, *IgnoreWidth = nullptr,
              *IgnoreKana = nullptr;
    QLabel *StatusLine = nullptr;
    QPushButton *FindButton = nullptr; // the default button: Enter starts
    QPushButton *CloseButton = nullptr;

    // What the dialog was filled in with (folder and patterns for files only).
    FindInFilesRequest request() const;
    SearchOptions options() const;
    // Starts with the folder given when the field is still empty.
    void offerFolder(const QString &folder);

    // 検索: accepts when what is asked can be searched; else says why.
    void FindClick();
    void BrowseClick();

private:
    Scope scope_;
};

} // namespace kuvo
