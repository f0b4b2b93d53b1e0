// The menu "PXSMENU": every item carries its command identifier, and command() runs them.
#include "main_window.h"

#include "controls.h"
#include "input_dialog.h"
#include "metronome_dialog.h"
#include "midiplx/midiplx.h"
#include "sync_dialog.h"

#include "setup_maps/output_mapping_dialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QUrl>
#include <vector>

namespace virella::setup {

namespace {

// The identifier links the parts of an item: build_menu() puts it into the action's object name,
// action() finds the action by that name, and command() switches on it. It therefore has to be
// unique among the items that aren't separators.
struct Item {
    int id; // 0: a separator
    const char* text;
    bool checkable = false;
};

struct Menu {
    const char* title;
    std::vector<Item> items;
};

// A new entry also needs a case in command(), because an unknown identifier does nothing there.
// Text after a tab becomes the shortcut.
const Menu menus[] = {
    {"&File", {{600, "Save Current Settings"}, {0, ""}, {1, "E&xit"}}},
    {"&Status", {{310, "Show &Status Window ..."}, {311, "Show Err&ors ..."}}},
    {"&Options",
     {{300, "MIDI &Echo", true},
      {301, "Send MIDI &Clocks", true},
      {302, "&Recognize MIDI Start", true},
      {0, ""},
      {504, "Clear &Last Error"}}},
    {"S&etup",
     {{500, "&Metronome Settings ..."},
      {502, "&Sync Settings ..."},
      {503, "&Input Setup ..."},
      {505, "&Output Mapping ..."}}},
    {"&Help",
     {{901, "&Index\tF1"}, {902, "&Keyboard"}, {905, "&Using help"}, {0, ""}, {800, "&About..."}}},
};

} // namespace

void MainWindow::build_menu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("PXSMENU"));
    for (const Menu& m : menus) {
        QMenu* menu = bar->addMenu(QString::fromLatin1(m.title));
        for (const Item& item : m.items) {
            if (item.id == 0) {
                menu->addSeparator();
                continue;
            }
            QString text = QString::fromLatin1(item.text);
            QString shortcut;
            // Splits the shortcut from the label, because the action holds them separately: the
            // Index entry becomes the label "&Index" and the key F1.
            if (int tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
                shortcut = text.mid(tab + 1);
                text = text.left(tab);
            }
            QAction* a = menu->addAction(text);
            a->setObjectName(QStringLiteral("menu %1").arg(item.id));
            a->setData(item.id);
            a->setCheckable(item.checkable);
            if (!shortcut.isEmpty()) a->setShortcut(QKeySequence(shortcut));
            const int id = item.id;
            connect(a, &QAction::triggered, this, [this, id] { command(id); });
        }
        // The check marks follow the manager whenever the menu opens.
        connect(menu, &QMenu::aboutToShow, this, [this] {
            // Opening any of the menus brings all three marks up to date, so a mark also follows
            // changes made elsewhere. setChecked() doesn't emit triggered, so this never runs
            // command() and can't flip a setting.
            const std::pair<int, int16_t> marks[] = {
                {300, MS_THRU}, {301, MS_SENDCLOCK}, {302, MS_FOLLOWSTARTSTOP}};
            for (auto [id, selector] : marks)
                if (QAction* a = action(id)) a->setChecked(INFOMIDI(selector) != 0);
        });
    }
}

QAction* MainWindow::action(int id) const {
    // The search goes down through the menu bar into the menus, and gives null for an identifier
    // that has no action.
    return findChild<QAction*>(QStringLiteral("menu %1").arg(id));
}

void MainWindow::command(int id) {
    switch (id) {
    case 600:
        store();
        break;
    case 1:
        close();
        break;
    case 310:
        show_status();
        break;
    case 311:
        show_errors();
        break;
    case 300:
        toggle(MS_THRU);
        break;
    case 301:
        toggle(MS_SENDCLOCK);
        break;
    case 302:
        toggle(MS_FOLLOWSTARTSTOP);
        break;
    case 504:
        // Clears the counts kept by this program as well as the last error held by the manager.
        counts_.clear();
        SETFLAGSMIDI(MS_LASTERROR, 0);
        break;
    case 500: {
        // The dialog lives on the stack and exec() returns once it is closed. The braces confine
        // it to this case, since a later case label may not jump past its construction.
        MetronomeDialog d(this);
        d.exec();
        break;
    }
    case 502: {
        SyncDialog d(this);
        d.exec();
        break;
    }
    case 503: {
        InputDialog d(this);
        d.exec();
        break;
    }
    case 505: {
        OutputMappingDialog d(this);
        d.exec();
        break;
    }
    case 901:
        help(QStringLiteral("pxsetup.html"));
        break;
    case 902:
        help(QStringLiteral("pxsetup.html#keys"));
        break;
    case 905:
        help(QStringLiteral("winhelp.html"));
        break;
    case 800:
        about();
        break;
    default:
        break;
    }
}

void MainWindow::about() {
    const int32_t version = INFOMIDI(MS_VERSION);
    const QString text = QStringLiteral("PXSETUP\nMIDI Interface Manager Setup\n\nVersion %1.%2\n"
                                        "MIDI Interface Manager Version %3.%4")
                             .arg(int(MIDIPLX_VERSION_MAJOR))
                             .arg(int(MIDIPLX_VERSION_MINOR), 2, 10, QLatin1Char('0'))
                             .arg(version & 0xFFFF)
                             .arg((version >> 16) & 0xFFFF, 2, 10, QLatin1Char('0'));
    QMessageBox box(QMessageBox::Information, QStringLiteral("About PXSETUP"), text,
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("about"));
    box.exec();
}

void MainWindow::help(const QString& page) {
    // The help pages lie in the installed data directory, beside the sequencer's.
    const QString file = page.section(QLatin1Char('#'), 0, 0);
    // Starts from the program's own directory, so the pages are found whatever the working
    // directory is.
    const QString dir =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/virella/help/");
    if (!QFileInfo::exists(dir + file)) {
        show_stop(this, QStringLiteral(" The help file %1 is not installed ").arg(file));
        return;
    }
    QUrl url = QUrl::fromLocalFile(dir + file);
    // The fragment is set separately, because fromLocalFile() would take a # as part of the file
    // name.
    if (page.contains(QLatin1Char('#'))) url.setFragment(page.section(QLatin1Char('#'), 1));
    QDesktopServices::openUrl(url);
}

} // namespace virella::setup
