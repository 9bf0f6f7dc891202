/*
 * Sends each modal question to the installed Questions object and, in QtQuestions, answers it with
 * Qt's dialogs. The free functions pack their arguments into a request and pass it through
 * questions(), which gives realQuestions until setQuestions installs another. A request carries
 * the starting values and the answer carries the outcome, so callers' variables change only after
 * a confirmed dialog. The current pointer is the state shared between calls, and it is used
 * without a lock.
 */
#include "platform/questions.h"

#include "platform/font_dialog.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>

namespace kuvo {
namespace {

QtQuestions realQuestions;
// Never null, since setQuestions turns a null into &realQuestions; questions() relies on this.
Questions *current = &realQuestions;

// The icon values are not separate bits (0x30 is 0x10 | 0x20), so the whole masked value is
// compared. A type of 0x34 gives icon 0x30, a warning, and buttons 0x4, Yes and No.
QMessageBox::Icon iconOf(unsigned icon)
{
    switch (icon) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Two lists below the file dialog's own fields, the encoding and the line
// ends, on the dialog's own layout (so the dialog is Qt's, not the
// desktop's, which takes no fields).
void addFormatChoice(QFileDialog &dialog, const TextFormat &format, QComboBox *&encodings, QComboBox *&ends)
{
    // This comes before layout() is read: Qt builds its own widgets and their layout only when the
    // native dialog is not used.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    // Both pointers then stay null, and fileDialog leaves the answer's format unset.
    if (!grid)
        return;
    encodings = new QComboBox(&dialog);
    encodings->setObjectName(QStringLiteral("encoding"));
    for (TextEncoding encoding : textEncodings())
        encodings->addItem(encodingName(encoding));
    // The items were added in the order of textEncodings(), so a list position is also a combo
    // index. fileDialog uses the same match to turn the choice back into an encoding.
    encodings->setCurrentIndex(int(textEncodings().indexOf(format.encoding)));
    ends = new QComboBox(&dialog);
    ends->setObjectName(QStringLiteral("lineEnd"));
    for (LineEnd lineEnd : lineEnds())
        ends->addItem(lineEndName(lineEnd));
    ends->setCurrentIndex(int(lineEnds().indexOf(format.lineEnd)));
    int row = grid->rowCount();
    const std::pair<const char16_t *, QComboBox *> fields[] = {{u"文字コード(&E):", encodings}, {u"改行(&L):", ends}};
    for (const auto &[text, list] : fields) {
        auto *label = new QLabel(QString::fromUtf16(text), &dialog);
        // Lets Alt+E and Alt+L in the labels move the focus to their lists.
        label->setBuddy(list);
        grid->addWidget(label, row, 0);
        grid->addWidget(list, row++, 1);
    }
}

} // namespace

Questions &questions() { return *current; }

// Only the address is kept, so q must outlive its time as the current object. Passing the returned
// pointer back later undoes the replacement, which lets replacements nest.
Questions *setQuestions(Questions *q)
{
    Questions *previous = current;
    current = q ? q : &realQuestions;
    return previous;
}

int MessageBoxA(QWidget *owner, const QString &text, const QString &title, unsigned type)
{
    // The braces fill MessageBoxRequest by position, so its fields must keep this order.
    return questions().messageBox({owner, text, title, type});
}

// filterIndex, fileName and *format are read into the request first and written back only on
// acceptance.
bool ExecuteFileDialog(FileDialogKind kind, QWidget *owner, const QStringList &filters, int &filterIndex,
                       QString &fileName, const QString &title, TextFormat *format, const QString &initialDir,
                       bool askBeforeReplacing)
{
    FileDialogRequest request;
    request.kind = kind;
    request.owner = owner;
    request.title = title;
    request.filters = filters;
    request.filterIndex = filterIndex;
    request.fileName = fileName;
    request.initialDir = initialDir;
    request.askBeforeReplacing = askBeforeReplacing;
    if (format)
        request.format = *format;
    const FileDialogAnswer answer = questions().fileDialog(request);
    if (!answer.accepted)
        return false;
    fileName = answer.fileName;
    filterIndex = answer.filterIndex;
    if (format && answer.format) {
        // The dialog offers encodings and line ends; an EUC-JP document
        // saved as EUC-JP keeps its form.
        const EucJpForm form = format->eucJpForm;
        *format = *answer.format;
        // The old encoding is read from the request because *format has just been overwritten. The
        // dialog's answer is built from an encoding and a line end alone, so the form has to be
        // carried over here.
        if (format->encoding == TextEncoding::EucJp && request.format->encoding == TextEncoding::EucJp)
            format->eucJpForm = form;
    }
    return true;
}

// "Text|*.txt;*.log" becomes "Text (*.txt *.log)"; a filter without a bar is returned unchanged.
QString qtFilterOf(const QString &filter)
{
    const qsizetype bar = filter.indexOf(u'|');
    if (bar < 0)
        return filter;
    QStringList patterns = filter.mid(bar + 1).split(u';', Qt::SkipEmptyParts);
    for (QString &pattern : patterns)
        if (pattern == QStringLiteral("*.*"))
            pattern = QStringLiteral("*"); // every name, with a dot or without
    const QString name = filter.left(bar);
    // A name that shows its patterns already ("テキストファイル(*.txt)")
    // shows them once, in the form the dialog reads.
    const qsizetype open = name.lastIndexOf(u'(');
    // The closing group is replaced, not kept: "Text(*.txt)|*.txt;*.log" gives "Text(*.txt
    // *.log)". A name that is nothing but a group has open at 0 and gets the patterns appended
    // instead.
    if (name.endsWith(u')') && open > 0)
        return name.left(open + 1) + patterns.join(u' ') + u')';
    return name + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

// One table of choices adds the buttons, picks the default and translates the pressed button into
// the caller's ID value.
int QtQuestions::messageBox(const MessageBoxRequest &request)
{
    QMessageBox box(iconOf(request.icon()), request.title, request.text, QMessageBox::NoButton,
                    request.owner);
    // Texts carry file names and words from outside: shown as they are,
    // never read as markup.
    box.setTextFormat(Qt::PlainText);
    struct Choice { QMessageBox::StandardButton button; int answer; };
    QList<Choice> choices;
    switch (request.buttons()) {
    case MB_OKCANCEL: choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNOCANCEL:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    default: choices = {{QMessageBox::Ok, IDOK}}; break;
    }
    for (const Choice &c : choices)
        box.addButton(c.button);
    // The first choice is OK or Yes, so Enter confirms.
    box.setDefaultButton(choices.first().button);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const Choice &c : choices)
        if (c.button == pressed)
            return c.answer;
    // Closed by its frame: the answer a cancel (or the only button) gives.
    return request.buttons() == MB_OK ? IDOK : (request.buttons() == MB_YESNO ? IDNO : IDCANCEL);
}

FileDialogAnswer QtQuestions::fileDialog(const FileDialogRequest &request)
{
    QFileDialog dialog(request.owner, request.title);
    QStringList filters;
    for (const QString &f : request.filters)
        filters << qtFilterOf(f);
    dialog.setNameFilters(filters);
    // The index is 1-based: 2 selects filters.at(1). One out of range leaves the dialog's own
    // selection.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(request.filterIndex - 1));
    if (!request.initialDir.isEmpty())
        dialog.setDirectory(request.initialDir);
    // Set after initialDir, so for a folder request fileName wins.
    if (request.kind == FileDialogKind::Folder && !request.fileName.isEmpty()) {
        dialog.setDirectory(request.fileName);
    } else if (!request.fileName.isEmpty()) {
        const QFileInfo info(request.fileName);
        // Here initialDir wins over the folder in fileName. QFileInfo gives "." for a bare name,
        // which is skipped so that it doesn't choose the working folder.
        if (request.initialDir.isEmpty() && !info.path().isEmpty() && info.path() != QStringLiteral("."))
            dialog.setDirectory(info.path());
        dialog.selectFile(info.fileName());
    }
    if (!request.defaultExt.isEmpty())
        dialog.setDefaultSuffix(request.defaultExt);
    if (request.kind == FileDialogKind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.askBeforeReplacing);
    } else if (request.kind == FileDialogKind::Folder) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    QComboBox *encodings = nullptr;
    QComboBox *ends = nullptr;
    if (request.format)
        addFormatChoice(dialog, *request.format, encodings, ends);
    FileDialogAnswer answer;
    // Kept when the dialog is cancelled or its filter is not found in the list.
    answer.filterIndex = request.filterIndex;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return answer;
    answer.accepted = true;
    if (encodings && ends)
        answer.format = TextFormat{textEncodings().at(encodings->currentIndex()), lineEnds().at(ends->currentIndex())};
    answer.fileName = dialog.selectedFiles().constFirst();
    // The search uses the converted texts, since those are what the dialog returns. Two filters
    // that convert to the same text both report the first one's index.
    const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
    if (chosen >= 0)
        answer.filterIndex = int(chosen) + 1;
    return answer;
}

FontDialogAnswer QtQuestions::fontDialog(const FontDialogRequest &request)
{
    TFontDialogBox dialog(request.owner);
    dialog.SetCurrent(request.font, request.color);
    // A cancelled dialog returns the requested font and colour with accepted false.
    FontDialogAnswer answer{false, request.font, request.color};
    if (dialog.exec() != QDialog::Accepted)
        return answer;
    answer.accepted = true;
    answer.font = dialog.SelectedFont();
    answer.color = dialog.SelectedColour();
    return answer;
}

ColorDialogAnswer QtQuestions::colorDialog(const ColorDialogRequest &request)
{
    const QColor chosen = QColorDialog::getColor(request.color, request.owner);
    // getColor returns an invalid colour on cancel, so validity serves as the accepted flag.
    return {chosen.isValid(), chosen.isValid() ? chosen : request.color};
}

// The dialog stores the confirmed settings in printer itself, so the caller prints with that same
// object.
bool QtQuestions::printDialog(QWidget *owner, QPrinter &printer)
{
    QPrintDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

int QtQuestions::showModal(QDialog &form)
{
    // The form still belongs to the caller, who can read its fields after this returns.
    return form.exec();
}

} // namespace kuvo
