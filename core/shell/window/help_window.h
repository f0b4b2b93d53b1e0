// The program's help: HTML pages shipped with it, shown in a window of the program at the
// anchor of a help context number.
#pragma once
#include <QTextBrowser>
#include <QWidget>

namespace virella {

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    explicit HelpWindow(const QString& help_dir, QWidget* parent = nullptr);
    // Shows the topic of a context number, or a named anchor ("index", "keys") of the page.
    void show_context(int context);
    void show_anchor(const QString& page, const QString& anchor);
    QUrl current() const { return browser_->source(); }
    QTextBrowser* browser() const { return browser_; }

  private:
    QString dir_;
    QTextBrowser* browser_;
};

// The data directory's help folder: $VIRELLA_DATA_DIR/help, else the installed one, else the
// source tree's.
QString help_directory();

} // namespace virella
