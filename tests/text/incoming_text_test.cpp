// A big text going in slice by slice while the user edits: the slices stay
// out of the history and the modified flag, the user's edits are undone and
// redone from their own log, and become the document's history at the end.

#include "text/incoming_text.h"

#include "text/text_document.h"

#include <gtest/gtest.h>

namespace kuvo {
namespace {

using namespace Qt::StringLiterals;

// A document holding the file's first part, the rest going in by slices of
// about four characters.
struct Loading {
    TextDocument doc;
    IncomingText incoming;
    TextCursor caret{&doc};
    explicit Loading(const QString &file, qsizetype firstPart)
    {
        doc.setPlainText(file.first(firstPart));
        doc.setModified(false);
        incoming.start(&doc, file, firstPart, {});
    }
    void type(const QString &text)
    {
        incoming.record(caret, [&] { caret.insertText(text); });
    }
    // Every slice in, then the log made the history.
    void finish()
    {
        while (incoming.insert(incoming.nextSlice(4, false))) {
        }
        incoming.finish(caret);
    }
};

const QString kFile = u"一行目\n二行目\n三行目\n四行目\n"_s;

TEST(IncomingTextTest, SlicesEndAtLineBreaksAndLeaveHistoryAndFlagAlone)
{
    Loading l(kFile, 4);
    EXPECT_EQ(l.incoming.nextSlice(1, false).toString(), u"二行目\n"_s);
    EXPECT_EQ(l.incoming.nextSlice(1, true).toString(), u"二行目\n三行目\n四行目\n"_s);
    while (l.incoming.insert(l.incoming.nextSlice(1, false)))
        EXPECT_TRUE(l.incoming.isLoading());
    l.incoming.finish(l.caret);
    EXPECT_FALSE(l.incoming.isLoading());
    EXPECT_EQ(l.doc.toPlainText(), kFile);
    EXPECT_FALSE(l.doc.isModified());
    EXPECT_FALSE(l.doc.isUndoAvailable());
}

TEST(IncomingTextTest, WhatIsTypedAtTheEndStaysAfterTheRest)
{
    Loading l(kFile, 4);
    l.caret.movePosition(TextCursor::End);
    EXPECT_EQ(l.caret.position(), l.incoming.loadPoint());
    l.type(u"末尾"_s);
    EXPECT_TRUE(l.doc.isModified());
    l.finish();
    EXPECT_EQ(l.doc.toPlainText(), kFile + u"末尾"_s);
}

TEST(IncomingTextTest, EditsAreUndoneWhileLoadingAndBecomeTheHistory)
{
    Loading l(kFile, 4);
    l.caret.setPosition(0);
    l.type(u"A"_s);
    l.type(u"B"_s);
    ASSERT_TRUE(l.incoming.canUndo());
    l.incoming.undo(false, l.caret); // B goes
    EXPECT_EQ(l.doc.toPlainText(), u"A一行目\n"_s);
    EXPECT_EQ(l.caret.position(), 1);
    EXPECT_TRUE(l.doc.isModified());
    l.incoming.undo(true, l.caret); // and comes back
    l.incoming.undo(false, l.caret);
    l.finish();
    EXPECT_EQ(l.doc.toPlainText(), u"A"_s + kFile);
    // A is the history's to undo, B its to redo; undoing all is the file.
    EXPECT_TRUE(l.doc.isUndoAvailable());
    EXPECT_TRUE(l.doc.isRedoAvailable());
    l.doc.redo();
    EXPECT_EQ(l.doc.toPlainText(), u"AB"_s + kFile);
    l.doc.undo();
    l.doc.undo();
    EXPECT_EQ(l.doc.toPlainText(), kFile);
    EXPECT_FALSE(l.doc.isModified());
}

TEST(IncomingTextTest, UndoingEveryEditLeavesTheDocumentUnmodified)
{
    Loading l(kFile, 4);
    l.caret.setPosition(1);
    l.caret.setPosition(3, TextCursor::KeepAnchor);
    l.type(u"x"_s); // over a selection
    EXPECT_EQ(l.doc.toPlainText(), u"一x\n"_s);
    l.incoming.undo(false, l.caret);
    EXPECT_EQ(l.doc.toPlainText(), u"一行目\n"_s);
    EXPECT_FALSE(l.doc.isModified());
    EXPECT_FALSE(l.incoming.canUndo());
}

TEST(IncomingTextTest, DroppedLoadingKeepsTheHistorySetting)
{
    Loading l(kFile, 4);
    EXPECT_FALSE(l.doc.isUndoRedoEnabled());
    l.incoming.drop();
    EXPECT_FALSE(l.incoming.isLoading());
    EXPECT_TRUE(l.doc.isUndoRedoEnabled());
    EXPECT_EQ(l.doc.toPlainText(), u"一行目\n"_s);
}

} // namespace
} // namespace kuvo
