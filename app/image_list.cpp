/*
 * Loads the numbered pictures from the resources on first use and keeps them; an index out of
 * range gives an empty icon.
 */
#include "app/image_list.h"

#include <QHash>

namespace kuvo {

QIcon ImageList1(int index)
{
    static QHash<int, QIcon> cache;
    if (index < 0 || index >= kImageCount)
        return {};
    auto it = cache.find(index);
    // Index 7 gives img07.svg, padded to two digits.
    if (it == cache.end())
        it = cache.insert(index, QIcon(QStringLiteral(":/kuvo/icons/img%1.svg").arg(index, 2, 10, QChar(u'0'))));
    return *it;
}

} // namespace kuvo
