#pragma once
// Runs the whole application, headless, against a temporary program folder
// with scripted questions.

#include "support/scripted_questions.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kuvo {
class TForm1;
}

namespace kuvo::test {

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes SET.INI (UTF-8 text here, stored as Shift-JIS with CR LF).
    void writeSettings(const QString &text);
    // SET.INI as text, or a null string when there is none.
    QString settingsText() const;
    bool settingsExist() const;
    QString programFolder() const { return folder_.path(); }
    QString pathIn(const QString &name) const { return folder_.filePath(name); }
    // $XDG_STATE_HOME while the test runs.
    QString stateFolder() const { return folder_.filePath(QStringLiteral("state")); }
    // $XDG_DATA_HOME while the test runs.
    QString dataFolder() const { return folder_.filePath(QStringLiteral("xdg-data")); }

    // Creates the windows as the start-up does.
    void start();
    // Closes the main window as its close box does; true when it closed.
    bool closeMainWindow();

    ScriptedQuestions questions_;

private:
    QTemporaryDir folder_;
    QByteArray previousStateHome_;
    QByteArray previousDataHome_;
    bool started_ = false;
};

// The application already started, in a main window of a working size, as
// the command tests need it.
class RunningAppFixture : public AppFixture {
protected:
    void SetUp() override;
    // The active document window, if the active child is one.
    TForm1 *active() const;
};

// Lets posted events (deferred deletes among them) run.
void processEvents();

} // namespace kuvo::test
