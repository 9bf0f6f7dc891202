#pragma once
// The dialog that asks what to find in files (a folder, file-name patterns,
// the text and the find options), and, without the folder and patterns,
// what to find in every open document. A text that is no valid search (an
// expression with an error) or a folder that is not there is said in the
// dialog itself, and the dialog stays open. Its boxes list the texts,
// folders and patterns searched before, newest first.

#include "documents/search_fields.h"
#include "files/find_in_files.h"
#include "platform/dialog_form.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace kuvo {

class FindInFilesDialog : public TDialogForm {
public:
    enum class Scope { Files, OpenDocuments };
    FindInFilesDialog(QWidget *parent, Scope scope);

    QComboBox *Folder = nullptr;
    QPushButton *Browse = nullptr;   // 参照: the folder question
    QComboBox *Patterns = nullptr;
    QComboBox *What = nullptr;
    SearchOptionBoxes OptionBoxes;
    QLabel *StatusLine = nullptr;
    QPushButton *FindButton = nullptr; // the default button: Enter starts
    QPushButton *CloseButton = nullptr;

    // What the dialog was filled in with (folder and patterns for files only).
    FindInFilesRequest request() const;
    SearchOptions options() const;
    // Starts with the folder given when the field is still empty.
    void offerFolder(const QString &folder);
    // The lists and options kept between uses (folders and patterns for
    // files only). No patterns kept: *.txt.
    void SetFields(const FindInFilesFields &fields);
    FindInFilesFields Fields() const;

    // 検索: accepts when what is asked can be searched, the texts put at the
    // top of their lists; else says why.
    void FindClick();
    void BrowseClick();

private:
    Scope scope_;
};

} // namespace kuvo
