// Where the program's messages go: a message box on screen, a list in tests.
#pragma once
#include <QString>

class QWidget;

namespace pxprefs {

class Presenter {
  public:
    virtual ~Presenter() = default;
    // A stop-icon box with an OK button over owner.
    virtual void error(QWidget* owner, const QString& text, const QString& caption) = 0;
};

class BoxPresenter : public Presenter {
  public:
    void error(QWidget* owner, const QString& text, const QString& caption) override;
};

// Said when the settings file cannot be written, naming it.
QString store_failure_message();

} // namespace pxprefs
