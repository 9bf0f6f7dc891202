#pragma once
// Replacing every match of a search in a stretch of a document at once, as
// one step of its history, and quickly on a big document: the stretch from
// the first match to the last gives way to its new text in one edit,
// however many matches there are, rather than an edit (with its signal and
// layout) per match. The characters between the matches keep
// their formats, and the paragraphs their block formats.

#include "text/text_search.h"

#include <QString>

#include <vector>

namespace kuvo {

class TextDocument;

struct ReplaceAllResult {
    int count = 0;
    // The stretch the matches lay in, as it is after the replacement
    // (start == end when nothing was replaced).
    int start = 0;
    int end = 0;
};

// Replaces every match that starts in [from, to) and ends by to with what
// search.replacement() makes of with. A replacement takes the character
// format of the first character it replaces (of the one before it, for an
// empty match); a paragraph it opens takes the block format of the one it
// splits.
ReplaceAllResult replaceAll(TextDocument &document, const TextSearch &search, const QString &with, int from, int to);
// The same with the matches already found (search.all()) in whole, the
// document's whole text as it is (TextStore::wholeView).
ReplaceAllResult replaceAll(TextDocument &document, const TextSearch &search, const QString &with,
                            QStringView whole, const std::vector<TextMatch> &matches);

} // namespace kuvo
