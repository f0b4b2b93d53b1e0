/*
 * Finds the folder of the help pages and shows them in a separate window, where a context number
 * is turned into an anchor of the main page.
 */
#include "help_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QVBoxLayout>

namespace virella {

// The environment variable wins without a check that its folder exists. The installed folder must
// contain virella.html to be chosen; the source tree's is the last resort even without it.
QString help_directory() {
    const QByteArray data = qgetenv("VIRELLA_DATA_DIR");
    if (!data.isEmpty()) return QDir(QString::fromLocal8Bit(data)).filePath("help");
    const QString app = QCoreApplication::applicationDirPath();
    for (const QString& rel :
         {QStringLiteral("../share/virella/help"), QStringLiteral(VIRELLA_SOURCE_HELP_DIR)}) {
        const QString dir = QDir(app).absoluteFilePath(rel);
        if (QFileInfo::exists(QDir(dir).filePath("virella.html"))) return dir;
    }
    return QStringLiteral(VIRELLA_SOURCE_HELP_DIR);
}

HelpWindow::HelpWindow(const QString& help_dir, QWidget* parent)
    : QWidget(parent, Qt::Window), dir_(help_dir), browser_(new QTextBrowser(this)) {
    setObjectName("VirellaHelp");
    setWindowTitle("Virella Help");
    browser_->setObjectName("help_browser");
    // Lets relative links and images in the pages be found in the help folder.
    browser_->setSearchPaths({dir_});
    browser_->setOpenExternalLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(560, 480);
}

void HelpWindow::show_context(int context) {
    // Context 12 opens virella.html at the anchor "ctx12".
    show_anchor(QStringLiteral("virella.html"), QStringLiteral("ctx%1").arg(context));
}

void HelpWindow::show_anchor(const QString& page, const QString& anchor) {
    QUrl url = QUrl::fromLocalFile(QDir(dir_).filePath(page));
    url.setFragment(anchor);
    browser_->setSource(url);
    browser_->scrollToAnchor(anchor);
    // The window may be hidden or behind others, so it is both shown and raised.
    show();
    raise();
}

} // namespace virella
