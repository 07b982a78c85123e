// TImageList: a list of pictures of one size that list views draw from by index.
//
// An image list either keeps pictures of its own or shares another list named by its Handle, as
// the file browser shares the shell's system image lists: assigning Handle makes this object show
// that list's pictures. A shared list is never freed by this object, whatever ShareImages says;
// only the list an image list made itself goes with it.
#pragma once

#include <memory>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"

// The image store behind an image list handle; defined by the window layer (platform/vcl/qt).
struct KvImageList;
using HIMAGELIST = KvImageList*;

enum TImageType { itImage, itMask };
enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };

class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* AOwner);
    ~TImageList() override;

private:
    int GetCount() const;
    int GetWidth() const;
    int GetHeight() const;
    HIMAGELIST GetHandle() const noexcept { return handle_; }
    void SetHandle(HIMAGELIST h);

public:
    // The number of pictures, and their size in pixels (16 x 16 until a handle says otherwise).
    Property<&TImageList::GetCount> Count{this};
    Property<&TImageList::GetWidth> Width{this};
    Property<&TImageList::GetHeight> Height{this};
    Property<&TImageList::GetHandle, &TImageList::SetHandle> Handle{this};

    // Kept for the forms that set them; the pictures are drawn as the desktop draws icons.
    bool ShareImages = false;
    TImageType ImageType = itImage;
    TDrawingStyle DrawingStyle = dsNormal;
    bool Masked = true;
    TColor BkColor = clNone;
    TColor BlendColor = clNone;

private:
    std::unique_ptr<KvImageList> own_;
    HIMAGELIST handle_ = nullptr;
};
