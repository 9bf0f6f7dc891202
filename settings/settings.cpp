/*
 * Gives the rest of the program its access to SET.INI, with each call building an IniFile on
 * SettingsPath() and using it for one operation. No state is kept between calls, so the path is
 * worked out anew each time. StorableSetting() is the test callers apply before writing a text
 * that must read back unchanged; the write functions do not apply it themselves.
 */
#include "settings/settings.h"

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/sjis.h"

namespace kuvo {

QString SettingsPath()
{
    return IncludeTrailingPathDelimiter(settingsFolder()) + QStringLiteral("SET.INI");
}

QString DefaultDictionaryPath()
{
    return IncludeTrailingPathDelimiter(settingsFolder()) + QStringLiteral("jisho.txt");
}

bool StorableSetting(const QString &text)
{
    // The blanks IniFile trims off a value; an ideographic space stays.
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; };
    if (text.isEmpty() || text.contains(u'\n') || text.contains(u'\r') || blank(text.front()) || blank(text.back()))
        return false;
    // The round trip is needed as well as ok(): U+301C encodes without error but decodes as
    // U+FF5E.
    const sjis::EncodeResult encoded = sjis::encode(text);
    return encoded.ok() && sjis::decode(encoded.bytes) == text;
}

QString ReadSettingText(const QString &section, const QString &key, const QString &fallback)
{
    return IniFile(SettingsPath()).ReadString(section, key, fallback);
}

int ReadSettingInteger(const QString &section, const QString &key, int fallback)
{
    return IniFile(SettingsPath()).ReadInteger(section, key, fallback);
}

void WriteSetting(const QString &section, const QString &key, const QString &value)
{
    IniFile(SettingsPath()).WriteString(section, key, value);
}

void WriteSettings(const QString &section, const QList<std::pair<QString, QString>> &values)
{
    IniFile(SettingsPath()).WriteStrings(section, values);
}

} // namespace kuvo
