// The search dialogs' texts and options in SET.INI: what goes in comes back,
// newest first and ten at most, and a text SET.INI could not give back as
// it was is left out.

#include "settings/search_settings.h"

#include "platform/paths.h"
#include "settings/settings.h"
#include "tests/platform/test_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace kuvo {
namespace {

class SearchSettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setProgramFolder(dir.path());
    }
    void TearDown() override { setProgramFolder(QString()); }
    QString iniText() const { return QString::fromLatin1(test::readBytes(dir.filePath(u"SET.INI"_s))); }
    QTemporaryDir dir;
};

TEST_F(SearchSettingsTest, WhatSettingsCanGiveBackAsItWas)
{
    const std::pair<QString, bool> cases[] = {
        {u"検索語"_s, true},
        {u"*.txt;*.csv"_s, true},
        {u"/home/利用者/文書"_s, true},
        {u"　全角の空白で始まる"_s, true}, // IniFile trims only ASCII blanks
        {u"a b"_s, true},
        {QString(), false},
        {u"二行\nの文"_s, false},
        {u"復帰\r"_s, false},
        {u" 前に空白"_s, false},
        {u"後ろにタブ\t"_s, false},
        {u"絵文字😀"_s, false},
        {u"波ダッシュ\u301C"_s, false}, // written as the code of U+FF5E, read back as that
    };
    for (const auto &[text, storable] : cases)
        EXPECT_EQ(StorableSetting(text), storable) << text.toStdString();
}

TEST_F(SearchSettingsTest, FindInFilesRoundTrip)
{
    EXPECT_EQ(ReadFindInFilesFields(), FindInFilesFields{}) << "nothing kept yet";
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve << u"語%1"_s.arg(i);
    FindInFilesFields fields;
    // Texts that cannot be kept leave their places to the ones after them.
    fields.texts = QStringList{u"改\n行"_s, u"😀"_s} + twelve;
    fields.folders = {u"/home/利用者/文書"_s, u"/tmp/😀"_s, u"/tmp"_s};
    fields.patterns = {u"*.txt;*.csv"_s, u"*"_s};
    fields.options = {.matchCase = true, .regularExpression = true, .ignoreKana = true};
    WriteFindInFilesFields(fields);

    FindInFilesFields expected = fields;
    expected.texts = twelve.mid(0, 10);
    expected.folders = {u"/home/利用者/文書"_s, u"/tmp"_s};
    EXPECT_EQ(ReadFindInFilesFields(), expected);
    EXPECT_TRUE(iniText().contains(u"[FindInFiles]"_s));

    // Each option on its own, and a shorter list empties the keys past it.
    const SearchOptions each[] = {{.matchCase = true}, {.wholeWord = true}, {.regularExpression = true},
                                  {.ignoreWidth = true}, {.ignoreKana = true}, {}};
    for (const SearchOptions &options : each) {
        FindInFilesFields shorter;
        shorter.texts = {u"一つ"_s};
        shorter.options = options;
        WriteFindInFilesFields(shorter);
        EXPECT_EQ(ReadFindInFilesFields(), shorter);
    }
}

TEST_F(SearchSettingsTest, ReplaceKeepsItsKeysBesideFindInFiles)
{
    ReplaceFields replace;
    replace.whats = {u"猫"_s, u"改\n行"_s, u"犬"_s};
    replace.withs = {u"ねこ"_s};
    replace.options = {.wholeWord = true, .ignoreWidth = true};
    replace.up = true;
    WriteReplaceFields(replace);
    FindInFilesFields find;
    find.texts = {u"鳥"_s};
    find.options = {.matchCase = true};
    WriteFindInFilesFields(find);

    ReplaceFields expected = replace;
    expected.whats = {u"猫"_s, u"犬"_s};
    EXPECT_EQ(ReadReplaceFields(), expected);
    EXPECT_EQ(ReadFindInFilesFields(), find);
    // The names the file has always had.
    EXPECT_EQ(ReadSettingText(u"Replace"_s, u"Find2"_s), u"犬"_s);
    EXPECT_EQ(ReadSettingText(u"Replace"_s, u"Replace1"_s), u"ねこ"_s);
    for (const char *key : {"WholeWord", "IgnoreWidth", "Up"})
        EXPECT_EQ(ReadSettingInteger(u"Replace"_s, QString::fromLatin1(key)), 1) << key;
    for (const char *key : {"MatchCase", "RegularExpression", "IgnoreKana", "SelectionOnly"})
        EXPECT_EQ(ReadSettingInteger(u"Replace"_s, QString::fromLatin1(key)), 0) << key;
    EXPECT_EQ(ReadSettingText(u"FindInFiles"_s, u"Find1"_s), u"鳥"_s);
    EXPECT_EQ(ReadSettingInteger(u"FindInFiles"_s, u"MatchCase"_s), 1);
}

} // namespace
} // namespace kuvo
