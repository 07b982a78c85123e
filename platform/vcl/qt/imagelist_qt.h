// The image store behind HIMAGELIST, for the parts of the window layer that fill or draw image
// lists (the shell's system image lists, the list view).
#pragma once

#include <QIcon>
#include <QPixmap>
#include <vector>

#include "platform/vcl/ImgList.h"

struct KvImageList {
    KvImageList(int w, int h) : width(w), height(h) {}
    int width;
    int height;
    std::vector<QIcon> images;

    int Add(const QIcon& icon)
    {
        images.push_back(icon);
        return static_cast<int>(images.size()) - 1;
    }
    // The picture at index at the list's size, from this store's own pictures; a null pixmap for
    // an index outside them. ImagePixmap also reaches the shell's system image lists.
    QPixmap Pixmap(int index) const
    {
        if (index < 0 || index >= static_cast<int>(images.size()))
            return {};

        return images[static_cast<size_t>(index)].pixmap(width, height);
    }
};

namespace vcl_qt {
// The picture at index of any image list handle, the shell's system image lists included; null
// when there is none.
QPixmap ImagePixmap(HIMAGELIST list, int index);
// The number of pictures behind a handle.
int ImageCount(HIMAGELIST list);
} // namespace vcl_qt
