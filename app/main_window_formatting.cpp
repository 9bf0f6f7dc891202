// Formatting of the active document from the main window: the font dialog,
// the style buttons, the alignment buttons acting as one group, and the
// writing direction.

#include "app/main_window.h"
#include "documents/document_window.h"
#include "documents/formatting.h"
#include "view/kuvo_edit.h"
#include "platform/questions.h"

#include <QToolButton>

namespace kuvo {

namespace {

KuvoEdit *activeEditor(const TForm2 &main)
{
    TForm1 *document = main.ActiveDocument();
    return document ? document->Editor : nullptr;
}

} // namespace

void TForm2::F1Click()
{
    const QColor shown = FontDialogColor.isValid() ? FontDialogColor : palette().color(QPalette::Text);
    const FontDialogAnswer answer = questions().fontDialog({this, FontDialogFont, shown});
    if (!answer.accepted)
        return;
    // The dialog keeps the font and the colour last chosen in it. A colour
    // left as it first showed was not chosen: the text goes on following the
    // palette, so a font picked on a dark desktop stays readable.
    FontDialogFont = answer.font;
    const bool colourChosen = FontDialogColor.isValid() || answer.color != shown;
    if (colourChosen)
        FontDialogColor = answer.color;
    KuvoEdit *editor = activeEditor(*this);
    if (!editor)
        return;
    ApplyChosenFont(*editor, answer.font, colourChosen ? answer.color : QColor());
    ShowFontInIndicators(editor->Font());
}

void TForm2::ToolButton13Click() { F1Click(); }
void TForm2::MenuItem8Click() { F1Click(); }

void TForm2::StyleButtonClick(QToolButton *button)
{
    const std::pair<QToolButton *, FontStyle> styles[] = {
        {ToolButton22, FontStyle::Bold},
        {ToolButton23, FontStyle::Italic},
        {ToolButton24, FontStyle::Underline},
    };
    auto addStyle = [&](QToolButton *b) {
        if (KuvoEdit *editor = activeEditor(*this))
            for (const auto &[styleButton, style] : styles)
                if (styleButton == b)
                    AddFontStyle(*editor, style);
    };
    if (button->isChecked()) {
        addStyle(button);
        return;
    }
    // Released: no style at all, then again the styles whose buttons are down.
    if (KuvoEdit *editor = activeEditor(*this))
        ClearFontStyles(*editor);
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
    if (KuvoEdit *editor = activeEditor(*this))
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
    KuvoEdit *editor = activeEditor(*this);
    if (!editor)
        return;
    SetEditorDirection(*editor, vertical);
    ShowWritingDirection();
}

void TForm2::ShowWritingDirection()
{
    // Each command is there for the direction the active document is not in.
    KuvoEdit *editor = activeEditor(*this);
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
