// Looking for a picture in a grab of the screen: whether it is drawn at a place, and where.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <optional>
#include <string>

namespace kvtest {

// Why the picture is not what the grab shows with its top left corner at `at`, or "" when it is.
// Only the pixels the picture covers fully are compared: translucent ones blend with what lies
// below them.
inline std::string PictureMismatch(const QImage& grab, QPoint at, const QImage& picture)
{
    // Both in one format; a grab or picture already in it is shared, not copied.
    const QImage shot = grab.convertToFormat(QImage::Format_ARGB32);
    const QImage pic = picture.convertToFormat(QImage::Format_ARGB32);
    if (!shot.rect().contains(QRect(at, pic.size())))
        return "the picture at " + std::to_string(at.x()) + "," + std::to_string(at.y()) +
               " lies outside the grab";
    int compared = 0;
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x) {
            const QRgb want = pic.pixel(x, y);
            if (qAlpha(want) != 255)
                continue;
            ++compared;
            const QRgb got = shot.pixel(at.x() + x, at.y() + y);
            if ((got & 0xFFFFFF) != (want & 0xFFFFFF))
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
                       QColor(got).name().toStdString() + ", not " + QColor(want).name().toStdString();
        }
    return compared == 0 ? "the picture has no opaque pixel" : "";
}

// The first place within `area` of the grab where the picture is drawn.
inline std::optional<QPoint> FindPicture(const QImage& grab, const QRect& area, const QImage& picture)
{
    const QImage shot = grab.convertToFormat(QImage::Format_ARGB32);
    const QImage pic = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = area.top(); y + picture.height() <= area.bottom() + 1; ++y)
        for (int x = area.left(); x + picture.width() <= area.right() + 1; ++x)
            if (PictureMismatch(shot, QPoint(x, y), pic).empty())
                return QPoint(x, y);
    return std::nullopt;
}

} // namespace kvtest
