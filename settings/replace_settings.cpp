/*
 * Moves the replace dialog's fields between ReplaceFields and one section of SET.INI. Both
 * directions walk the same kOptions table through flag(), so an option is read and written under
 * the same key. Reading asks for one key at a time, while writing first gathers texts and options
 * into one list and hands it to WriteSettings in a single call. Texts pass storable() before they
 * are written, and empty ones are skipped when they are read.
 */
#include "settings/replace_settings.h"

#include "platform/sjis.h"
#include "settings/settings.h"

namespace kuvo {

namespace {

const QString kSection = QStringLiteral("Replace");

// In each row exactly one of the two member pointers is set: field for a flag in ReplaceFields
// itself, option for one in its nested SearchOptions.
struct Option {
    const char *key;
    bool ReplaceFields::*field = nullptr;
    bool SearchOptions::*option = nullptr;
};
const Option kOptions[] = {
    {"MatchCase", nullptr, &SearchOptions::matchCase},
    {"WholeWord", nullptr, &SearchOptions::wholeWord},
    {"RegularExpression", nullptr, &SearchOptions::regularExpression},
    {"IgnoreWidth", nullptr, &SearchOptions::ignoreWidth},
    {"IgnoreKana", nullptr, &SearchOptions::ignoreKana},
    {"SelectionOnly", &ReplaceFields::selectionOnly, nullptr},
    {"Up", &ReplaceFields::up, nullptr},
};

// Returns a reference so that reading can assign through it; this is why WriteReplaceFields works
// on a copy of its const argument.
bool &flag(ReplaceFields &fields, const Option &o)
{
    return o.field ? fields.*o.field : fields.options.*o.option;
}

// A text that comes back from SET.INI as it went in.
bool storable(const QString &text)
{
    if (text.isEmpty() || text.contains(u'\n') || text.contains(u'\r') || text.trimmed() != text)
        return false;
    const sjis::EncodeResult encoded = sjis::encode(text);
    // Decoding again catches a character that encodes without error but comes back as another one.
    return encoded.ok() && sjis::decode(encoded.bytes) == text;
}

QStringList readList(const QString &prefix)
{
    QStringList list;
    for (int i = 1; i <= kReplaceHistory; ++i) {
        const QString text = ReadSettingText(kSection, prefix + QString::number(i), QString());
        // Gaps close up: with Find2 empty, Find1 and Find3 become entries 0 and 1.
        if (!text.isEmpty())
            list << text;
    }
    return list;
}

void addList(QList<std::pair<QString, QString>> &values, const QString &prefix, const QStringList &texts)
{
    QStringList kept;
    for (const QString &text : texts)
        if (storable(text) && kept.size() < kReplaceHistory)
            kept << text;
    // Every numbered key is written, since value(i) is empty past the end; otherwise a shortened
    // list would leave old texts behind.
    for (int i = 0; i < kReplaceHistory; ++i)
        values.append({prefix + QString::number(i + 1), kept.value(i)});
}

} // namespace

ReplaceFields ReadReplaceFields()
{
    ReplaceFields fields;
    fields.whats = readList(QStringLiteral("Find"));
    fields.withs = readList(QStringLiteral("Replace"));
    for (const Option &o : kOptions)
        flag(fields, o) = ReadSettingInteger(kSection, QString::fromLatin1(o.key), 0) == 1;
    return fields;
}

void WriteReplaceFields(const ReplaceFields &fields)
{
    QList<std::pair<QString, QString>> values;
    addList(values, QStringLiteral("Find"), fields.whats);
    addList(values, QStringLiteral("Replace"), fields.withs);
    ReplaceFields copy = fields;
    for (const Option &o : kOptions)
        values.append({QString::fromLatin1(o.key), flag(copy, o) ? QStringLiteral("1") : QStringLiteral("0")});
    WriteSettings(kSection, values);
}

} // namespace kuvo
