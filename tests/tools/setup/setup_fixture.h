// A private home and a manager service for one test, the setup program's main window registered
// with it, and the stop messages its dialogs would have shown.
#pragma once
#include "controls.h"
#include "main_window.h"
#include "program.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QStringList>
#include <memory>

#include <ostream>

// Failures print the texts, not their bytes.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace virella::setup::test {

class SetupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        env_ = std::make_unique<ServiceEnvironment>();
        set_stop_message([this](QWidget*, const QString& text) { messages_ << text; });
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(window_->connect_manager());
    }
    void TearDown() override {
        window_.reset();
        set_stop_message({});
        env_.reset();
    }
    static void type(QWidget* dialog, int id, const QString& text) {
        auto* e = dialog->findChild<QLineEdit*>(QStringLiteral("edit %1").arg(id));
        ASSERT_NE(e, nullptr) << "edit " << id;
        e->setText(text);
    }

    std::unique_ptr<ServiceEnvironment> env_;
    std::unique_ptr<MainWindow> window_;
    QStringList messages_;
};

} // namespace virella::setup::test
