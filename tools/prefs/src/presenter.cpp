/*
 * Shows errors in a Qt message box and words the failed-write message.
 */
#include "presenter.h"

#include "platform/profile.h"
#include "prefs_settings.h"

#include <QMessageBox>

namespace pxprefs {

void BoxPresenter::error(QWidget* owner, const QString& text, const QString& caption) {
    // Qt takes the caption before the text, the reverse of this method.
    QMessageBox::critical(owner, caption, text);
}

QString store_failure_message() {
    return QStringLiteral("Unable to write %1")
        .arg(QString::fromStdString(platform::profile_path(init_file)));
}

} // namespace pxprefs
