/*
 * Builds a file chooser in which the name edit is what OK acts on. Selecting an entry in either
 * list only writes text into that edit, and accept() decides from the text whether to list a
 * pattern, open or save. filter_ supplies the default extension and pattern_ decides which files
 * are listed; they start equal and part when the user types a pattern. change_directory() is the
 * one place that sets dir_, and it refills both lists. A refused name leaves the dialog open,
 * while a good one fills result_ before the dialog closes.
 */
#include "file_dialog.h"

#include "file_names.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <unistd.h>

namespace virella {

namespace {
QString object_name(const char* cls, int id) {
    return QStringLiteral("%1 %2").arg(QLatin1String(cls)).arg(id);
}
// The parent directory entry and each subdirectory are shown in brackets.
QString dir_entry(const QString& name) {
    return "[" + name + "]";
}
QString dir_of_entry(const QString& entry) {
    return entry.mid(1, entry.size() - 2);
}
} // namespace

// The order matters: build() reads filter_ to pick the checked radio, and change_directory()
// writes into widgets that build() creates. A null or empty remembered directory, or one that is
// no longer a directory, falls back to the process's current directory.
FileDialog::FileDialog(const FileRequest& request, QWidget* parent)
    : QDialog(parent), request_(request) {
    setObjectName(request_.template_name);
    if (!request_.caption.isEmpty()) setWindowTitle(request_.caption);
    filter_ = pattern_ = request_.filter;
    build();
    QString start = request_.remembered_dir ? *request_.remembered_dir : QString();
    if (start.isEmpty() || !QFileInfo(start).isDir()) start = QDir::currentPath();
    change_directory(start);
    edit_->setText(request_.save ? request_.default_name : filter_);
    edit_->selectAll();
    edit_->setFocus();
}

void FileDialog::build() {
    auto* grid = new QGridLayout(this);
    auto* name_label = new QLabel("File &Name:", this);
    grid->addWidget(name_label, 0, 0);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(object_name("edit", id_name));
    name_label->setBuddy(edit_);
    grid->addWidget(edit_, 1, 0);
    grid->addWidget(new QLabel("Directory:", this), 0, 1);
    current_ = new QLabel(this);
    current_->setObjectName(object_name("static", id_current));
    current_->setMinimumWidth(220);
    grid->addWidget(current_, 1, 1);
    auto* files_label = new QLabel("&Files:", this);
    grid->addWidget(files_label, 2, 0);
    files_ = new QListWidget(this);
    files_->setObjectName(object_name("listbox", id_files));
    files_label->setBuddy(files_);
    grid->addWidget(files_, 3, 0);
    auto* dir_label = new QLabel("&Directories:", this);
    grid->addWidget(dir_label, 2, 1);
    dirs_ = new QListWidget(this);
    dirs_->setObjectName(object_name("listbox", id_dirs));
    dir_label->setBuddy(dirs_);
    grid->addWidget(dirs_, 3, 1);

    auto* bottom = new QHBoxLayout;
    // Without request_.song both radio pointers stay null, which choose_format() tests before
    // using them.
    if (request_.song) {
        auto* box = new QGroupBox("Format", this);
        auto* column = new QVBoxLayout(box);
        song_radio_ = new QRadioButton("&Virella Song", box);
        song_radio_->setObjectName(object_name("radio", id_song));
        midi_radio_ = new QRadioButton("&MIDI File", box);
        midi_radio_->setObjectName(object_name("radio", id_midi));
        column->addWidget(song_radio_);
        column->addWidget(midi_radio_);
        (filter_.compare(kMidiFilter, Qt::CaseInsensitive) == 0 ? midi_radio_ : song_radio_)
            ->setChecked(true);
        connect(song_radio_, &QRadioButton::clicked, this, [this] { choose_format(false); });
        connect(midi_radio_, &QRadioButton::clicked, this, [this] { choose_format(true); });
        bottom->addWidget(box);
    }
    bottom->addStretch(1);
    ok_ = new QPushButton("OK", this);
    ok_->setObjectName(object_name("button", 1));
    ok_->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName(object_name("button", 2));
    bottom->addWidget(ok_);
    bottom->addWidget(cancel);
    grid->addLayout(bottom, 4, 0, 1, 2);

    connect(ok_, &QPushButton::clicked, this, &FileDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &FileDialog::reject);
    // OK only while there is a name; typing past the limit is refused.
    connect(edit_, &QLineEdit::textChanged, this,
            [this](const QString& t) { ok_->setEnabled(!t.isEmpty()); });
    // textEdited fires for the user's edits but not for setText(), so cutting the text here does
    // not call this handler again. A paste of 100 characters beeps once and keeps the first 80.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t.size() <= kMaxFileNameChars) return;
        refuse();
        edit_->setText(t.left(kMaxFileNameChars));
    });
    connect(files_, &QListWidget::itemSelectionChanged, this, &FileDialog::file_selected);
    // Activation writes the name first because accept() reads only the edit, not the list.
    connect(files_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (item) edit_->setText(item->text());
        accept();
    });
    connect(dirs_, &QListWidget::itemSelectionChanged, this, &FileDialog::dir_selected);
    connect(dirs_, &QListWidget::itemActivated, this, &FileDialog::dir_activated);
}

// Both lists are read from dir_, so it is set first. absolutePath() also resolves "..", so
// "/songs/takes/.." becomes "/songs".
void FileDialog::change_directory(const QString& dir) {
    dir_ = QDir(dir).absolutePath();
    current_->setText(dir_);
    list_directories();
    list_files();
}

void FileDialog::list_directories() {
    // Signals are blocked so that clearing and refilling cannot run dir_selected() and overwrite
    // the name edit.
    dirs_->blockSignals(true);
    dirs_->clear();
    if (!QDir(dir_).isRoot()) dirs_->addItem(dir_entry(".."));
    const QFileInfoList subdirs =
        QDir(dir_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& d : subdirs) dirs_->addItem(dir_entry(d.fileName()));
    dirs_->blockSignals(false);
}

void FileDialog::list_files() {
    files_->blockSignals(true);
    files_->clear();
    files_->addItems(matching_files(dir_, pattern_));
    files_->blockSignals(false);
}

void FileDialog::choose_format(bool midi) {
    // setChecked() does not emit clicked, so this cannot call itself through the radios' handlers.
    if (song_radio_) (midi ? midi_radio_ : song_radio_)->setChecked(true);
    filter_ = pattern_ = midi ? kMidiFilter : kSongFilter;
    list_files();
    edit_->setText(filter_);
}

void FileDialog::file_selected() {
    const QListWidgetItem* item = files_->currentItem();
    if (item) edit_->setText(item->text());
}

void FileDialog::dir_selected() {
    const QListWidgetItem* item = dirs_->currentItem();
    if (item) edit_->setText(dir_of_entry(item->text()) + "/" + filter_);
}

void FileDialog::dir_activated(QListWidgetItem* item) {
    if (!item) return;
    // The entry's text is taken out before the move, since refilling the list deletes the item.
    // pattern_ is kept, so an earlier typed pattern still limits the new listing although the edit
    // shows filter_.
    change_directory(QDir(dir_).filePath(dir_of_entry(item->text())));
    edit_->setText(filter_);
    if (request_.remembered_dir) *request_.remembered_dir = dir_;
}

// A pattern typed into the name: the directory it names becomes current and its files
// matching the pattern are listed, now and at the later re-lists of this dialog.
void FileDialog::apply_pattern(const QString& typed) {
    // In "/songs", typing "takes/A*.SNG" gives the directory "/songs/takes" and the pattern
    // "A*.SNG"; an absolute path replaces dir_ altogether. A missing directory is refused before
    // anything changes.
    const QFileInfo where(QDir(dir_).filePath(typed));
    if (!where.absoluteDir().exists()) {
        refuse();
        return;
    }
    pattern_ = where.fileName();
    change_directory(where.absolutePath());
    edit_->setText(filter_);
    if (request_.remembered_dir) *request_.remembered_dir = dir_;
}

void FileDialog::accept() {
    const QString typed = edit_->text().trimmed();
    // The length is checked again because setText() from a list entry bypasses the textEdited
    // limit.
    if (typed.isEmpty() || typed.size() > kMaxFileNameChars) {
        refuse();
        return;
    }
    // Wildcards are tested before the open and save rules, so a pattern lists files and never ends
    // the dialog.
    if (has_wildcards(typed)) {
        apply_pattern(typed);
        return;
    }
    if (!(request_.save ? accept_save(typed) : accept_open(typed))) {
        refuse();
        return;
    }
    QDialog::accept();
}

// The file must exist, as typed or with the filter's extension in any letter case.
bool FileDialog::accept_open(const QString& typed) {
    const QFileInfo as_typed(QDir(dir_).filePath(typed));
    QString found;
    if (as_typed.isFile()) {
        found = as_typed.fileName();
    } else {
        // With "take2" typed and "*.SNG" as filter_, a file "take2.sng" is found and its real
        // spelling goes into the result, so the path names the file on disk.
        found = find_with_extension(as_typed.absolutePath(), as_typed.fileName(),
                                    filter_extension(filter_));
        if (found.isEmpty()) return false;
    }
    result_.ok = true;
    result_.name = found;
    result_.path = QDir(as_typed.absolutePath()).filePath(found);
    result_.existed = true;
    return true;
}

// A name without an extension takes the filter's. The file must exist and be writable, or
// its directory must let it be created; nothing is created here, so that a later Cancel (the
// replace question, the export options) leaves no trace.
bool FileDialog::accept_save(const QString& typed) {
    // A trailing slash names a directory; refusing it here keeps an extension from being appended
    // to an empty name.
    if (typed.endsWith('/') || QFileInfo(typed).fileName().isEmpty()) return false;
    QString name = typed;
    if (!has_extension(name)) name += extension_for(name, filter_);
    const QFileInfo target(QDir(dir_).filePath(name));
    if (target.fileName().isEmpty() || target.isDir()) return false;
    const QString dir = target.absolutePath();
    // Overwriting needs write access to the file itself; creating one needs write and search
    // access to its directory, which must exist.
    if (target.exists()) {
        if (!target.isFile() ||
            ::access(target.absoluteFilePath().toLocal8Bit().constData(), W_OK) != 0)
            return false;
        result_.existed = true;
    } else if (!QFileInfo(dir).isDir() ||
               ::access(dir.toLocal8Bit().constData(), W_OK | X_OK) != 0) {
        return false;
    }
    result_.ok = true;
    result_.name = target.fileName();
    result_.path = target.absoluteFilePath();
    return true;
}

void FileDialog::refuse() {
    ++beeps_;
    QApplication::beep();
}

} // namespace virella
