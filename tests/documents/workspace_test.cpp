// The document windows against a stand-in for the main window: everything
// they show or ask of it goes through Workspace, so they work with no main
// window built at all.

#include "documents/document_commands.h"
#include "documents/document_window.h"
#include "view/kuvo_edit.h"
#include "files/recovery_copies.h"
#include "platform/handles.h"
#include "platform/questions.h"
#include "platform/text_encoding.h"
#include "platform/workspace.h"
#include "support/app_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace kuvo::test {
namespace {

// Shows nothing: keeps a document area of its own and writes down each
// report, in order.
class RecordingWorkspace : public Workspace {
public:
    explicit RecordingWorkspace(const QString &recoveryFolder) : recovery_(recoveryFolder)
    {
        area_.resize(800, 600);
        area_.show();
        area_.activateWindow();
    }

    QStringList reports;
    // The hidden buttons the main window's Save As, Save and Find would press.
    QList<HWND> buttons;
    // The reports, readable in a failure message.
    std::string seen() const { return reports.join(u", "_qs).toStdString(); }

    void AddDocumentWindow(QMdiSubWindow &window) override { area_.addSubWindow(&window); }
    void ActivateDocumentWindow(QMdiSubWindow &window) override { area_.setActiveSubWindow(&window); }
    QSize DocumentAreaSize() const override { return area_.viewport()->size(); }
    int MDIChildCount() const override { return int(area_.subWindowList().size()); }
    QMdiSubWindow *MDIChildren(int index) const override { return area_.subWindowList().value(index); }
    int OpenDocumentCount() const override
    {
        int open = 0;
        for (QMdiSubWindow *window : area_.subWindowList())
            if (auto *document = qobject_cast<TForm1 *>(window); !document || !document->isClosing())
                ++open;
        return open;
    }
    void SetDocumentCommandsEnabled(bool enabled) override { report(u"commands %1"_qs.arg(enabled ? "on" : "off")); }
    void SetDocumentButtons(HWND saveAs, HWND save, HWND findDown) override
    {
        buttons = {saveAs, save, findDown};
    }
    void ShowEditorMenu(const QPoint &) override {}
    RecoveryCopies &Recovery() override { return recovery_; }
    void ShowCounters(int column, int line, int chars, int bytes) override
    {
        report(u"counters %1 %2 %3 %4"_qs.arg(column).arg(line).arg(chars).arg(bytes));
    }
    void ClearCounters() override { report(u"counters cleared"_qs); }
    void ShowCaption(const QString &caption) override { report(u"caption "_qs + caption); }
    void ShowDocumentCount(int count) override { report(u"documents %1"_qs.arg(count)); }
    void ShowKeyStates() override {}
    void ShowTypingMode(bool) override {}
    void ShowFileFormat(const std::optional<TextFormat> &format) override
    {
        report(u"format "_qs + (format ? encodingName(format->encoding) : u"none"_qs));
    }
    void ShowFontInIndicators(const QFont &) override {}
    void ShowWritingDirection() override {}
    void ShowDocumentModified(QMdiSubWindow &window, bool modified) override
    {
        report(u"modified %1 %2"_qs.arg(window.windowTitle(), modified ? "on" : "off"));
    }
    void AddDocumentNode(const QString &text) override { report(u"node added "_qs + text); }
    void RemoveDocumentNode(const QString &caption) override { report(u"node removed "_qs + caption); }
    void RenameDocumentNode(const QString &oldText, const QString &newText) override
    {
        report(u"node renamed %1 %2"_qs.arg(oldText, newText));
    }
    void RenameSelectedDocument(const QString &caption) override { report(u"selected renamed "_qs + caption); }
    QStringList DictionaryWords() const override { return {}; }
    void AddDictionaryWord(const QString &) override {}
    void SetDictionaryIndex(int) override {}
    int NewDocumentFontSize() const override { return 15; }
    TColor NewDocumentFontColor() const override { return 0x0000FF; }
    bool NewDocumentFontColorFollowsPalette() const override { return false; }
    void AddRecentFile(const QString &path) override { report(u"recent "_qs + QFileInfo(path).fileName()); }
    int Message(const QString &text, const QString &title, unsigned) override
    {
        report(u"message %1: %2"_qs.arg(title, text));
        return IDOK;
    }


private:
    void report(const QString &what) { reports << what; }

    QMdiArea area_;
    RecoveryCopies recovery_;
};

class WorkspaceTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        main_ = std::make_unique<RecordingWorkspace>(pathIn(u"recovery"_qs));
        previous_ = setWorkspace(main_.get());
    }
    void TearDown() override
    {
        setWorkspace(previous_);
        main_.reset();
        processEvents();
        AppFixture::TearDown();
    }

    std::unique_ptr<RecordingWorkspace> main_;
    Workspace *previous_ = nullptr;
};

TEST_F(WorkspaceTest, ADocumentReportsItsLifeToTheMainWindowAlone)
{
    const QString path = pathIn(u"memo.txt"_qs);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("abc");
    }

    OpenDocument(path);
    processEvents();
    TForm1 *document = qobject_cast<TForm1 *>(main_->MDIChildren(0));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(main_->MDIChildCount(), 1);
    for (const QString &expected : {u"commands on"_qs, u"node added memo.txt"_qs, u"caption memo.txt"_qs,
                                    u"documents 1"_qs, u"format Shift-JIS"_qs, u"recent memo.txt"_qs})
        EXPECT_TRUE(main_->reports.contains(expected)) << expected.toStdString() << " not in " << main_->seen();
    // A new document's font is the one the main window gives.
    EXPECT_EQ(document->Editor->Font().pointSize(), 15);
    EXPECT_EQ(document->Editor->FontColor(), QColor(255, 0, 0));
    // The counters as the document stands once it is in.
    const QStringList counters = main_->reports.filter(u"counters"_qs);
    ASSERT_FALSE(counters.isEmpty()) << main_->seen();
    EXPECT_EQ(counters.last().toStdString(), "counters 0 0 3 3") << main_->seen();
    // Save As, Save and Find reach the document through its hidden buttons.
    EXPECT_EQ(main_->buttons,
              (QList<HWND>{Handle(document->Button4), Handle(document->Button13), Handle(document->Button14)}));

    // A change marks the document, undoing it takes the mark away.
    main_->reports.clear();
    document->Editor->insertPlainText(u"x"_qs);
    document->Editor->document()->undo();
    EXPECT_EQ(main_->reports.filter(u"modified"_qs), (QStringList{u"modified memo.txt on"_qs, u"modified memo.txt off"_qs}))
        << main_->seen();

    // The same file dropped again is refused, said over the main window.
    main_->reports.clear();
    OpenDroppedFiles(MakeDrop({path}));
    EXPECT_EQ(main_->seen(), u"message このファイルは既に開かれています: このファイルは既に開かれています"_qs.toStdString());
    EXPECT_EQ(main_->MDIChildCount(), 1);

    // Closing the last document clears what the main window showed of it.
    main_->reports.clear();
    document->close();
    processEvents();
    EXPECT_EQ(main_->MDIChildCount(), 0);
    for (const QString &expected : {u"commands off"_qs, u"counters 0 0 0 0"_qs, u"caption "_qs, u"format none"_qs,
                                    u"node removed memo.txt"_qs, u"documents 0"_qs})
        EXPECT_TRUE(main_->reports.contains(expected)) << expected.toStdString() << " not in " << main_->seen();
}

} // namespace
} // namespace kuvo::test
