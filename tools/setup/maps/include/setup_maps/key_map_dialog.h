// "KMAPDIAL": one key map's name and, key by key, its name and where its notes go. Each change
// reaches the running manager as it is made.
#pragma once
#include "setup_maps/map_dialogs.h"

#include <QDialog>

class QLineEdit;
class QListWidget;

namespace virella::setup {

class KeyMapDialog : public QDialog {
  public:
    KeyMapDialog(MapDialogContext context, int map, QWidget* parent = nullptr);
    ~KeyMapDialog() override;

    // The list line of a key: "%3d\t%-12.12s\t%3d\t%3.3s\t%3.3s".
    static QString line(int key, const MapKey& entry);

  private:
    void build();
    void show_key(int key);
    bool apply(); // the fields into the selected key and the name into the map
    void step(int id);
    void done(int result) override;

    MapDialogContext context_;
    int map_;
    QLineEdit* map_name_ = nullptr;
    QListWidget* keys_ = nullptr;
    QLineEdit* key_name_ = nullptr;
    QLineEdit* dest_ = nullptr;
    QLineEdit* chan_ = nullptr;
    QLineEdit* port_ = nullptr;
};

} // namespace virella::setup
