#include "platform/vcl/qt/imagelist_qt.h"

#include "platform/vcl/qt/shell.h"

namespace vcl_qt {

QPixmap ImagePixmap(HIMAGELIST list, int index)
{
    if (!list || index < 0)
        return {};
    if (IsSystemImageList(list))
        return SystemIcon(index).pixmap(list->width, list->height);
    return list->Pixmap(index);
}

int ImageCount(HIMAGELIST list)
{
    if (!list)
        return 0;
    if (IsSystemImageList(list))
        return SystemIconCount();
    return static_cast<int>(list->images.size());
}

} // namespace vcl_qt

TImageList::TImageList(TComponent* AOwner)
    : TComponent(AOwner), own_(std::make_unique<KvImageList>(16, 16)), handle_(own_.get())
{
}

TImageList::~TImageList() = default;

int TImageList::GetCount() const
{
    return vcl_qt::ImageCount(handle_);
}
int TImageList::GetWidth() const
{
    return handle_ ? handle_->width : 0;
}
int TImageList::GetHeight() const
{
    return handle_ ? handle_->height : 0;
}

void TImageList::SetHandle(HIMAGELIST h)
{
    // A handle from elsewhere is shared; the list this object made stays alive (and is reused
    // when the handle is set back to it), so a shared list is never freed here.
    handle_ = h;
}
