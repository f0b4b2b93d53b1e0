// One copy of the program at a time: a second start asks the first to bring its window to the
// front and ends.
#pragma once
#include <QObject>
#include <QString>

class QLocalServer;
class QWidget;

namespace pxprefs {

class SingleCopy : public QObject {
    Q_OBJECT
  public:
    // key names the program; the socket lies in the user's runtime directory.
    explicit SingleCopy(const QString& key, QObject* parent = nullptr);
    // True when no other copy runs; this copy then answers the next ones. False after the
    // running copy has been asked to come to the front.
    bool claim();
    // The window a later start brings to the front.
    void set_window(QWidget* window) { window_ = window; }

  signals:
    void raised(); // a later start asked for the front

  private:
    void bring_to_front();

    QString name_;
    QLocalServer* server_ = nullptr;
    QWidget* window_ = nullptr;
};

} // namespace pxprefs
