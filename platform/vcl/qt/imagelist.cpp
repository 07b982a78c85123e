#include "platform/vcl/qt/imagelist_qt.h"

TImageList::TImageList(TComponent* AOwner)
    : TComponent(AOwner), own_(std::make_unique<KvImageList>(16, 16)), handle_(own_.get())
{
}

TImageList::~TImageList() = default;

int TImageList::GetCount() const
{
    return handle_ ? static_cast<int>(handle_->images.size()) : 0;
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
