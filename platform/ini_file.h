#pragma once
// INI files with the behaviour of the Windows private-profile functions.
//
// The file is Shift-JIS text with CR LF line ends. "[name]" lines open
// sections, "key=value" lines hold values. Section and key names match without
// regard to ASCII letter case; blanks around names and values are ignored; a
// value wrapped in a matching pair of double or single quotes is read without
// them. Lines starting with ';' are comments.
//
// A read sees the file as it is: what was read is kept only while the file
// stays the same (size, time, inode), so a file read for many keys is read
// and parsed once, and a change by this or another program is seen by the
// next read. Every write reads the file, changes one line and writes the
// whole file back atomically. Lines that are not
// changed are written back byte for byte (with CR LF line ends, whatever the
// file used before). Only the first of two sections, or of two keys in one
// section, with the same name is seen and changed.

#include <QList>
#include <QString>

#include <utility>

namespace kuvo {

class IniFile {
public:
    // Longest value a read returns, in Shift-JIS bytes.
    static constexpr qsizetype MaxValueBytes = 2047;

    explicit IniFile(QString path);

    const QString &FileName() const { return path_; }

    // The value of the key, or fallback when the file, the section or the key
    // is missing or the file cannot be read (also a folder or a device). A key with an empty value reads
    // as the empty text. Longer values are cut to MaxValueBytes bytes, never
    // inside a double-byte character.
    QString ReadString(const QString &section, const QString &key, const QString &fallback) const;

    // The value read as an integer: decimal with an optional sign, hexadecimal
    // after "$" or "0x"; fallback when the key is missing or its text is not
    // such a number or does not fit in 32 bits.
    int ReadInteger(const QString &section, const QString &key, int fallback) const;

    // Sets the key's value. An existing key keeps its place and its spelling;
    // a new key goes after the last key of its section, a new section at the
    // end of the file; the file is created when missing. Line breaks end the
    // value (a value is one line). Characters Shift-JIS cannot hold are
    // written as '?'. Throws EIniFileException(path, why) when the file cannot
    // be written, or exists but cannot be read as a file (a folder, a device:
    // rewriting it would lose what it holds).
    void WriteString(const QString &section, const QString &key, const QString &value);
    // WriteString for each key of the section in turn, the file written once.
    void WriteStrings(const QString &section, const QList<std::pair<QString, QString>> &values);

    // WriteString with the decimal text of value.
    void WriteInteger(const QString &section, const QString &key, int value);

private:
    QString path_;
};

} // namespace kuvo
