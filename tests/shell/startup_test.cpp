// Start-up: the frame, its title, the menu, the transport and the permanent views; the fonts
// and a manager that cannot be reached.
#include "font_table.h"
#include "frame/display_type.h"
#include "help_window.h"
#include "shell_fixture.h"
#include "transport/transport_metrics.h"
#include "view_window.h"
#include "window_main.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace virella::test {
namespace {

TEST_F(ShellTest, StartsWithThePermanentViewsAndTheMenu) {
    ASSERT_TRUE(start());
    EXPECT_EQ(frame_->objectName(), "Virella");
    EXPECT_EQ(frame_->windowTitle(), "Virella - (untitled)");
    EXPECT_TRUE(frame_->engine().manager_open());
    EXPECT_TRUE(frame_->engine().ready());
    const char* classes[] = {"TrkSheet", "SongEdit", "Tempo"};
    const char* titles[] = {"Track Sheet", "Song Editor", "Tempo Map"};
    for (int i = 0; i < 3; ++i) {
        ViewWindow* v = frame_->permanent_view(i);
        EXPECT_EQ(v->objectName(), classes[i]);
        EXPECT_EQ(v->parentWidget()->windowTitle(), titles[i]);
    }
    // No layout file: the track sheet restored and the children tiled.
    EXPECT_FALSE(frame_->permanent_view(0)->parentWidget()->isMinimized());
    EXPECT_EQ(frame_->transport()->objectName(), "Transport");
    EXPECT_EQ(frame_->transport()->height(), 44);
    const QList<QAction*> popups = frame_->menuBar()->actions();
    ASSERT_EQ(popups.size(), 8);
    EXPECT_EQ(popups[6]->text(), "&Window");
    for (const CommandInfo& c : command_table()) {
        QAction* a = frame_->action(c.id);
        ASSERT_NE(a, nullptr) << c.id;
        EXPECT_EQ(a->data().toInt(), c.id);
    }
    EXPECT_EQ(frame_->action(100)->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(frame_->action(1117)->shortcut(), QKeySequence("Alt+S"));
    EXPECT_TRUE(presenter_.shown.empty());
}

TEST_F(ShellTest, SongOnTheCommandLineIsOpenedAndNamed) {
    const std::string song = write_song("tune.sng");
    ASSERT_TRUE(start(QString::fromStdString(song)));
    EXPECT_EQ(frame_->windowTitle(), QString::fromStdString("Virella - " + song));
    EXPECT_EQ(frame_->document().song().patinfo[0].num_events(), 17u);
    EXPECT_FALSE(frame_->document().changed());
}

TEST_F(ShellTest, UnreachableManagerShowsItsMessageAndStartFails) {
    link_->fail_load = true;
    EXPECT_FALSE(start());
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].title, "Virella");
    EXPECT_FALSE(presenter_.shown[0].text.isEmpty());
    EXPECT_FALSE(frame_->engine().manager_open());
}

// The in-process manager, callable from any thread, whose OPENMIDI waits until the test lets
// it go: the opening is seen half done.
class GatedLink : public InProcessLink {
  public:
    bool callable_from_any_thread() const override { return true; }
    int16_t OPENMIDI(uint16_t instance, uint16_t window, int16_t flags, RINGBUF* in_ring,
                     RINGBUF* out_ring) override {
        std::unique_lock lock(mutex_);
        opened_on = std::this_thread::get_id();
        entered = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        if (refuse) return 0;
        lock.unlock();
        return InProcessLink::OPENMIDI(instance, window, flags, in_ring, out_ring);
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    bool has_entered() {
        std::lock_guard lock(mutex_);
        return entered;
    }
    bool refuse = false;
    std::thread::id opened_on;

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered = false, released_ = false;
};

// Counts the paints of one window's widgets.
class PaintCount : public QObject {
  public:
    explicit PaintCount(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
    ~PaintCount() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == &window_)
            ++paints;
        return false;
    }
    int paints = 0;

  private:
    QWidget& window_;
};

class BackgroundStart : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        auto gated = std::make_unique<GatedLink>();
        gated_ = gated.get();
        feed_.reset();
        link_ = std::move(gated);
        feed_ = std::make_unique<PollingNoticeFeed>(*link_, 1000000);
    }
    void TearDown() override {
        gated_->release(); // a failed test does not leave the opening waiting
        ShellTest::TearDown();
    }
    // The frame shown and its start begun, as the program does it; the opening is then waiting
    // in OPENMIDI.
    void begin() {
        DisplayType display{5, "600", 44};
        FrameDeps deps{*link_,
                       *feed_,
                       presenter_,
                       chooser_,
                       display,
                       QString(VIRELLA_TEST_SOURCE_DIR) + "/data/help",
                       QString::fromStdString(path("virella.lay"))};
        frame_ = std::make_unique<Frame>(deps);
        QObject::connect(frame_.get(), &Frame::started,
                         [this](bool opened) { outcome_ = opened ? 1 : 0; });
        paints_ = std::make_unique<PaintCount>(*frame_);
        frame_->resize(1024, 700);
        frame_->show();
        frame_->begin_start({});
        ASSERT_TRUE(QTest::qWaitFor([this] { return gated_->has_entered(); }, 10000));
    }
    bool wait_started() {
        return QTest::qWaitFor([this] { return outcome_ >= 0; }, 10000);
    }
    GatedLink* gated_ = nullptr;
    std::unique_ptr<PaintCount> paints_;
    int outcome_ = -1;
};

TEST_F(BackgroundStart, FramePaintsAndTurnsWhileTheManagerOpens) {
    begin();
    EXPECT_NE(gated_->opened_on, std::this_thread::get_id()) << "opened on the event loop";
    // The event loop turns: the frame has painted, its views have come, nothing is open yet.
    EXPECT_GT(paints_->paints, 0);
    EXPECT_TRUE(frame_->starting());
    ASSERT_NE(frame_->permanent_view(0), nullptr);
    EXPECT_FALSE(frame_->engine().manager_open());
    EXPECT_EQ(frame_->transport()->sync_text(), "");

    gated_->release();
    ASSERT_TRUE(wait_started());
    EXPECT_EQ(outcome_, 1);
    EXPECT_FALSE(frame_->starting());
    EXPECT_TRUE(frame_->engine().manager_open());
    EXPECT_TRUE(frame_->engine().ready());
    EXPECT_EQ(frame_->transport()->sync_text(), "Internal Sync");
    EXPECT_FALSE(frame_->permanent_view(0)->parentWidget()->isMinimized());
    EXPECT_TRUE(presenter_.shown.empty());
}

TEST_F(BackgroundStart, ManagerThatCannotBeOpenedShowsItsMessageOnce) {
    begin();
    gated_->refuse = true;
    gated_->release();
    ASSERT_TRUE(wait_started());
    EXPECT_EQ(outcome_, 0);
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].text, "Can't setup your MIDI port.");
    EXPECT_EQ(presenter_.shown[0].title, "Virella");
    EXPECT_FALSE(frame_->engine().manager_open());
    EXPECT_EQ(link_->INFOMIDI(MS_CLIENTCOUNT), 0) << "the opening left a client open";
}

TEST_F(BackgroundStart, CloseWhileStartingClosesOnceStarted) {
    begin();
    frame_->close();
    QTest::qWait(20);
    EXPECT_TRUE(frame_->isVisible()) << "closed under the opening";
    gated_->release();
    ASSERT_TRUE(wait_started());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !frame_->isVisible(); }, 10000));
    EXPECT_FALSE(frame_->engine().manager_open()) << "the manager stays open after the close";
}

// The first song takes the manager's tempo, meter, lead-in and metronome settings.
TEST_F(ShellTest, FirstSongStartsFromTheManagersSettings) {
    // Another program has started the manager and changed its settings.
    auto ring_words = std::make_unique<uint64_t[]>(64);
    auto* ring = reinterpret_cast<RINGBUF*>(ring_words.get());
    ring->size = 256;
    const int16_t other = link_->manager().OPENMIDI(9, 100, CF_IMMEDIATE, nullptr, ring);
    ASSERT_GE(other, 32);
    link_->SETFLAGSMIDI(MS_BPM, 96);
    link_->SETFLAGSMIDI(MS_BEATSPERBAR, 3);
    link_->SETFLAGSMIDI(MS_TICKSPERBEAT, 240);
    link_->SETFLAGSMIDI(MS_COUNTINBEATS, 2);
    link_->SETFLAGSMIDI(MS_ACCENT, 0);
    link_->SETFLAGSMIDI(MS_METRODEVICE, 2);
    ASSERT_TRUE(start());
    const Song& s = frame_->document().song();
    for (const SongInfo* si : {&s.default_songinfo, &s.songinfo}) {
        EXPECT_EQ(si->tempo, 96);
        EXPECT_EQ(si->meter_beats, 3);
        EXPECT_EQ(si->meter_unit, 8);
        EXPECT_EQ(si->leadin_beats, 2);
        EXPECT_EQ(si->metro_accent, 0);
        EXPECT_EQ(si->metro_sound, 2);
    }
    EXPECT_EQ(frame_->transport()->tempo_text().trimmed(), "96");
    EXPECT_EQ(frame_->transport()->meter_text(), "3/8");
    EXPECT_FALSE(frame_->document().changed());
    // New starts from them again.
    ASSERT_TRUE(frame_->command(100));
    EXPECT_EQ(frame_->document().song().songinfo.tempo, 96);
    EXPECT_EQ(frame_->document().song().songinfo.meter_unit, 8);
    link_->manager().CLOSEMIDI(other);
}

TEST(Fonts, MissingFontGivesMessageSixAndGoesOn) {
    ScriptedPresenter presenter;
    setenv("VIRELLA_FONT_DIR", "/nonexistent-fonts", 1);
    const DisplayType display = classify_screen(1280, 1024);
    EXPECT_EQ(load_fonts(display, presenter), 0);
    unsetenv("VIRELLA_FONT_DIR");
    ASSERT_EQ(presenter.shown.size(), size_t(font_set_files(display.font_set).size()));
    EXPECT_EQ(presenter.shown[0].text,
              "Can't load font file: /nonexistent-fonts/dseg/DSEG7Classic-Regular.ttf");
    EXPECT_EQ(presenter.shown[0].title, "Virella");
    if (!std::filesystem::exists("/usr/share/fonts/truetype/dseg"))
        GTEST_SKIP() << "the fonts of scripts/install-deps.sh are not installed";
    ScriptedPresenter ok;
    EXPECT_EQ(load_fonts(display, ok), int(font_set_files(display.font_set).size()));
    EXPECT_TRUE(ok.shown.empty());
}

// The transport's fitted font sizes are kept between starts: the second start takes them from
// the cache file instead of measuring, and a cache file that does not read as sizes is measured
// again.
TEST(Fonts, TransportSizesAreKeptBetweenStarts) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", dir.path().toLocal8Bit());
    auto sizes = [] {
        const TransportMetrics m = TransportMetrics::for_display(5, 1280);
        return std::vector<int>{m.system_font.pixelSize(), m.digit_font.pixelSize(),
                                m.meter_font.pixelSize()};
    };
    const QString file = dir.filePath("virella/transport-fonts");
    auto rewrite = [&](const std::function<QString(int, const QString&)>& line) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        f.close();
        EXPECT_EQ(lines.size(), 3);
        QString out;
        for (const QString& l : lines) {
            const qsizetype tab = l.indexOf('\t');
            out += line(l.left(tab).toInt(), l.mid(tab + 1)) + '\n';
        }
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(out.toUtf8());
    };

    const std::vector<int> measured = sizes();
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(sizes(), measured);
    // A start takes what the file says: one less each time shows in every face.
    rewrite([](int px, const QString& key) { return QString("%1\t%2").arg(px - 1).arg(key); });
    std::vector<int> smaller = measured;
    for (int& px : smaller) --px;
    EXPECT_EQ(sizes(), smaller);
    // Sizes that cannot be (too small, larger than the measure starts from, not a number) are
    // measured again.
    const char* bad[] = {"0", "900", "x"};
    for (const char* b : bad) {
        rewrite([b](int, const QString& key) { return QString("%1\t%2").arg(b, key); });
        EXPECT_EQ(sizes(), measured) << b;
    }
    if (saved.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", saved);
}

// The transport draws with faces the system has under the very names it asks for: a generic
// name ("monospace") is resolved to an installed family first, since the toolkit would search
// every face for a fallback at the bar's first text.
TEST(Fonts, TransportFacesNameInstalledFamilies) {
    const TransportMetrics m = TransportMetrics::for_display(5, 1280);
    const FontFamilies installed = FontFamilies::installed();
    for (const QFont& f : {m.system_font, m.digit_font, m.meter_font}) {
        EXPECT_TRUE(installed.contains(f.family())) << f.family().toStdString();
        EXPECT_EQ(QFontInfo(f).family().toCaseFolded().toStdString(),
                  f.family().toCaseFolded().toStdString());
    }
}

TEST(Fonts, FamiliesAreMatchedByNameWithoutFoundryOrCase) {
    const FontFamilies listed =
        FontFamilies::from_list({"Nimbus Sans [urw]", "Nimbus Sans [UKWN]", "DSEG7 Classic"});
    const struct {
        const char* family;
        bool listed;
    } cases[] = {{"Nimbus Sans", true}, {"nimbus sans", true},        {"DSEG7 CLASSIC", true},
                 {"Nimbus", false},     {"Nimbus Sans [urw]", false}, {"DSEG7 Modern", false}};
    for (const auto& c : cases) EXPECT_EQ(listed.contains(c.family), c.listed) << c.family;
}

} // namespace
} // namespace virella::test
