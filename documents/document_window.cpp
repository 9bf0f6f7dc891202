#include "documents/document_window.h"

#include "documents/document_commands.h"
#include "documents/editor_file.h"
#include "view/kuvo_edit.h"
#include "files/recovery_copies.h"
#include "text/text_document.h"
#include "platform/colors.h"
#include "platform/error_box.h"
#include "platform/errors.h"
#include "platform/find_dialog.h"
#include "platform/fonts.h"
#include "platform/native_path.h"
#include "platform/paths.h"
#include "platform/questions.h"
#include "platform/read_only.h"
#include "platform/sjis.h"
#include "platform/workspace.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>

namespace kuvo {

namespace {

// The file as it stands on disk; size -1 when there is none.
TForm1::DiskStamp stampOf(const QString &path)
{
    return {fileStamp(path), SameFileName(path)};
}

const QString kUntitled = QStringLiteral("新規テキスト文書");

// How long after the last change a recovery copy is written.
constexpr int kRecoveryDelayMs = 3000;

bool isInside(QWidget *w, QWidget *window)
{
    for (; w; w = w->parentWidget())
        if (w == window)
            return true;
    return false;
}


} // namespace

std::optional<int> SaveTypeOf(const QString &name)
{
    for (int i = 0; i < SaveTypes().size(); ++i) {
        const SaveType &type = SaveTypes().at(i);
        if (WithExtension(name, type.extension, type.filter.section(u'|', 1)) == name)
            return i + 1;
    }
    return std::nullopt;
}

const QList<SaveType> &SaveTypes()
{
    static const QList<SaveType> types = {
        {QStringLiteral("テキストファイル(*.txt)|*.txt"), QStringLiteral(".txt")},
        {QStringLiteral("HTMLファイル(*.html;*.htm;*.shtml)|*.html;*.htm;*.shtml"), QStringLiteral(".html")},
        {QStringLiteral("CGIファイル(*.cgi)|*.cgi"), QStringLiteral(".cgi")},
        {QStringLiteral("ヘッダファイル(*.h)|*.h"), QStringLiteral(".h")},
        {QStringLiteral("Cファイル(*.c)|*.c"), QStringLiteral(".c")},
        {QStringLiteral("ワード文書(*.doc)|*.doc"), QStringLiteral(".doc")},
    };
    return types;
}

TForm1::TForm1(Workspace &owner) : TMDIChild(nullptr), owner_(owner)
{
    setFont(pixelFont(kPGothic, 12));
    setWindowIcon(QIcon(QStringLiteral(":/kuvo/icons/kuvo.svg")));
    auto *client = new QWidget;
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);

    // The hidden buttons the main window presses by handle; never seen.
    GroupBox1 = new QGroupBox(client);
    GroupBox1->setGeometry(8, 8, 1, 9);
    GroupBox1->setVisible(false);
    Button4 = new QPushButton(QStringLiteral("SaveAs"), GroupBox1);
    Button13 = new QPushButton(QStringLiteral("Save"), GroupBox1);
    Button14 = new QPushButton(QStringLiteral("FindDown"), GroupBox1);
    connect(Button4, &QPushButton::clicked, this, guardedSlot(this, &TForm1::Button4Click));
    connect(Button13, &QPushButton::clicked, this, guardedSlot(this, &TForm1::Button13Click));
    connect(Button14, &QPushButton::clicked, this, guardedSlot(this, &TForm1::Button14Click));
    setWidget(client);
    FindDialog1 = new TFindDialog(this);
    connect(FindDialog1, &TFindDialog::find, this, guardedSlot(this, &TForm1::FindDialog1Find));
    // Closing the dialog with Escape (or its close button) ends the highlight.
    connect(FindDialog1, &QDialog::rejected, this, [this] { Editor->setHighlightedText({}); });

    owner_.AddDocumentWindow(*this);
    PlaceByDefault();
    guarded([this] { FormCreate(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Focus coming back into this window from elsewhere activates it again.
        if (isInside(now, this) && !isInside(old, this) && !isClosing())
            guarded([this] { FormActivate(); });
    });
    show();
    owner_.ActivateDocumentWindow(*this);
    Editor->setFocus(); // typing goes to the new document at once
}

void TForm1::PlaceByDefault()
{
    // Like the desktop's default for a new child window: most of the
    // document area, each new window a step further down and right.
    const QSize area = owner_.DocumentAreaSize();
    const int step = 24 * ((owner_.MDIChildCount() - 1) % 8);
    const QSize size(std::max(area.width() * 3 / 4, 320), std::max(area.height() * 3 / 4, 200));
    setGeometry(step, step, size.width(), size.height());
}

TForm1::~TForm1()
{
    // Focus moves while the windows are torn down; this one no longer listens.
    disconnect(qApp, nullptr, this, nullptr);
}

void TForm1::FormCreate()
{
    owner_.SetDocumentCommandsEnabled(true);
    Editor = new KuvoEdit(widget());
    widget()->layout()->addWidget(Editor);
    widget()->setFocusProxy(Editor);
    Editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Editor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { owner_.ShowEditorMenu(Editor->viewport()->mapToGlobal(at)); });
    connect(Editor, &KuvoEdit::Change, this, guardedSlot(this, &TForm1::EditorChange));
    connect(Editor->document(), &TextDocument::contentsChange, this, [this] { ++textChanges_; });

    RecoveryId = owner_.Recovery().newDocument();
    recoveryTimer_ = new QTimer(this);
    recoveryTimer_->setSingleShot(true);
    recoveryTimer_->setInterval(kRecoveryDelayMs);
    connect(recoveryTimer_, &QTimer::timeout, this, guardedSlot(this, &TForm1::KeepRecoveryCopy));
    connect(Editor, &KuvoEdit::Change, recoveryTimer_, qOverload<>(&QTimer::start));
    connect(Editor->document(), &TextDocument::modificationChanged, this, [this](bool modified) {
        if (!modified)
            owner_.Recovery().remove(RecoveryId);
        owner_.ShowDocumentModified(*this, modified);
    });
    // The caret's column and line follow it however it moves (keys, the
    // mouse, find, a position set by the program), measured once per turn
    // of the event loop: a held arrow key costs one look-up per repeat,
    // however many moves a command makes.
    caretTimer_ = new QTimer(this);
    caretTimer_->setSingleShot(true);
    caretTimer_->setInterval(0);
    connect(caretTimer_, &QTimer::timeout, this, guardedSlot(this, &TForm1::EditorChange));
    connect(Editor, &KuvoTextView::cursorPositionChanged, caretTimer_, qOverload<>(&QTimer::start));
    connect(Editor, &KuvoTextView::layoutCompleted, caretTimer_, qOverload<>(&QTimer::start));
    // Counts that wait for background work are cleared when it begins.
    connect(Editor, &KuvoTextView::backgroundWorkStarted, this, guardedSlot(this, &TForm1::EditorChange));
    connect(Editor, &KuvoEdit::KeyDown, this, [this] { guarded([this] { EditorKeyDown(); }); });
    connect(Editor, &KuvoEdit::KeyUp, this, [this] { guarded([this] { EditorKeyUp(); }); });
    connect(Editor, &KuvoTextView::overwriteModeChanged, this,
            [this](bool overwrite) { owner_.ShowTypingMode(overwrite); });

    ImeColors colours = Editor->GetImeColor();
    const TColor table[4][2] = {{0xFF0000, 0xFFFFFF}, {0x000000, 0xFFFF00}, {0xFF0000, 0xFFFFFF}, {0xFFFFFF, 0xFF0000}};
    for (int i = 0; i < 4; ++i) {
        colours[i].crText = ColorToQColor(table[i][0], Editor->palette());
        colours[i].crBackground = ColorToQColor(table[i][1], Editor->palette());
    }
    Editor->SetImeColor(colours);

    // The font's size and colour come from the settings dialog's fields as
    // they stand now; a bad colour text is reported, the document goes on.
    // Unless the user chose a colour, the text is drawn in the palette's
    // text colour, light on a dark palette, and follows the palette as it
    // changes (the editor's default).
    QFont font = Editor->Font();
    font.setPointSize(owner_.NewDocumentFontSize());
    Editor->SetFont(font);
    const TColor colour = owner_.NewDocumentFontColor(); // a bad text throws here
    if (!owner_.NewDocumentFontColorFollowsPalette())
        Editor->SetFontColor(ColorToQColor(colour, Editor->palette()));
}

void TForm1::showEvent(QShowEvent *event)
{
    TMDIChild::showEvent(event);
    if (!shown_) {
        shown_ = true;
        guarded([this] { FormShow(); });
    }
}

void TForm1::FormShow()
{
    UntitledName = kUntitled + QString::number(owner_.MDIChildCount());
}

void TForm1::OfferReloadIfChanged()
{
    if (Stamp.file.isEmpty())
        return;
    const DiskStamp now = stampOf(Stamp.file);
    if (now.size < 0 || now == Stamp || now == KeptChange)
        return; // gone (saving makes it again), unchanged, or a change the user kept
    // The window is activated again while a question shows (its focus
    // moves): one question is enough. A save asking about the file is
    // answered first; it leaves the file and the document alike, or the
    // change is offered the next time.
    if (asking_)
        return;
    const QScopedValueRollback asking(asking_, true);
    QString message = QStringLiteral("ファイル %1 は他のプログラムで変更されています。読み込み直しますか？").arg(Stamp.file);
    if (Editor->Modified())
        message += QStringLiteral("\n読み込み直すと、この文書の保存していない変更は失われます。");
    if (MessageBoxA(this, message, QStringLiteral("ファイルの変更"), MB_YESNO | MB_ICONQUESTION) == IDYES)
        LoadFile(Stamp.file);
    else
        KeptChange = now;
}

void TForm1::FormActivate()
{
    OfferReloadIfChanged();
    owner_.SetDocumentButtons(Handle(Button4), Handle(Button13), Handle(Button14));
    EditorChange();
    owner_.ShowCaption(Caption());
    ShowFormatInHintBar();
    owner_.ShowFontInIndicators(Editor->Font());
    owner_.ShowTypingMode(Editor->overwriteMode());
    owner_.ShowWritingDirection();
    owner_.ShowDocumentModified(*this, Editor->Modified());
}

void TForm1::EditorChange()
{
    // While a big file goes in or a font reaches every paragraph, the counts
    // are not known: the panels stay empty until the change that comes when
    // that is done, rather than show a number that is not the text's.
    // Likewise while the caret's line is far beyond the lines counted so far
    // (found at the end of a file just opened): counting them all would keep
    // the window waiting; the idle pass does it, and the panels follow.
    if (Editor->hasBackgroundWork() || !Editor->CaretPosReady()) {
        owner_.ClearCounters();
        return;
    }
    const QPoint caret = Editor->CaretPos();
    const int size = Editor->TextLength();
    owner_.ShowCounters(caret.x(), caret.y(), size, size);
}

void TForm1::EditorKeyDown()
{
    owner_.ShowKeyStates();
}

void TForm1::EditorKeyUp()
{
    owner_.ShowKeyStates();
}

bool TForm1::CloseQuery()
{
    if (asking_)
        return false;
    if (!Editor || !Editor->Modified())
        return true;
    const QScopedValueRollback asking(asking_, true);
    const int answer = MessageBoxA(this, Caption() + QStringLiteral("の内容が変更されています。保存しますか？"),
                                   QStringLiteral("ファイル保存の確認"), MB_YESNOCANCEL | MB_ICONQUESTION);
    switch (answer) {
    case IDYES:
        // The changes must not be lost: a cancelled or failed Save As keeps the window open.
        SaveAs();
        return !Editor->Modified();
    case IDNO:
        return true;
    default:
        return false;
    }
}

void TForm1::KeepRecoveryCopy()
{
    if (!Editor->Modified())
        return;
    // The text is whole only once a big file is in.
    if (Editor->hasBackgroundWork()) {
        recoveryTimer_->start();
        return;
    }
    // The raw text is the cheapest whole copy to take on this thread (half
    // of toPlainText's time); its separators are turned into line breaks
    // with the rest of the work, on the copies' own thread.
    owner_.Recovery().keep(RecoveryId, FilePath, Caption(), Editor->document()->toRawText(), Editor->FileFormat());
}

void TForm1::FormClose(TCloseAction &action)
{
    // Saved, or given up when asked.
    owner_.Recovery().remove(RecoveryId);
    caretTimer_->stop(); // the counters are this document's no more
    // Windows closed just before (by close all) are still children until
    // they are destroyed; they are not counted.
    const int remaining = owner_.OpenDocumentCount() - 1;
    if (remaining == 0)
        owner_.SetDocumentCommandsEnabled(false);
    owner_.ShowCounters(0, 0, 0, 0);
    owner_.ShowCaption(QString());
    owner_.ShowFileFormat(std::nullopt);
    owner_.RemoveDocumentNode(Caption());
    action = TCloseAction::caFree;
    owner_.ShowDocumentCount(remaining);
}

void TForm1::LoadFile(const QString &path, std::optional<TextEncoding> encoding)
{
    // Stamped before it is read: a change made while it is read is one the
    // document does not hold, and is offered or asked about later.
    const DiskStamp read = stampOf(path);
    const DocumentFile file = openInEditor(*Editor, path, encoding);
    Editor->SetModified(false);
    Stamp = read;
    KeptChange = {};
    RtfSource = file.rtf ? SameFileName(path) : QString();
    ShowFormatInHintBar();
    if (!file.valid) {
        UnfaithfulSource = SameFileName(path);
        UnfaithfulRecodedOnly = false;
        UnfaithfulEncoding = file.format.encoding;
        MessageBoxA(this,
                    QStringLiteral("ファイル %1 には %2 として正しくない内容が含まれています。"
                                   "保存すると %2 で書き直され、読めなかった部分は元に戻せません。")
                        .arg(path, encodingName(UnfaithfulEncoding)),
                    QStringLiteral("文字コードの確認"), MB_OK | MB_ICONWARNING);
    } else if (file.recodedChars > 0) {
        // Valid, but some characters are written in a code that saving
        // writes another way: untouched, their bytes would still change.
        UnfaithfulSource = SameFileName(path);
        UnfaithfulRecodedOnly = true;
        MessageBoxA(this,
                    QStringLiteral("ファイル %1 には、保存すると別のコードで書かれる文字が %2 個あります"
                                   "（NEC 拡張と IBM 拡張の両方にある文字など）。保存するとその部分のバイトが変わります。")
                        .arg(path)
                        .arg(file.recodedChars),
                    QStringLiteral("文字コードの確認"), MB_OK | MB_ICONWARNING);
    }
}

void TForm1::ShowFormatInHintBar()
{
    owner_.ShowFileFormat(Editor->FileFormat());
}

void TForm1::ReopenIn(TextEncoding encoding)
{
    const QString title = QStringLiteral("文字コードを指定して開き直す");
    if (Stamp.file.isEmpty()) {
        MessageBoxA(this, QStringLiteral("%1 はファイルから読み込まれていないため、開き直せません。").arg(Caption()),
                    title, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (Editor->Modified()
        && MessageBoxA(this,
                       Caption() + QStringLiteral("の内容が変更されています。開き直すと、保存していない変更は失われます。"
                                                  "開き直しますか？"),
                       title, MB_YESNO | MB_ICONWARNING)
               != IDYES)
        return;
    LoadFile(Stamp.file, encoding);
}

bool TForm1::WriteDocument(const QString &path)
{
    // Questions are answered about the text and the file as they stood when
    // asked; another program may write the file while one is open.
    bool changedMeanwhile = false;
    do {
        if (AskAndWrite(path, changedMeanwhile))
            return true;
    } while (changedMeanwhile);
    return false;
}

bool TForm1::AskAndWrite(const QString &path, bool &changedMeanwhile)
{
    const auto subject = [&] { return std::tuple(stampOf(path), Stamp, textChanges_); };
    const auto asked = subject();
    changedMeanwhile = false;
    const sjis::EncodeResult encoded = Editor->EncodeText();
    // U+FFFD stands for bytes that could not be read when the file was
    // opened; that loss was announced then.
    QList<sjis::Unencodable> lost;
    for (const sjis::Unencodable &u : encoded.unencodable)
        if (u.codePoint != 0xFFFD)
            lost.append(u);
    // Another program's change of the file since it was read is not
    // written over without a word.
    if (Stamp.file == SameFileName(path)) {
        const DiskStamp now = stampOf(path);
        if (now.size >= 0 && now != Stamp) {
            const QString message =
                QStringLiteral("ファイル %1 は読み込んだ後に他のプログラムで変更されています。上書きしますか？").arg(path);
            if (MessageBoxA(this, message, QStringLiteral("ファイル保存の確認"), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
                return false;
        }
    }
    // A file marked read-only is written over only when the user says so
    // (it stays marked read-only), and only asked about where OK can work.
    const ReadOnlyFacts readOnly = readOnlyFactsOf(path);
    if (readOnly.readOnly && !readOnly.mayUnmark)
        throw EFCreateError(path, whyReadOnlyNotWritten());
    if (readOnly.readOnly) {
        const QString message = QStringLiteral("%1 は読み取り専用です。上書きしますか？").arg(path);
        if (MessageBoxA(this, message, QStringLiteral("ファイル保存の確認"), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return false;
    }
    const bool overUnfaithfulSource = !UnfaithfulSource.isEmpty() && SameFileName(path) == UnfaithfulSource;
    if (overUnfaithfulSource) {
        // One question covers it: what could not be read is what gets lost.
        const QString message =
            UnfaithfulRecodedOnly ? QStringLiteral("%1 には、保存すると別のコードで書かれる文字がありました。"
                                                   "上書きするとその部分のバイトが変わります。上書きしますか？")
                                        .arg(path)
                                  : QStringLiteral("%1 は %2 として正しくない内容を含んでいました。"
                                                   "上書きすると元の内容は失われます。上書きしますか？")
                                        .arg(path, encodingName(UnfaithfulEncoding));
        if (MessageBoxA(this, message, QStringLiteral("ファイル保存の確認"), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return false;
    }
    const bool overRtfSource = !RtfSource.isEmpty() && SameFileName(path) == RtfSource;
    if (overRtfSource) {
        const QString message = QStringLiteral("%1 は書式付きの文書 (RTF) です。上書きすると書式は失われ、"
                                               "テキストだけが %2 で保存されます。上書きしますか？")
                                    .arg(path, encodingName(Editor->FileFormat().encoding));
        if (MessageBoxA(this, message, QStringLiteral("ファイル保存の確認"), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return false;
    }
    if (!lost.isEmpty()) {
        const QString message = unencodableMessage(Editor->FileFormat().encoding, lost)
                                + QStringLiteral("\nこれらの文字を「?」に置き換えて保存しますか？");
        if (MessageBoxA(this, message, QStringLiteral("ファイル保存の確認"), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return false;
    }
    if (subject() != asked) {
        changedMeanwhile = true;
        return false;
    }
    // The bytes just encoded and asked about are the ones written.
    writeDocumentFile(path, encoded.bytes);
    Stamp = stampOf(path);
    KeptChange = {};
    if (overUnfaithfulSource)
        UnfaithfulSource.clear();
    if (overRtfSource)
        RtfSource.clear();
    return true;
}

void TForm1::Button4Click()
{
    if (asking_)
        return;
    const QScopedValueRollback asking(asking_, true);
    SaveAs();
}

void TForm1::SaveAs()
{
    QStringList filters;
    for (const SaveType &t : SaveTypes())
        filters << t.filter;
    // A dropped file not saved yet is offered under its own name and type,
    // so that the dialog's Enter keeps it where it is (after the question
    // below); any other document under its caption without its extension.
    const bool droppedUnsaved = !FilePath.isEmpty() && Caption() == UntitledName;
    QString fileName = droppedUnsaved ? ExtractFilePath(FilePath) + Caption() : ChangeFileExt(Caption(), QString());
    int filterIndex = droppedUnsaved ? SaveTypeOf(Caption()).value_or(SaveFilterIndex) : SaveFilterIndex;
    // The document's encoding and line ends are offered too. The dialog
    // starts in the document's folder, and leaves the question of replacing
    // a file to this command, which knows the name with its extension.
    TextFormat format = Editor->FileFormat();
    if (!ExecuteFileDialog(FileDialogKind::Save, this, filters, filterIndex, fileName, QString(), &format,
                           DialogFolder(FilePath), false))
        return;
    SaveFilterIndex = qBound(1, filterIndex, int(SaveTypes().size()));
    Editor->SetPlainTextMode(true);
    const SaveType &type = SaveTypes().at(SaveFilterIndex - 1);
    // A name that already ends in the type's extension does not get it twice.
    const QString target = WithExtension(fileName, type.extension, type.filter.section(u'|', 1));
    RememberDialogFolder(target);
    // Another file of that name is replaced only when the user says so;
    // saving a document under its own name again asks nothing, but a
    // dropped file counts as its own only once saved under another name.
    const bool ownFile = !droppedUnsaved && !FilePath.isEmpty()
                         && SameFileName(target) == SameFileName(ExtractFilePath(FilePath) + Caption());
    if (!ownFile && pathFacts(target).exists) {
        const QString message = QStringLiteral("%1 は既にあります。置き換えますか？").arg(target);
        if (MessageBoxA(this, message, QStringLiteral("名前を付けて保存"), MB_YESNO | MB_ICONWARNING)
            != IDYES)
            return;
    }
    const QString oldCaption = Caption();
    const QString previousPath = FilePath;
    const TextFormat previousFormat = Editor->FileFormat();
    FilePath = fileName;
    Editor->SetFileFormat(format);
    if (!WriteDocument(target)) {
        // Declined: nothing changes.
        FilePath = previousPath;
        Editor->SetFileFormat(previousFormat);
        return;
    }
    Editor->SetModified(false);
    owner_.AddRecentFile(target);
    ShowFormatInHintBar();
    const QString newName = ExtractFileName(target);
    owner_.RenameDocumentNode(oldCaption, newName);
    setCaption(newName);
    if (owner_.MDIChildCount() > 0 && owner_.MDIChildren(0) == this)
        owner_.ShowCaption(newName);
}

void TForm1::Button13Click()
{
    if (asking_)
        return;
    const QScopedValueRollback asking(asking_, true);
    if (Caption() == UntitledName) {
        SaveAs();
        return;
    }
    Editor->SetPlainTextMode(true);
    // A document without a file (a new one renamed in the tree) goes to the
    // folder a file was last opened from or saved to.
    const QString folder = FilePath.isEmpty() ? DialogFolder(QString()) : ExtractFilePath(FilePath);
    if (!WriteDocument(folder.isEmpty() ? Caption() : IncludeTrailingPathDelimiter(folder) + Caption()))
        return;
    Editor->SetModified(false);
}

} // namespace kuvo
