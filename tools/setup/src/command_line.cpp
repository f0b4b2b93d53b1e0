/*
 * Turns the program's arguments into a list of actions and screenshot settings, and runs such a
 * list over a single connection to the manager. Parsing checks only that each option has its
 * values; whether a value makes sense is decided by the function that carries the action out.
 * Those functions share one convention: 0 means done, and 1, returned by refuse(), ends the run.
 */
#include "command_line.h"

#include "midiplx/midiplx.h"
#include "platform/atomic_file.h"
#include "platform/profile.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

namespace virella::setup {

namespace {

// Returns the exit code itself, so a caller can print the reason and fail in one statement.
int refuse(const QString& text) {
    std::fprintf(stderr, "pxsetup: %s\n", text.toLocal8Bit().constData());
    return 1;
}

void say(const QString& text) {
    std::printf("%s\n", text.toLocal8Bit().constData());
    // Flushed at once, so that the line appears in step with messages on standard error even when
    // the output goes to a pipe.
    std::fflush(stdout);
}

// The file must be a whole key-map file; it becomes the one the manager reads, then the
// manager reads it.
int load_keymap(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return refuse(QStringLiteral("cannot read %1").arg(path));
    const QByteArray bytes = f.readAll();
    // The size is checked before the target is touched, so a wrong file leaves the key maps in
    // place as they were. A read that stops short is caught here too.
    if (bytes.size() != KEYMAP_FILE_SIZE)
        return refuse(QStringLiteral("%1 is no key-map file: it holds %2 bytes, a key-map file %3")
                          .arg(path)
                          .arg(bytes.size())
                          .arg(int(KEYMAP_FILE_SIZE)));
    const std::string target = platform::windows_directory() + "/MIDIPLX.KMD";
    // Canonical paths see through links and relative names, so a file that already is the target
    // is not copied onto itself. A target that does not exist yet has an empty canonical path,
    // differs from the file just opened, and is therefore written.
    if (QFileInfo(path).canonicalFilePath() !=
        QFileInfo(QString::fromStdString(target)).canonicalFilePath()) {
        if (int e =
                platform::replace_file_atomically(target, bytes.constData(), size_t(bytes.size())))
            return refuse(
                QStringLiteral("cannot write %1: %2")
                    .arg(QString::fromStdString(target), QString::fromLocal8Bit(std::strerror(e))));
    }
    // The call takes no path, which is why the copy has to come first.
    if (LOADKEYMAPFILE() != 1)
        return refuse(QStringLiteral("the manager could not read the key maps of %1").arg(path));
    say(QStringLiteral("Key maps loaded from %1").arg(path));
    return 0;
}

int metronome(const QString& value) {
    if (value != QLatin1String("on") && value != QLatin1String("off"))
        return refuse(QStringLiteral("--metronome takes on or off, not \"%1\"").arg(value));
    SETFLAGSMIDI(MS_METRONOME, value == QLatin1String("on") ? 1 : 0);
    // Reports the state read back from the manager, not the word that was asked for.
    say(INFOMIDI(MS_METRONOME) ? QStringLiteral("Metronome on") : QStringLiteral("Metronome off"));
    return 0;
}

int sync(const QString& value) {
    // The position in this list is the mode number sent to the manager: internal 0, clock 1, mtc
    // 2. Reordering the words would change what each one selects.
    const QStringList modes = {QStringLiteral("internal"), QStringLiteral("clock"),
                               QStringLiteral("mtc")};
    const int mode = int(modes.indexOf(value));
    if (mode < 0)
        return refuse(QStringLiteral("--sync takes internal, clock or mtc, not \"%1\"").arg(value));
    SETFLAGSMIDI(MS_SYNCMODE, uint16_t(mode));
    // The mode is read back to learn whether it took effect. If mtc (2) was asked for and 0 comes
    // back, the message says that sync stays internal.
    const int now = INFOMIDI(MS_SYNCMODE);
    if (now != mode)
        return refuse(QStringLiteral("the driver of the sync port refused sync %1; sync stays %2")
                          .arg(value, modes.value(now)));
    say(QStringLiteral("Sync %1").arg(value));
    return 0;
}

int store() {
    if (STORESETUPFILE() != 1) return refuse(QStringLiteral("the settings could not be saved"));
    say(QStringLiteral("Settings saved"));
    return 0;
}

} // namespace

// Stops at the first argument it can't take and returns with error set, still holding the actions
// found before it, so a caller has to look at error before running them. Repeated actions add up
// in order, while a repeated screenshot option replaces the earlier one.
CommandLine parse_command_line(const QStringList& args) {
    CommandLine c;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](int n) {
            // Checks that n more arguments follow the option. With two arguments and the option at
            // index 1, 1 + 1 >= 2 reports the missing value. The following word is taken whatever
            // it looks like, even if it starts with dashes.
            if (i + n >= args.size()) {
                c.error =
                    QStringLiteral("%1 needs %2")
                        .arg(a, n == 1 ? QStringLiteral("a value") : QStringLiteral("two values"));
                return false;
            }
            return true;
        };
        if (a == QLatin1String("--load-keymap") || a == QLatin1String("--metronome") ||
            a == QLatin1String("--sync")) {
            if (!value(1)) return c;
            Action::Kind kind = a == QLatin1String("--load-keymap") ? Action::load_keymap
                                : a == QLatin1String("--metronome") ? Action::metronome
                                                                    : Action::sync;
            c.actions.push_back(Action{kind, args[++i]});
        } else if (a == QLatin1String("--store")) {
            c.actions.push_back(Action{Action::store, {}});
        } else if (a == QLatin1String("--screenshot")) {
            if (!value(1)) return c;
            c.screenshot = args[++i];
        } else if (a == QLatin1String("--screenshot-dialog")) {
            if (!value(2)) return c;
            c.screenshot_dialog = args[++i];
            c.screenshot = args[++i];
        } else {
            c.error = QStringLiteral("unknown argument \"%1\"").arg(a);
            return c;
        }
    }
    return c;
}

int run_actions(const std::vector<Action>& actions) {
    // A client without a window or rings: it hears no notices and takes no input, and the
    // manager keeps the setup window another copy of the program may have registered.
    const int16_t handle = OPENMIDI(0, 0, 0, nullptr, nullptr);
    // A zero handle means that no client was opened, so this path returns without closing one.
    if (!handle) {
        const char* why = MIDIMANAGERERROR();
        QString text = QStringLiteral("the MIDI interface manager did not answer");
        if (why && *why) text += QStringLiteral(": ") + QString::fromLocal8Bit(why);
        return refuse(text);
    }
    int rc = 0;
    for (const Action& a : actions) {
        switch (a.kind) {
        case Action::load_keymap:
            rc = load_keymap(a.value);
            break;
        case Action::metronome:
            rc = metronome(a.value);
            break;
        case Action::sync:
            rc = sync(a.value);
            break;
        case Action::store:
            rc = store();
            break;
        }
        // Leaves only the loop, so the client is closed after a refusal too. For metronome on, a
        // bad sync word and then store, the metronome stays changed, store never runs and the
        // result is 1.
        if (rc) break;
    }
    CLOSEMIDI(handle);
    return rc;
}

} // namespace virella::setup
