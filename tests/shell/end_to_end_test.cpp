// A user's round trip through the window: a multi-track MIDI file made by mido opens, is saved
// as a song, the program lets it go (New), the song opens again and is exported to a MIDI
// file, and mido reads back the same notes, the same tempo at every tick and the same meters.
#include "files/file_dialog.h"
#include "modal_script.h"
#include "shell_fixture.h"

#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

namespace virella::test {
namespace {

const QString kPeers = QString(VIRELLA_TEST_SOURCE_DIR) + "/tests/core/peers/";

QStringList run_python(const QStringList& args) {
    QProcess p;
    p.start("/usr/bin/python3", args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {"python failed: " + QString::fromUtf8(p.readAllStandardError())};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// What mido read, at 480 ticks per quarter note whatever the file's division.
struct Heard {
    std::vector<std::tuple<int, uint32_t, QString>> notes; // track, tick, "on 0 60 100"
    std::map<uint32_t, uint32_t> tempo_changes;            // tick -> microseconds per quarter
    std::vector<std::tuple<uint32_t, int, int>> meters;    // tick, numerator, denominator
    // The tempo in force at a tick.
    uint32_t tempo_at(uint32_t tick) const {
        uint32_t t = 500000;
        for (const auto& [at, us] : tempo_changes)
            if (at <= tick) t = us;
        return t;
    }
};

Heard hear(const std::string& path) {
    Heard h;
    uint32_t division = 480;
    for (const QString& line :
         run_python({kPeers + "mido_dump.py", QString::fromStdString(path)})) {
        const QStringList f = line.split(' ');
        if (f[0] == "division") {
            division = f[1].toUInt();
            continue;
        }
        if (f[0] == "format" || f.size() < 3) continue;
        const uint32_t tick = uint32_t(uint64_t(f[1].toUInt()) * 480 / division);
        if (f[2] == "on" || f[2] == "off")
            h.notes.emplace_back(f[0].toInt(), tick, f.mid(2).join(' '));
        else if (f[2] == "tempo")
            h.tempo_changes[tick] = f[3].toUInt();
        else if (f[2] == "meter")
            h.meters.emplace_back(tick, f[3].toInt(), f[4].toInt());
    }
    return h;
}

std::function<void(FileDialog&)> type(const QString& name, int radio = 0) {
    return [name, radio](FileDialog& d) {
        if (radio)
            QTest::mouseClick(d.findChild<QRadioButton*>(QStringLiteral("radio %1").arg(radio)),
                              Qt::LeftButton);
        d.name_edit()->selectAll();
        QTest::keyClicks(d.name_edit(), name);
        QTest::mouseClick(d.findChild<QWidget*>("button 1"), Qt::LeftButton);
    };
}

TEST_F(ShellTest, APeersMidiFileSurvivesOpenSaveAsSongReopenAndExport) {
    if (QProcess::execute("/usr/bin/python3", {"-c", "import mido"}) != 0)
        GTEST_SKIP() << "python3-mido is not installed";
    // Two tracks of notes on two channels, 120 then 150 BPM from bar 2, 3/4 from bar 3.
    {
        std::ofstream events(path("events.txt"));
        events << "0 0 tempo 500000\n0 0 meter 4 4\n0 1920 tempo 400000\n0 3840 meter 3 4\n";
        for (int i = 0; i < 12; ++i) {
            events << "1 " << i * 480 << " on 0 " << 60 + i << " 100\n";
            events << "1 " << i * 480 + 240 << " off 0 " << 60 + i << " 0\n";
            events << "2 " << i * 400 + 120 << " on 1 " << 40 + i << " " << 60 + i << "\n";
            events << "2 " << i * 400 + 360 << " off 1 " << 40 + i << " 0\n";
        }
    }
    const QStringList made =
        run_python({kPeers + "mido_write.py", QString::fromStdString(path("events.txt")),
                    QString::fromStdString(path("PEER.MID")), "96"});
    ASSERT_TRUE(made.isEmpty() || !made[0].startsWith("python failed"))
        << made.join(' ').toStdString();
    const Heard original = hear(path("PEER.MID"));
    ASSERT_EQ(original.notes.size(), 48u);

    ASSERT_TRUE(start());
    const QString dir = QString::fromStdString(dir_);
    ModalScript options;
    options.then("MIDI_FILE_OPTIONS", [](QDialog& d) { click_button(d, 1); });
    chooser_.dialog_steps.push_back(type(dir + "/PEER.MID"));
    ASSERT_TRUE(frame_->command(101));
    ASSERT_TRUE(options.done());
    ASSERT_EQ(frame_->document().file_name(), path("PEER.MID"));

    chooser_.dialog_steps.push_back(type("PEER", FileDialog::id_song)); // as a song
    ASSERT_TRUE(frame_->command(103));
    ASSERT_TRUE(std::filesystem::exists(path("PEER.SNG")));
    ASSERT_TRUE(frame_->command(100)); // the song is put away
    ASSERT_TRUE(frame_->document().song().patinfo[0].empty());

    chooser_.dialog_steps.push_back(type("PEER"));
    ASSERT_TRUE(frame_->command(101));
    ASSERT_EQ(frame_->document().file_name(), path("PEER.SNG"));

    ModalScript export_options;
    export_options.then("EXPORT", [](QDialog& d) { click_button(d, 1); });
    chooser_.dialog_steps.push_back(type("OUT", FileDialog::id_midi));
    ASSERT_TRUE(frame_->command(103));
    ASSERT_TRUE(export_options.done());
    EXPECT_TRUE(presenter_.shown.empty()) << presenter_.shown[0].text.toStdString();

    const Heard back = hear(path("OUT.MID"));
    EXPECT_EQ(back.notes, original.notes);
    EXPECT_EQ(back.meters, original.meters);
    for (uint32_t tick = 0; tick <= 6000; tick += 60)
        EXPECT_EQ(back.tempo_at(tick), original.tempo_at(tick)) << "tick " << tick;
}

} // namespace
} // namespace virella::test
