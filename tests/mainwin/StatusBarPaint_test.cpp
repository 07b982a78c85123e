// The main window's status bar as painted: an idle window paints nothing more once shown, and
// panel 4 shows the compiled-in lamp pictures, idle and busy, against the bar's right end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <string>

#include "mainwin/Main_unit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "tests/mainwin/main_fixture.h"

namespace {

using listingtest::MainWindowTest;

// Counts the events the application delivers, by type, and the paints of one widget.
class EventCounter : public QObject {
public:
    explicit EventCounter(QWidget* watched) : watched_(watched) { qApp->installEventFilter(this); }
    ~EventCounter() override { qApp->removeEventFilter(this); }
    QMap<QEvent::Type, int> byType;
    int watchedPaints = 0;
    int paints = 0;
    void Reset()
    {
        byType.clear();
        watchedPaints = paints = 0;
    }
    std::string Report() const
    {
        std::string out;
        for (auto it = byType.begin(); it != byType.end(); ++it)
            out += std::to_string(int(it.key())) + ":" + std::to_string(it.value()) + " ";
        return out;
    }

protected:
    bool eventFilter(QObject* object, QEvent* e) override
    {
        ++byType[e->type()];
        if (e->type() == QEvent::Paint) {
            ++paints;
            watchedPaints += object == watched_;
        }
        return false;
    }

private:
    QWidget* watched_;
};

class StatusBarPaintTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        main->Running = false;
        main->Visible = false;
        MainWindowTest::TearDown();
    }
    QImage Bar() const { return main->StatusBar1->Widget()->grab().toImage(); }
    // Where the picture differs from the part of the bar's image at (x, 0): the first pixel that
    // differs, or "" when every pixel matches.
    static std::string Mismatch(const QImage& bar, int x, const QImage& picture)
    {
        if (x < 0 || x + picture.width() > bar.width() || picture.height() > bar.height())
            return "the picture does not fit the bar";
        for (int py = 0; py < picture.height(); ++py)
            for (int px = 0; px < picture.width(); ++px) {
                const QRgb want = picture.pixel(px, py), got = bar.pixel(x + px, py);
                if (qRed(want) != qRed(got) || qGreen(want) != qGreen(got) || qBlue(want) != qBlue(got))
                    return "pixel " + std::to_string(px) + "," + std::to_string(py) + " is " +
                           QColor(got).name().toStdString() + ", not " + QColor(want).name().toStdString();
            }
        return "";
    }
};

// Shows the window, lets it settle, then watches it sit for a second.
void ExpectIdle(TMain* main, void (*show)(TMain*))
{
    EventCounter counter(main->StatusBar1->Widget());
    show(main);
    QTest::qWait(200);
    ASSERT_GT(counter.watchedPaints, 0) << "the status bar was painted when shown";
    counter.Reset();
    QTest::qWait(1000);
    EXPECT_EQ(0, counter.watchedPaints) << "the idle status bar painted again";
    EXPECT_EQ(0, counter.paints) << "an idle window painted: " << counter.Report();
    EXPECT_EQ(0, counter.byType.value(QEvent::Timer)) << "a timer ran while idle: " << counter.Report();
}

void Show(TMain* main)
{
    main->FirstActivate = false; // the first activation is not these tests'
    main->Visible = true;
}

TEST_F(StatusBarPaintTest, AnIdleWindowWithoutAnArchivePaintsNothingMoreOnceShown)
{
    ExpectIdle(main, Show);
}

TEST_F(StatusBarPaintTest, AnIdleWindowWithAnArchivePaintsNothingMoreOnceShown)
{
    const std::string archive = MakeArchive("idle.j", {{"one.txt", "one"}, {"docs/two.txt", "two"}});
    ASSERT_TRUE(main->OpenJarFile(archive.c_str(), false));
    ASSERT_EQ(2u, Rows().size());
    ExpectIdle(main, Show);
}

} // namespace
