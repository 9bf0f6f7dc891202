/*
 * Builds the dialog that asks what to search for, either in the files of a folder or in all open
 * documents, and checks the answers before it closes; the search itself is not run here. The scope
 * given at construction decides which fields exist, and the other methods test for the folder
 * field before they touch the fields that depend on it. Pressing the search button gathers the
 * fields into a request, tests it, and either shows the problem and keeps the dialog open or
 * remembers the entries and accepts. Histories and options pass in and out as one set of fields.
 */
#include "documents/find_in_files_dialog.h"

#include "platform/native_path.h"
#include "platform/questions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kuvo {

namespace {

const QString kDefaultPatterns = QStringLiteral("*.txt");

// The buddy makes the letter after & in the label a shortcut that moves the focus to the field.
QLabel *labelFor(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

FindInFilesDialog::FindInFilesDialog(QWidget *parent, Scope scope)
    : TDialogForm(parent,
                  scope == Scope::Files ? QStringLiteral("ファイルから検索")
                                        : QStringLiteral("開いているすべてのドキュメントから検索"),
                  scope == Scope::Files ? QSize(460, 250) : QSize(460, 190), false),
      scope_(scope)
{
    setObjectName(scope == Scope::Files ? QStringLiteral("FindInFilesDialog") : QStringLiteral("FindInDocumentsDialog"));
    auto *grid = new QGridLayout;
    int row = 0;
    What = newHistoryBox(this);
    What->setObjectName(QStringLiteral("What"));
    grid->addWidget(labelFor(this, QStringLiteral("検索する文字列(&N):"), What), row, 0);
    // Only the last widget of a row advances the counter. The box spans two columns, so it also
    // covers the one Browse takes in the folder row.
    grid->addWidget(What, row++, 1, 1, 2);
    if (scope == Scope::Files) {
        Folder = newHistoryBox(this);
        Folder->setObjectName(QStringLiteral("Folder"));
        Browse = new QPushButton(QStringLiteral("参照(&B)..."), this);
        Browse->setObjectName(QStringLiteral("Browse"));
        // In a QDialog a focused auto-default button takes Enter for itself; without that, Enter
        // still starts the search.
        Browse->setAutoDefault(false);
        grid->addWidget(labelFor(this, QStringLiteral("フォルダー(&D):"), Folder), row, 0);
        grid->addWidget(Folder, row, 1);
        grid->addWidget(Browse, row++, 2);
        Patterns = newHistoryBox(this);
        Patterns->setEditText(kDefaultPatterns);
        Patterns->setObjectName(QStringLiteral("Patterns"));
        Patterns->setToolTip(QStringLiteral("「;」で区切って複数指定できます (例: *.txt;*.csv)"));
        grid->addWidget(labelFor(this, QStringLiteral("ファイル名(&M):"), Patterns), row, 0);
        grid->addWidget(Patterns, row++, 1, 1, 2);
        connect(Browse, &QPushButton::clicked, this, &FindInFilesDialog::BrowseClick);
    }
    OptionBoxes = SearchOptionBoxes(this);
    auto *options = new QGridLayout;
    const auto boxes = OptionBoxes.all();
    // Fills downwards, three boxes to a column: the fifth box (i = 4) lands in row 1, column 1.
    for (int i = 0; i < int(boxes.size()); ++i)
        options->addWidget(boxes[i], i % 3, i / 3);

    StatusLine = new QLabel(this);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    // The messages can carry a folder name as typed, which QLabel would otherwise render as rich
    // text if it looked like markup.
    StatusLine->setTextFormat(Qt::PlainText);
    StatusLine->setWordWrap(true);

    FindButton = new QPushButton(QStringLiteral("検索(&S)"), this);
    FindButton->setObjectName(QStringLiteral("FindButton"));
    FindButton->setDefault(true);
    CloseButton = new QPushButton(QStringLiteral("閉じる"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FindButton);
    buttons->addWidget(CloseButton);

    auto *column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addLayout(options);
    column->addWidget(StatusLine);
    column->addStretch(1);
    column->addLayout(buttons);
    // Escape closes (QDialog's reject), Enter presses the default button.
    connect(FindButton, &QPushButton::clicked, this, &FindInFilesDialog::FindClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

SearchOptions FindInFilesDialog::options() const
{
    return OptionBoxes.options();
}

// For open documents the folder and patterns stay as the request initialises them. Only the folder
// is trimmed; spaces in the search text count as part of it.
FindInFilesRequest FindInFilesDialog::request() const
{
    FindInFilesRequest r;
    if (Folder)
        r.folder = Folder->currentText().trimmed();
    if (Patterns)
        r.patterns = Patterns->currentText();
    r.text = What->currentText();
    r.options = options();
    return r;
}

// Fills only an empty box, so a folder already entered is kept.
void FindInFilesDialog::offerFolder(const QString &folder)
{
    if (Folder && Folder->currentText().isEmpty())
        Folder->setEditText(folder);
}

void FindInFilesDialog::SetFields(const FindInFilesFields &fields)
{
    setHistory(*What, fields.texts);
    // Folder and Patterns are created together, so this one test covers both.
    if (Folder) {
        setHistory(*Folder, fields.folders);
        setHistory(*Patterns, fields.patterns);
        if (fields.patterns.isEmpty())
            Patterns->setEditText(kDefaultPatterns);
    }
    OptionBoxes.setOptions(fields.options);
}

FindInFilesFields FindInFilesDialog::Fields() const
{
    FindInFilesFields fields;
    fields.texts = historyOf(*What);
    if (Folder) {
        fields.folders = historyOf(*Folder);
        fields.patterns = historyOf(*Patterns);
    }
    fields.options = options();
    return fields;
}

void FindInFilesDialog::FindClick()
{
    const FindInFilesRequest r = request();
    const TextSearch search(r.text, r.options);
    if (!search.isValid()) {
        StatusLine->setText(search.problem());
        What->setFocus();
        // A negative offset means the problem has no position in the text, and the cursor stays
        // where it is.
        if (search.errorOffset() >= 0)
            What->lineEdit()->setCursorPosition(int(search.errorOffset()));
        return;
    }
    // The scope is tested first, so for open documents the null Folder below is never reached.
    if (scope_ == Scope::Files && !pathFacts(r.folder).isDir) {
        StatusLine->setText(r.folder.isEmpty() ? QStringLiteral("フォルダーを指定してください")
                                               : QStringLiteral("フォルダー %1 がありません").arg(withStrayBytesShown(r.folder)));
        Folder->setFocus();
        return;
    }
    StatusLine->clear();
    if (Folder) {
        // The trimmed path goes back into the box before it is remembered, so the history does not
        // gain a variant with stray spaces.
        Folder->setEditText(r.folder);
        rememberText(*Folder);
        rememberText(*Patterns);
    }
    rememberText(*What);
    accept();
}

void FindInFilesDialog::BrowseClick()
{
    QString folder = Folder->currentText();
    int filterIndex = 1;
    if (!ExecuteFileDialog(FileDialogKind::Folder, this, {}, filterIndex, folder, QStringLiteral("フォルダーの参照")))
        return;
    Folder->setEditText(folder);
}

} // namespace kuvo
