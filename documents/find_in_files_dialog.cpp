#include "documents/find_in_files_dialog.h"

#include "platform/native_path.h"
#include "platform/questions.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kuvo {

namespace {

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
    What = new QLineEdit(this);
    What->setObjectName(QStringLiteral("What"));
    grid->addWidget(labelFor(this, QStringLiteral("検索する文字列(&N):"), What), row, 0);
    grid->addWidget(What, row++, 1, 1, 2);
    if (scope == Scope::Files) {
        Folder = new QLineEdit(this);
        Folder->setObjectName(QStringLiteral("Folder"));
        Browse = new QPushButton(QStringLiteral("参照(&B)..."), this);
        Browse->setObjectName(QStringLiteral("Browse"));
        Browse->setAutoDefault(false);
        grid->addWidget(labelFor(this, QStringLiteral("フォルダー(&D):"), Folder), row, 0);
        grid->addWidget(Folder, row, 1);
        grid->addWidget(Browse, row++, 2);
        Patterns = new QLineEdit(QStringLiteral("*.txt"), this);
        Patterns->setObjectName(QStringLiteral("Patterns"));
        Patterns->setToolTip(QStringLiteral("「;」で区切って複数指定できます (例: *.txt;*.csv)"));
        grid->addWidget(labelFor(this, QStringLiteral("ファイル名(&M):"), Patterns), row, 0);
        grid->addWidget(Patterns, row++, 1, 1, 2);
        connect(Browse, &QPushButton::clicked, this, &FindInFilesDialog::BrowseClick);
    }
    const auto box = [this](const QString &text, const char *name) {
        auto *b = new QCheckBox(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    MatchCase = box(QStringLiteral("大文字と小文字を区別する(&C)"), "MatchCase");
    WholeWord = box(QStringLiteral("単語単位(&W)"), "WholeWord");
    Expression = box(QStringLiteral("正規表現(&E)"), "Expression");
    IgnoreWidth = box(QStringLiteral("全角と半角を区別しない(&H)"), "IgnoreWidth");
    IgnoreKana = box(QStringLiteral("ひらがなとカタカナを区別しない(&K)"), "IgnoreKana");
    auto *options = new QGridLayout;
    options->addWidget(MatchCase, 0, 0);
    options->addWidget(WholeWord, 1, 0);
    options->addWidget(Expression, 2, 0);
    options->addWidget(IgnoreWidth, 0, 1);
    options->addWidget(IgnoreKana, 1, 1);

    StatusLine = new QLabel(this);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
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
    SearchOptions o;
    o.matchCase = MatchCase->isChecked();
    o.wholeWord = WholeWord->isChecked();
    o.regularExpression = Expression->isChecked();
    o.ignoreWidth = IgnoreWidth->isChecked();
    o.ignoreKana = IgnoreKana->isChecked();
    return o;
}

FindInFilesRequest FindInFilesDialog::request() const
{
    FindInFilesRequest r;
    if (Folder)
        r.folder = Folder->text().trimmed();
    if (Patterns)
        r.patterns = Patterns->text();
    r.text = What->text();
    r.options = options();
    return r;
}

void FindInFilesDialog::offerFolder(const QString &folder)
{
    if (Folder && Folder->text().isEmpty())
        Folder->setText(folder);
}

void FindInFilesDialog::FindClick()
{
    const FindInFilesRequest r = request();
    const TextSearch search(r.text, r.options);
    if (!search.isValid()) {
        StatusLine->setText(search.problem());
        What->setFocus();
        if (search.errorOffset() >= 0)
            What->setCursorPosition(int(search.errorOffset()));
        return;
    }
    if (scope_ == Scope::Files && !pathFacts(r.folder).isDir) {
        StatusLine->setText(r.folder.isEmpty() ? QStringLiteral("フォルダーを指定してください")
                                               : QStringLiteral("フォルダー %1 がありません").arg(withStrayBytesShown(r.folder)));
        Folder->setFocus();
        return;
    }
    StatusLine->clear();
    accept();
}

void FindInFilesDialog::BrowseClick()
{
    QString folder = Folder->text();
    int filterIndex = 1;
    if (!ExecuteFileDialog(FileDialogKind::Folder, this, {}, filterIndex, folder, QStringLiteral("フォルダーの参照")))
        return;
    Folder->setText(folder);
}

} // namespace kuvo
