#pragma once
// The shared image list of the menus, tool bars and tree: 30 pictures by index.

#include <QIcon>

namespace kuvo {

constexpr int kImageCount = 30;
QIcon ImageList1(int index);

} // namespace kuvo
