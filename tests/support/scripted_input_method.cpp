/*
 * Takes the place of the platform's input context so that a test can play the input method.
 * compose() sends preedit text to the focus object, commit() and reset() receive the widget's
 * requests, and update() collects in told_ what the widget reports. composing_ carries the pending
 * text between these calls.
 */
#include "support/scripted_input_method.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QTextCharFormat>
#include <QtGui/private/qinputmethod_p.h>

namespace kuvo::test {

namespace {

// Without a focus object the event is dropped, though compose() has already stored its text.
void sendToFocus(QInputMethodEvent &event)
{
    if (QObject *focus = QGuiApplication::focusObject())
        QCoreApplication::sendEvent(focus, &event);
}

} // namespace

ScriptedInputMethod::ScriptedInputMethod()
{
    // Qt's own seam for testing: QInputMethod talks to this one instead.
    QInputMethodPrivate::get(QGuiApplication::inputMethod())->testContext = this;
}

ScriptedInputMethod::~ScriptedInputMethod()
{
    QInputMethodPrivate::get(QGuiApplication::inputMethod())->testContext = nullptr;
}

void ScriptedInputMethod::compose(const QString &text)
{
    composing_ = text;
    QTextCharFormat underline;
    underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    // The underline covers the whole text and the cursor stands after it: for three characters,
    // format 0 to 3 and cursor at 3. The cursor's length of 1 makes it visible.
    QInputMethodEvent event(text, {{QInputMethodEvent::TextFormat, 0, int(text.size()), underline},
                                   {QInputMethodEvent::Cursor, int(text.size()), 1}});
    sendToFocus(event);
}

void ScriptedInputMethod::update(Qt::InputMethodQueries queries)
{
    // Recorded even when nothing has the focus; the names add up until forget().
    told_.queries |= queries;
    QObject *focus = QGuiApplication::focusObject();
    if (!focus)
        return;
    // As a platform input method reads it: the rectangle through
    // QInputMethod (mapped into the focus window), the rest from the widget.
    if (queries & Qt::ImCursorRectangle)
        told_.cursorRectangle = QGuiApplication::inputMethod()->cursorRectangle();
    // Asks for all three at once, but below only the values named in queries are stored, so the
    // others keep their last answer.
    QInputMethodQueryEvent query(Qt::ImCursorPosition | Qt::ImAnchorPosition | Qt::ImSurroundingText);
    QCoreApplication::sendEvent(focus, &query);
    if (queries & Qt::ImCursorPosition)
        told_.cursorPosition = query.value(Qt::ImCursorPosition).toInt();
    if (queries & Qt::ImAnchorPosition)
        told_.anchorPosition = query.value(Qt::ImAnchorPosition).toInt();
    if (queries & Qt::ImSurroundingText)
        told_.surroundingText = query.value(Qt::ImSurroundingText).toString();
}

void ScriptedInputMethod::commit()
{
    if (!commitsWhenAsked || composing_.isEmpty())
        return;
    QInputMethodEvent event;
    event.setCommitString(composing_);
    // Cleared before sending, so a further commit request made while the widget handles the event
    // finds nothing to commit twice.
    composing_.clear();
    sendToFocus(event);
}

void ScriptedInputMethod::reset()
{
    ++resets;
    // The text is discarded without an event to the widget.
    composing_.clear();
}

} // namespace kuvo::test
