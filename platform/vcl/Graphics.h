// Colours, fonts, cursors, bitmaps and the canvas, as the class library names them.
//
// Fonts are taken by pixel height: a negative Height is the character height in pixels (the
// designer's "height -11"), Size is in points at 96 pixels per inch. The class library's font
// names that Linux desktops lack go to faces of the same widths, so that designed texts fit their
// designed places: "MS Sans Serif", "Arial", "Tahoma", "System" and any name the desktop does not
// have to Liberation Sans (Arial's metrics), "Fixedsys", "Courier" and "Courier New" to Liberation
// Mono (Courier New's); without Debian's fonts-liberation, to the desktop's general and fixed-pitch
// fonts. Name keeps reading as it was set.
//
// Pictures compiled into the program are Qt resources: LoadFromResourceName(HInstance, "NAME")
// looks for ":/bitmaps/NAME" (then with ".bmp" and ".png" appended), so a program lists its
// pictures in a .qrc file under the prefix "/bitmaps" (alias "NAME"). A .qrc compiled into a
// static library needs KV_INIT_RESOURCE(basename) once at start, from the global namespace.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/vcl/AnsiString.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Property.h"
#include "platform/vcl/SysSet.h"
#include "platform/win32/wintypes.h"

class QPainter;
class QPixmap;

#define KV_INIT_RESOURCE(name)                                                                               \
    do {                                                                                                     \
        extern int qInitResources_##name();                                                                  \
        qInitResources_##name();                                                                             \
    } while (0)

// 0x00BBGGRR for plain colours; 0xFF0000nn for the system colour nn.
enum TColor : std::int32_t {
    clBlack = 0x000000,
    clMaroon = 0x000080,
    clGreen = 0x008000,
    clOlive = 0x008080,
    clNavy = 0x800000,
    clPurple = 0x800080,
    clTeal = 0x808000,
    clGray = 0x808080,
    clSilver = 0xC0C0C0,
    clRed = 0x0000FF,
    clLime = 0x00FF00,
    clYellow = 0x00FFFF,
    clBlue = 0xFF0000,
    clFuchsia = 0xFF00FF,
    clAqua = 0xFFFF00,
    clWhite = 0xFFFFFF,
    clScrollBar = static_cast<std::int32_t>(0xFF000000),
    clBackground = static_cast<std::int32_t>(0xFF000001),
    clWindow = static_cast<std::int32_t>(0xFF000005),
    clWindowText = static_cast<std::int32_t>(0xFF000008),
    clHighlight = static_cast<std::int32_t>(0xFF00000D),
    clHighlightText = static_cast<std::int32_t>(0xFF00000E),
    clBtnFace = static_cast<std::int32_t>(0xFF00000F),
    clBtnShadow = static_cast<std::int32_t>(0xFF000010),
    clGrayText = static_cast<std::int32_t>(0xFF000011),
    clBtnText = static_cast<std::int32_t>(0xFF000012),
    clBtnHighlight = static_cast<std::int32_t>(0xFF000014),
    clInfoBk = static_cast<std::int32_t>(0xFF000018),
    clNone = 0x1FFFFFFF,
    clDefault = 0x20000000,
};

using TCursor = short;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHandPoint = -21;

struct TPoint {
    int x = 0;
    int y = 0;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};
inline TRect Rect(int left, int top, int right, int bottom)
{
    return TRect{left, top, right, bottom};
}

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };

// A font description. Controls own theirs and watch it: changing a property of a control's Font
// changes the control at once. Assign copies every property.
class TFont : public TObject {
    AnsiString GetName() const { return name_; }
    void SetName(const AnsiString& v);
    int GetHeight() const { return height_; }
    void SetHeight(int v);
    int GetSize() const;
    void SetSize(int v);
    TFontStyles GetStyle() const { return style_; }
    void SetStyle(TFontStyles v);
    TColor GetColor() const { return color_; }
    void SetColor(TColor v);
    TFontPitch GetPitch() const { return pitch_; }
    void SetPitch(TFontPitch v);

public:
    TFont();
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    void Assign(const TFont* source);

    Property<&TFont::GetName, &TFont::SetName> Name{this};
    Property<&TFont::GetHeight, &TFont::SetHeight> Height{this};
    Property<&TFont::GetSize, &TFont::SetSize> Size{this};
    Property<&TFont::GetStyle, &TFont::SetStyle> Style{this};
    Property<&TFont::GetColor, &TFont::SetColor> Color{this};
    Property<&TFont::GetPitch, &TFont::SetPitch> Pitch{this};
    TNotifyEvent OnChange;

    // The layer's own watcher (a control re-applying the font); runs before OnChange.
    std::function<void()> Changed;
    // The desktop face that Name resolves to (see the header comment).
    AnsiString ResolvedFamily() const;

private:
    void Change();
    AnsiString name_ = "MS Sans Serif";
    int height_ = -11;
    TFontStyles style_;
    TColor color_ = clWindowText;
    TFontPitch pitch_ = fpDefault;
};

// A member that holds an owned object and reads like the class library's object properties:
// `Form->Font->Name = "Arial"` reaches the object; `List->Font = Dialog->Font` copies (Assign).
template <class T> class ObjectProperty {
public:
    explicit ObjectProperty(T* object) noexcept : object_(object) {}
    ObjectProperty(const ObjectProperty&) = delete;
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    operator T*() const noexcept { return object_; }
    T* Get() const noexcept { return object_; }
    ObjectProperty& operator=(const T* source)
    {
        object_->Assign(source);
        return *this;
    }
    ObjectProperty& operator=(const ObjectProperty& other)
    {
        object_->Assign(other.object_);
        return *this;
    }

private:
    T* object_;
};

// A picture in memory. Empty until loaded.
class TBitmap : public TObject {
    int GetWidth() const;
    int GetHeight() const;
    bool GetEmpty() const;

public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // Raises EResNotFound "Resource NAME not found" when the program has no such picture.
    void LoadFromResourceName(HINSTANCE instance, const AnsiString& name);
    // A picture file in Windows form; raises EFOpenError when it cannot be read.
    void LoadFromFile(const AnsiString& fileName);
    void Assign(const TBitmap* source);

    Property<&TBitmap::GetWidth> Width{this};
    Property<&TBitmap::GetHeight> Height{this};
    Property<&TBitmap::GetEmpty> Empty{this};
    // Set by the layer whenever the picture changes (a TImage repaints).
    std::function<void()> Changed;

    const QPixmap& Pixmap() const; // for the layer's painting

private:
    std::unique_ptr<QPixmap> pixmap_;
};

// The holder of a TImage's picture.
class TPicture : public TObject {
    std::unique_ptr<TBitmap> bitmap_; // declared first: Bitmap refers to it

public:
    TPicture();
    void Assign(const TPicture* source) { Bitmap->Assign(source->Bitmap); }
    void LoadFromFile(const AnsiString& fileName) { Bitmap->LoadFromFile(fileName); }
    ObjectProperty<TBitmap> Bitmap{bitmap_.get()};
};

// The raised class-library error for a missing compiled-in picture.
class EResNotFound : public Exception {
public:
    using Exception::Exception;
};

class TBrush : public TObject {
public:
    TColor Color = clWhite;
    void Assign(const TBrush* source) { Color = source->Color; }
};

class TPen : public TObject {
public:
    TColor Color = clBlack;
    void Assign(const TPen* source) { Color = source->Color; }
};

// Drawing on a surface that the layer hands out while it paints (an owner-drawn panel). The canvas
// does not own the painter.
class TCanvas : public TObject {
    QPainter* painter_;
    std::unique_ptr<TBrush> brush_; // declared before the properties that refer to them
    std::unique_ptr<TPen> pen_;
    std::unique_ptr<TFont> font_;

public:
    explicit TCanvas(QPainter* painter);
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    void Draw(int x, int y, const TBitmap* bitmap);
    void StretchDraw(const TRect& rect, const TBitmap* bitmap);
    void FillRect(const TRect& rect);
    void TextOut(int x, int y, const AnsiString& text);
    int TextWidth(const AnsiString& text) const;
    int TextHeight(const AnsiString& text) const;

    ObjectProperty<TBrush> Brush{brush_.get()};
    ObjectProperty<TPen> Pen{pen_.get()};
    ObjectProperty<TFont> Font{font_.get()};

    QPainter* Painter() const { return painter_; }
};

// The program's instance handle, as LoadFromResourceName takes it (any value finds the program's
// resources).
extern HINSTANCE HInstance;
