#pragma once
// A shown editor view driven as a user would: keys, the caret placed, mouse
// events on its viewport.

#include "text/text_cursor.h"
#include "view/text_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include "text/text_document.h"

#include <gtest/gtest.h>

namespace kuvo {

class ViewFixture : public ::testing::Test {
protected:
    // The view shown at that size with the document in that font.
    void showWith(const QFont &font, QSize size)
    {
        view_.document()->setDefaultFont(font);
        view_.resize(size);
        view_.show();
        QApplication::processEvents();
    }

    void setText(const QString &text)
    {
        view_.document()->setPlainText(text);
        QApplication::processEvents();
    }

    qreal margin() const { return view_.document()->documentMargin(); }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&view_, &event);
    }

    void setPosition(int position, int anchor = -1)
    {
        TextCursor cursor(view_.document());
        cursor.setPosition(anchor < 0 ? position : anchor);
        cursor.setPosition(position, TextCursor::KeepAnchor);
        view_.setTextCursor(cursor);
    }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), view_.viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(view_.viewport(), &event);
    }

    KuvoTextView view_;
};

} // namespace kuvo
