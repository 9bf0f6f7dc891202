/*
 * Stores the fields of the replace and find-in-files dialogs, each in a SET.INI section of its
 * own. A Section object serves one direction at a time: its const readers go straight to the file,
 * while its setters only queue key and value pairs in values_. Nothing queued reaches the file
 * until write() passes the whole queue to WriteSettings, so each Write function must end with that
 * call. The readers do not look at the queue, so a value just set is not seen by flag() or texts()
 * before it is written.
 */
#include "settings/search_settings.h"

#include "settings/settings.h"

namespace kuvo {

namespace {

using Values = QList<std::pair<QString, QString>>;

// One section's keys: read from it, or gathered to be written at once.
class Section {
public:
    explicit Section(const char *name) : name_(QString::fromLatin1(name)) {}

    // Reads the numbered keys from 1 upwards and drops the empty ones, so the list has no holes
    // even where the file has.
    QStringList texts(const char *prefix) const
    {
        QStringList list;
        for (int i = 1; i <= kSearchHistory; ++i) {
            const QString text = ReadSettingText(name_, QString::fromLatin1(prefix) + QString::number(i), QString());
            if (!text.isEmpty())
                list << text;
        }
        return list;
    }
    // Every key of the list written, those past its end emptied.
    void setTexts(const char *prefix, const QStringList &texts)
    {
        // The storable test comes before the count, so a refused text takes no slot: of twelve
        // texts with two refused, the other ten are all kept, in order.
        QStringList kept;
        for (const QString &text : texts)
            if (StorableSetting(text) && kept.size() < kSearchHistory)
                kept << text;
        for (int i = 0; i < kSearchHistory; ++i)
            values_.append({QString::fromLatin1(prefix) + QString::number(i + 1), kept.value(i)});
    }

    // Only the value 1 counts as on; a missing key falls back to 0 and any other number reads as
    // off.
    bool flag(const char *key) const { return ReadSettingInteger(name_, QString::fromLatin1(key), 0) == 1; }
    void setFlag(const char *key, bool on)
    {
        values_.append({QString::fromLatin1(key), on ? QStringLiteral("1") : QStringLiteral("0")});
    }

    SearchOptions options() const
    {
        SearchOptions options;
        for (const auto &[key, option] : kOptions)
            options.*option = flag(key);
        return options;
    }
    void setOptions(const SearchOptions &options)
    {
        for (const auto &[key, option] : kOptions)
            setFlag(key, options.*option);
    }

    void write() const { WriteSettings(name_, values_); }

private:
    // The options both dialogs share. options() and setOptions() both loop over this table, so a
    // new row is read and written without further change.
    static constexpr std::pair<const char *, bool SearchOptions::*> kOptions[] = {
        {"MatchCase", &SearchOptions::matchCase},
        {"WholeWord", &SearchOptions::wholeWord},
        {"RegularExpression", &SearchOptions::regularExpression},
        {"IgnoreWidth", &SearchOptions::ignoreWidth},
        {"IgnoreKana", &SearchOptions::ignoreKana},
    };

    QString name_;
    Values values_;
};

// The section's name is also the prefix of its replacement texts: Replace1 and the rest lie inside
// the section Replace.
const char kReplace[] = "Replace";
const char kFindInFiles[] = "FindInFiles";

} // namespace

ReplaceFields ReadReplaceFields()
{
    const Section section(kReplace);
    ReplaceFields fields;
    fields.whats = section.texts("Find");
    fields.withs = section.texts("Replace");
    fields.options = section.options();
    fields.selectionOnly = section.flag("SelectionOnly");
    fields.up = section.flag("Up");
    return fields;
}

// Uses the same keys as ReadReplaceFields; a key renamed in one must be renamed in the other, or
// the stored value is no longer found.
void WriteReplaceFields(const ReplaceFields &fields)
{
    Section section(kReplace);
    section.setTexts("Find", fields.whats);
    section.setTexts("Replace", fields.withs);
    section.setOptions(fields.options);
    section.setFlag("SelectionOnly", fields.selectionOnly);
    section.setFlag("Up", fields.up);
    section.write();
}

FindInFilesFields ReadFindInFilesFields()
{
    const Section section(kFindInFiles);
    FindInFilesFields fields;
    fields.texts = section.texts("Find");
    fields.folders = section.texts("Folder");
    fields.patterns = section.texts("Pattern");
    fields.options = section.options();
    return fields;
}

// The prefix Find is used in the replace section too; the two histories stay apart only because
// the sections differ.
void WriteFindInFilesFields(const FindInFilesFields &fields)
{
    Section section(kFindInFiles);
    section.setTexts("Find", fields.texts);
    section.setTexts("Folder", fields.folders);
    section.setTexts("Pattern", fields.patterns);
    section.setOptions(fields.options);
    section.write();
}

} // namespace kuvo
