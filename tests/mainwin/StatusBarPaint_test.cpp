// An idle main window sleeps: once shown, with or without an archive, it paints nothing more (its
// status bar included), runs no timer and gets no event at all while nothing happens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QMap>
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
};

// Shows the window, lets it settle, then watches it sit for a second.
void ExpectIdle(TMain* main, void (*show)(TMain*))
{
    EventCounter counter(main->StatusBar1->Widget());
    show(main);
    QTest::qWait(200);
    ASSERT_GT(counter.watchedPaints, 0) << "the status bar was painted when shown";
    // Whatever showing left queued is done once a stretch passes without any event (on a busy
    // machine that takes longer); a window that never sleeps does not get there.
    for (int attempt = 0; attempt < 20; ++attempt) {
        counter.Reset();
        QTest::qWait(300);
        if (counter.byType.isEmpty())
            break;
    }
    counter.Reset();
    QTest::qWait(1000);
    EXPECT_EQ(0, counter.watchedPaints) << "the idle status bar painted again";
    EXPECT_EQ(0, counter.paints) << "an idle window painted: " << counter.Report();
    EXPECT_EQ(0, counter.byType.value(QEvent::Timer)) << "a timer ran while idle: " << counter.Report();
    EXPECT_TRUE(counter.byType.isEmpty()) << "events (type:count) while idle: " << counter.Report();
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
