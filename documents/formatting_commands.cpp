// Formatting of the active document from the main window: the font dialog,
// the style buttons, the alignment buttons acting as one group, and the
// writing direction.

#include "app/main_window.h"
#include "documents/document_window.h"
#include "documents/kuvo_edit.h"
#include "platform/questions.h"

#include <QToolButton>

namespace kuvo {

namespace {

KuvoEdit *activeEditor()
{
    TForm1 *document = Form2->ActiveDocument();
    return document ? document->Editor : nullptr;
}

// A font given in pixels (the dialog's initial one) gets its size in points,
// which the size indicator shows, also when the document is activated again.
QFont inPoints(QFont font, const QPaintDevice &device)
{
    if (font.pointSizeF() <= 0 && font.pixelSize() > 0)
        font.setPointSize(qRound(font.pixelSize() * 72.0 / device.logicalDpiY()));
    return font;
}

} // namespace

void TForm2::F1Click()
{
    const FontDialogAnswer answer = questions().fontDialog({this, FontDialogFont, FontDialogColor});
    if (!answer.accepted)
        return;
    // The dialog keeps the font last chosen in it.
    FontDialogFont = answer.font;
    FontDialogColor = answer.color;
    KuvoEdit *editor = activeEditor();
    if (!editor)
        return;
    editor->SetFont(inPoints(answer.font, *editor));
    editor->SetFontColor(answer.color);
    ShowFontInIndicators(editor->Font());
}

void TForm2::ToolButton13Click() { F1Click(); }
void TForm2::MenuItem8Click() { F1Click(); }

void TForm2::StyleButtonClick(QToolButton *button)
{
    struct Style { QToolButton *button; void (*add)(QFont &); };
    const Style styles[] = {
        {ToolButton22, [](QFont &f) { f.setBold(true); }},
        {ToolButton23, [](QFont &f) { f.setItalic(true); }},
        {ToolButton24, [](QFont &f) { f.setUnderline(true); }},
    };
    auto addStyle = [&](QToolButton *b) {
        if (KuvoEdit *editor = activeEditor()) {
            QFont font = editor->Font();
            for (const Style &s : styles)
                if (s.button == b)
                    s.add(font);
            editor->SetFont(font);
        }
    };
    if (button->isChecked()) {
        addStyle(button);
        return;
    }
    // Released: no style at all, then again the styles whose buttons are down.
    if (KuvoEdit *editor = activeEditor()) {
        QFont font = editor->Font();
        font.setBold(false);
        font.setItalic(false);
        font.setUnderline(false);
        font.setStrikeOut(false);
        editor->SetFont(font);
    }
    QList<QToolButton *> others;
    if (button == ToolButton22)
        others = {ToolButton23, ToolButton24};
    else if (button == ToolButton23)
        others = {ToolButton22, ToolButton24};
    else
        others = {ToolButton23, ToolButton22};
    for (QToolButton *other : others)
        if (other->isChecked())
            addStyle(other);
}

void TForm2::ToolButton22Click() { StyleButtonClick(ToolButton22); }
void TForm2::ToolButton23Click() { StyleButtonClick(ToolButton23); }
void TForm2::ToolButton24Click() { StyleButtonClick(ToolButton24); }

void TForm2::AlignmentButtonClick(QToolButton *button, Qt::Alignment alignment)
{
    if (!button->isChecked()) {
        button->setChecked(true); // the one that is down stays down
        return;
    }
    if (KuvoEdit *editor = activeEditor())
        editor->SetParagraphAlignment(alignment);
    for (QToolButton *other : {ToolButton17, ToolButton18, ToolButton19})
        if (other != button && other->isChecked())
            other->setChecked(false);
}

void TForm2::ToolButton17Click() { AlignmentButtonClick(ToolButton17, Qt::AlignLeft); }
void TForm2::ToolButton18Click() { AlignmentButtonClick(ToolButton18, Qt::AlignHCenter); }
void TForm2::ToolButton19Click() { AlignmentButtonClick(ToolButton19, Qt::AlignRight); }

void TForm2::SetWritingDirection(bool vertical)
{
    KuvoEdit *editor = activeEditor();
    if (!editor)
        return;
    if (editor->Vertical() != vertical) {
        // Hiding a focused editor hands its focus on; it gets it back.
        const bool focused = editor->hasFocus();
        editor->hide();
        editor->SetVertical(vertical);
        editor->show();
        if (focused)
            editor->setFocus();
    }
    ShowWritingDirection();
}

void TForm2::ShowWritingDirection()
{
    // Each command is there for the direction the active document is not in.
    KuvoEdit *editor = activeEditor();
    V1->setEnabled(editor && !editor->Vertical());
    H1->setEnabled(editor && editor->Vertical());
}

void TForm2::V1Click()
{
    SetWritingDirection(true);
}

void TForm2::H1Click()
{
    SetWritingDirection(false);
}

} // namespace kuvo
