// The editor's host answered from a script: file names, message boxes, and what was sent and
// committed, so that the dialog runs on its own.
#pragma once
#include "shell_fixture.h"
#include "sysex_dialog.h"
#include "sysex_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <deque>
#include <memory>
#include <utility>

namespace virella::test {

// Answers the dialog's requests from queues and flags that a test fills beforehand, and records
// what was asked, sent and committed for checking afterwards. DialogUnderTest owns one such host,
// builds the dialog over it from plain bytes, shows it and drives its widgets by object name.
// pattern and data_of make those bytes. A file name has to be queued before the click that asks
// for it, because the request takes it from the queue at once.
class FakeSysexHost : public SysexHost {
  public:
    MessagePresenter& presenter() override { return messages; }
    QString open_name(QWidget*, const QString& title, const QString& filter) override {
        return next(title, filter);
    }
    QString save_name(QWidget*, const QString& title, const QString& filter) override {
        return next(title, filter);
    }
    void beep() override { ++beeps; }
    // Copies the bytes, since a span only views the caller's storage. A refused message is
    // recorded too, so the list counts attempts and not successes.
    bool send(std::span<const uint8_t> message) override {
        sent.emplace_back(message.begin(), message.end());
        return send_ok;
    }
    // Records the data and time before answering, so a test that sets commit_ok to false still
    // sees what OK offered.
    bool commit(const sysex::SysexData& data, uint32_t time) override {
        commits.emplace_back(data, time);
        return commit_ok;
    }

    ScriptedPresenter messages;
    std::deque<QString> names;                      // empty: cancelled
    std::vector<std::pair<QString, QString>> asked; // title, filter
    int beeps = 0;
    std::vector<std::vector<uint8_t>> sent;
    bool send_ok = true;
    std::vector<std::pair<sysex::SysexData, uint32_t>> commits;
    bool commit_ok = true;

  private:
    // The title and filter are recorded before the queue is looked at, so a cancelled prompt
    // leaves its trace in asked as well.
    QString next(const QString& title, const QString& filter) {
        asked.emplace_back(title, filter);
        if (names.empty()) return {};
        QString n = names.front();
        names.pop_front();
        return n;
    }
};

// The mask keeps every value within 0 to 0x7F, the range of a data byte: with step 37, index 4
// gives 148 & 0x7F = 20.
inline std::vector<uint8_t> pattern(size_t n, uint8_t step = 1) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t((i * step) & 0x7F);
    return v;
}

// Cuts the bytes into blocks of 512, the last one shorter if need be: 1300 bytes give 512, 512 and
// 276. No bytes give no blocks.
inline sysex::SysexData data_of(const std::vector<uint8_t>& bytes) {
    std::vector<std::vector<uint8_t>> blocks;
    for (size_t i = 0; i < bytes.size(); i += 512)
        blocks.emplace_back(bytes.begin() + std::ptrdiff_t(i),
                            bytes.begin() + std::ptrdiff_t(std::min(bytes.size(), i + 512)));
    return sysex::SysexData::from_blocks(blocks);
}

// The dialog on its own, shown and active, over data at a time in 4/4 (or the meters given).
struct DialogUnderTest {
    explicit DialogUnderTest(const std::vector<uint8_t>& bytes, uint32_t time = 0,
                             const MeterMap* meters = nullptr) {
        SysexDialog::Setup s;
        s.data = data_of(bytes);
        s.time = time;
        if (meters)
            s.meters = *meters;
        else
            s.meters.reset(4, 4);
        dialog = std::make_unique<SysexDialog>(host, std::move(s));
        dialog->show();
        dialog->activateWindow();
        // Kept as a flag and not asserted, as a constructor cannot end a test; a test that depends
        // on focus can look at it first.
        active = QTest::qWaitForWindowActive(dialog.get(), 2000);
    }
    QLineEdit* edit(int id) const {
        return dialog->findChild<QLineEdit*>(QStringLiteral("edit %1").arg(id));
    }
    QLineEdit* cell(int k) const { return edit(SysexDialog::kFirstCell + k); }
    QString label(int id) const {
        return dialog->findChild<QLabel*>(QStringLiteral("static %1").arg(id))->text();
    }
    void click(int id) const {
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("button %1").arg(id)),
                          Qt::LeftButton);
    }
    // Focuses the cell as a click would, then types the keys.
    void type(int k, const QString& keys) const {
        focus(k);
        QTest::keyClicks(cell(k), keys);
    }
    // Runs the event loop after the focus change, so that work queued by it is done before any key
    // arrives.
    void focus(int k) const {
        cell(k)->setFocus(Qt::MouseFocusReason);
        QTest::qWait(0);
        QApplication::processEvents();
    }

    // Declared before the dialog, so it is built first and destroyed last; the dialog is
    // constructed on it.
    FakeSysexHost host;
    std::unique_ptr<SysexDialog> dialog;
    bool active = false; // the focus moves as a person moves it
};

} // namespace virella::test
