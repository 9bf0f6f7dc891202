#pragma once
// Saving over a file marked read-only: its owner may, as other editors let
// them, by allowing writes for the save only.

#include <QByteArrayView>
#include <QString>

namespace kuvo {

struct ReadOnlyFacts {
    bool readOnly = false; // a regular file no one is allowed to write
    bool mayUnmark = false; // this user may allow writes (its owner, or root)
};
ReadOnlyFacts readOnlyFactsOf(const QString &path);

// Why a file marked read-only cannot be saved by this user.
QString whyReadOnlyNotWritten();

// writeFileAtomically(path, data), where a file this user owns but may not
// write is made writable by its owner for the write and given its mode back
// afterwards, whether the write succeeded or not (a file marked read-only
// stays so). Throws what writeFileAtomically throws.
void writeAsOwner(const QString &path, QByteArrayView data);

} // namespace kuvo
