// Pictures compiled into the program (this test carries the demo's two lamps as resources), the
// picture control and the canvas.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

namespace {

// Loads bitmaps by resource name and checks what comes out at three levels. The first test looks
// at a bare TBitmap, the second draws through TCanvas onto a QImage and reads single pixels back,
// and the third examines the Qt label behind a TImage. The tests share no state, as each loads its
// pictures again through HInstance.
TEST(Resources, APictureLoadsByItsNameFromTheProgram)
{
    TBitmap idle;
    idle.LoadFromResourceName(HInstance, "DEMO_IDLE");
    EXPECT_FALSE(idle.Empty);
    EXPECT_EQ(33, idle.Width.Get());
    EXPECT_EQ(18, idle.Height.Get());
    TBitmap copy;
    copy.Assign(&idle);
    EXPECT_EQ(33, copy.Width.Get());
    EXPECT_THROW(copy.LoadFromResourceName(HInstance, "BITMAP_9"), EResNotFound);
    EXPECT_EQ(33, copy.Width.Get()); // a failed load keeps the picture
}

TEST(Resources, CanvasDrawPutsThePictureAtItsPlace)
{
    TBitmap idle, busy;
    idle.LoadFromResourceName(HInstance, "DEMO_IDLE");
    busy.LoadFromResourceName(HInstance, "DEMO_BUSY");
    QImage surface(60, 30, QImage::Format_RGB32);
    surface.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels are read, so painting on the image is
        // finished by then.
        QPainter p(&surface);
        TCanvas canvas(&p);
        canvas.Draw(10, 5, &idle);
        canvas.Draw(40, 5, nullptr); // nothing to draw
    }
    // The idle picture: the left lamp lit green, the right one dark.
    QColor left = surface.pixelColor(10 + 8, 5 + 9);
    // Picture pixel (24, 9) drawn at (10, 5) lands on surface pixel (34, 14).
    QColor right = surface.pixelColor(10 + 24, 5 + 9);
    EXPECT_GT(left.green(), 150);
    EXPECT_LT(left.red(), 80);
    EXPECT_LT(right.green(), 100);
    // (2, 2) lies above and to the left of the drawn rectangle, so the white fill must still be
    // there.
    EXPECT_EQ(QColor(Qt::white), surface.pixelColor(2, 2));
    QImage other(40, 20, QImage::Format_RGB32);
    other.fill(Qt::white);
    {
        QPainter p(&other);
        TCanvas canvas(&p);
        canvas.Draw(0, 0, &busy);
    }
    EXPECT_GT(other.pixelColor(24, 9).red(), 150);
}

TEST(Resources, AnImageShowsItsPictureAndSaysWhatItIs)
{
    TForm form(nullptr);
    auto* image = new TImage(&form);
    image->Parent = &form;
    image->SetBounds(0, 0, 33, 18);
    image->AccessibleName = "Busy: a job is running";
    image->Picture->Bitmap->LoadFromResourceName(HInstance, "DEMO_BUSY");
    // The cast gives null when the control is not built on a QLabel, and the assertion then stops
    // the test before the pointer is used.
    auto* label = qobject_cast<QLabel*>(image->Widget());
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(33, label->pixmap().width());
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(nullptr, i);
    EXPECT_EQ(QStringLiteral("Busy: a job is running"), i->text(QAccessible::Name));
}

} // namespace
