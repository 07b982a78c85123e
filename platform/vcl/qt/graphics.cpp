// TFont, TBitmap, TCanvas.
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cmath>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/qt/bridge.h"
#include "platform/win32/paths.h"

// A fixed value other than null. LoadFromResourceName takes an instance handle but ignores it.
HINSTANCE HInstance = reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(0x400000));

// ---- TFont ----

TFont::TFont() = default;

// Called by the setters only when a value really changed. The Changed hook runs before the
// OnChange handler.
void TFont::Change()
{
    if (Changed)
        Changed();
    if (OnChange)
        OnChange(this);
}

void TFont::SetName(const AnsiString& v)
{
    if (name_ == v)
        return;
    name_ = v;
    Change();
}

void TFont::SetHeight(int v)
{
    if (height_ == v)
        return;
    height_ = v;
    Change();
}

int TFont::GetSize() const
{
    // Points at 96 pixels per inch, rounded as the class library's MulDiv rounds.
    double points = -height_ * 72.0 / 96.0;
    return static_cast<int>(std::lround(points));
}

void TFont::SetSize(int v)
{
    // Size 8 is 10.67 pixels, which rounds to a height of -11, and GetSize turns that back into 8.
    SetHeight(-static_cast<int>(std::lround(v * 96.0 / 72.0)));
}

void TFont::SetStyle(TFontStyles v)
{
    if (style_ == v)
        return;
    style_ = v;
    Change();
}

void TFont::SetColor(TColor v)
{
    if (color_ == v)
        return;
    color_ = v;
    Change();
}

void TFont::SetPitch(TFontPitch v)
{
    if (pitch_ == v)
        return;
    pitch_ = v;
    Change();
}

void TFont::Assign(const TFont* source)
{
    // A null source leaves the font as it is. Otherwise the values are copied straight into the
    // fields, so listeners hear one change and not five; the handlers aren't copied.
    if (!source || source == this)
        return;
    name_ = source->name_;
    height_ = source->height_;
    style_ = source->style_;
    color_ = source->color_;
    pitch_ = source->pitch_;
    Change();
}

AnsiString TFont::ResolvedFamily() const
{
    vcl_qt::EnsureApp();
    QString n = vcl_qt::ToQ(name_).trimmed().toLower();
    static const QStringList sans = {
        "ms sans serif",        "arial",       "tahoma", "system", "ms shell dlg", "ms shell dlg 2",
        "microsoft sans serif", "small fonts", ""};
    static const QStringList fixed = {"fixedsys", "courier", "courier new", "terminal", "lucida console"};
    // Faces with the designed faces' widths keep the designed geometry fitting; the desktop's
    // own faces, often wider, only where they are missing.
    static const QString metricSans = QStringLiteral("Liberation Sans");
    static const QString metricMono = QStringLiteral("Liberation Mono");
    if (pitch_ == fpFixed || fixed.contains(n))
        return vcl_qt::FromQ(QFontDatabase::hasFamily(metricMono)
                                 ? metricMono
                                 : QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    if (sans.contains(n) || !QFontDatabase::hasFamily(vcl_qt::ToQ(name_)))
        return vcl_qt::FromQ(QFontDatabase::hasFamily(metricSans)
                                 ? metricSans
                                 : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    return name_;
}

// ---- TBitmap ----

// Qt must be up before the first QPixmap exists.
TBitmap::TBitmap() : pixmap_((vcl_qt::EnsureApp(), std::make_unique<QPixmap>())) {}
TBitmap::~TBitmap() = default;

int TBitmap::GetWidth() const
{
    return pixmap_->width();
}
int TBitmap::GetHeight() const
{
    return pixmap_->height();
}
bool TBitmap::GetEmpty() const
{
    return pixmap_->isNull();
}
const QPixmap& TBitmap::Pixmap() const
{
    return *pixmap_;
}

void TBitmap::LoadFromResourceName(HINSTANCE, const AnsiString& name)
{
    // Tries the plain name, then .bmp, then .png. A file that exists but can't be decoded is
    // passed over, and the exception comes only when no candidate worked.
    QString base = QStringLiteral(":/bitmaps/") + vcl_qt::ToQ(name);
    for (const QString& candidate : {base, base + ".bmp", base + ".png"}) {
        if (!QFile::exists(candidate))
            continue;
        QPixmap p(candidate);
        if (!p.isNull()) {
            *pixmap_ = p;
            if (Changed)
                Changed();
            return;
        }
    }
    throw EResNotFound("Resource " + name + " not found");
}

void TBitmap::LoadFromFile(const AnsiString& fileName)
{
    auto lp = win32::ToLinuxPath(fileName.str());
    // Loaded into a local first, so a failure leaves the present picture unchanged.
    QPixmap p;
    if (!lp || !p.load(QString::fromStdString(*lp)))
        throw EFOpenError("Cannot open file \"" + fileName + "\"");
    *pixmap_ = p;
    if (Changed)
        Changed();
}

void TBitmap::Assign(const TBitmap* source)
{
    // A null source does nothing; it doesn't empty the bitmap. The copy below is cheap, as QPixmap
    // shares its data until one side changes.
    if (!source || source == this)
        return;
    *pixmap_ = *source->pixmap_;
    if (Changed)
        Changed();
}

TPicture::TPicture() : bitmap_(std::make_unique<TBitmap>()) {}

// ---- TCanvas ----

TCanvas::TCanvas(QPainter* painter)
    : painter_(painter), brush_(std::make_unique<TBrush>()), pen_(std::make_unique<TPen>()),
      font_(std::make_unique<TFont>())
{
}

TCanvas::~TCanvas() = default;

void TCanvas::Draw(int x, int y, const TBitmap* bitmap)
{
    // A canvas may have no painter; drawing on it then has no effect.
    if (painter_ && bitmap && !bitmap->Empty)
        painter_->drawPixmap(x, y, bitmap->Pixmap());
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap* bitmap)
{
    if (painter_ && bitmap && !bitmap->Empty)
        painter_->drawPixmap(QRect(r.Left, r.Top, r.Width(), r.Height()), bitmap->Pixmap());
}

void TCanvas::FillRect(const TRect& r)
{
    if (!painter_)
        return;
    QColor c = vcl_qt::ToQColor(brush_->Color);
    // A brush colour with no Qt counterpart is drawn as the window background.
    if (!c.isValid())
        c = QGuiApplication::palette().color(QPalette::Window);
    painter_->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), c);
}

void TCanvas::TextOut(int x, int y, const AnsiString& text)
{
    if (!painter_)
        return;
    // Saved and restored so that the font and pen set here don't leak into later drawing by the
    // painter's owner.
    painter_->save();
    painter_->setFont(vcl_qt::ToQFont(*font_));
    QColor c = vcl_qt::ToQColor(font_->Color);
    if (c.isValid())
        painter_->setPen(c);
    QFontMetrics fm(painter_->font());
    // The y passed in is the top of the text, while Qt wants the baseline: with y 10 and an ascent
    // of 12 the baseline is at 22.
    painter_->drawText(x, y + fm.ascent(), vcl_qt::ToQ(text));
    painter_->restore();
}

int TCanvas::TextWidth(const AnsiString& text) const
{
    // Measured from the font alone, so it works without a painter.
    QFontMetrics fm(vcl_qt::ToQFont(*font_));
    return fm.horizontalAdvance(vcl_qt::ToQ(text));
}

int TCanvas::TextHeight(const AnsiString& text) const
{
    QFontMetrics fm(vcl_qt::ToQFont(*font_));
    // The height of one line in this font; the text itself plays no part.
    return fm.height();
}
