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
    // The picture at index at the list's size; a null pixmap for an index outside the list.
    QPixmap Pixmap(int index) const
    {
        if (index < 0 || index >= static_cast<int>(images.size()))
            return {};
        return images[static_cast<size_t>(index)].pixmap(width, height);
    }
};
