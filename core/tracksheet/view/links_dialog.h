// The Links dialog "LINKS": a track's link list ended by a "0" line, an entry field, Insert and
// Delete, and the labels of the ten visible lines' positions.
#pragma once
#include "tracksheet/links_list.h"

#include <QDialog>

class QListWidget;
class QLineEdit;
class QLabel;

namespace virella {

class MessagePresenter;

class LinksDialog : public QDialog {
    Q_OBJECT
  public:
    LinksDialog(const LinksList& list, MessagePresenter& presenter, QWidget* parent = nullptr);
    const LinksList& list() const { return list_; }
    QListWidget* lines() const { return lines_; }
    QLineEdit* field() const { return field_; }
    void insert_clicked();
    void delete_clicked();
    void accept() override;
    int beeps() const { return beeps_; }

  private:
    void refill(int select);
    void update_positions();
    void beep();
    LinksList list_;
    MessagePresenter& presenter_;
    QListWidget* lines_ = nullptr;
    QLineEdit* field_ = nullptr;
    std::vector<QLabel*> positions_;
    int beeps_ = 0;
};

} // namespace virella
