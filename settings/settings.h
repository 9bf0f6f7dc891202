#pragma once
// Access to SET.INI, the settings file (in settingsFolder()). A write, or
// another program's change, is seen by the next read (see IniFile).

#include <QList>
#include <QString>

#include <utility>

namespace kuvo {

// settingsFolder() and "SET.INI", joined with one '/'.
QString SettingsPath();

// The key's text; "100" (the program's "not set") when the key, its section or
// the file is missing.
QString ReadSettingText(const QString &section, const QString &key,
                        const QString &fallback = QStringLiteral("100"));

// The key's integer value; 100 when missing or not a number.
int ReadSettingInteger(const QString &section, const QString &key, int fallback = 100);

// The dictionary file the program uses while none is configured.
QString DefaultDictionaryPath();

// Whether SET.INI gives text back as it was: not empty, no line break, no
// ASCII blank at either end (values are read trimmed), and Shift-JIS holds it
// with no other character written with the same code (U+301C comes back as
// U+FF5E).
bool StorableSetting(const QString &text);

// Sets the key, creating the file, section and key as needed.
// Throws EIniFileException(SettingsPath()) when the file cannot be written.
void WriteSetting(const QString &section, const QString &key, const QString &value);
// Several keys of one section, the file written once.
void WriteSettings(const QString &section, const QList<std::pair<QString, QString>> &values);

} // namespace kuvo
