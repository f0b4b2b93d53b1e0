// The dialog editor's side: the information record, the style names, the style dialog as the
// editor's user drives it, and the entry points found by name.
#include "spinctl/dialog_editor.h"
#include "spinctl/incbutton.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>

using namespace spinctl;

namespace {

// Works byte by byte, so padding inside a structure counts as well. A length of zero gives true.
bool all_zero(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

// Stricter than a string comparison: the text must leave room for its NUL, and the rest of the
// array must be zero. For "IncButton", bytes 0 to 8 hold the text and everything from byte 9 on
// must be 0. N comes from the array type, so a plain pointer does not compile.
template <size_t N> bool field_is(const char (&field)[N], const char* text) {
    const size_t len = std::strlen(text);
    return len < N && std::memcmp(field, text, len) == 0 && all_zero(field + len, N - len);
}

TEST(DialogEditor, InformationRecordDescribesBothArrowsInAZeroFilledBlock) {
    ControlInfo* info = INCBUTTONINFO();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->version, 100);
    EXPECT_EQ(info->type_count, 2);
    EXPECT_TRUE(field_is(info->class_name, "IncButton"));
    EXPECT_TRUE(field_is(info->title, "Inc. Button Control"));
    EXPECT_TRUE(all_zero(info->reserved, sizeof info->reserved));
    // The two styles differ in the low word, 0 for the up arrow and 1 for the down arrow, under
    // the same high word 0x4000.
    const struct {
        uint32_t style;
        const char* description;
    } types[] = {{0x40000000, "IncButton"}, {0x40000001, "DecButton"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(info->types[i].type, 0);
        EXPECT_EQ(info->types[i].width, 6);
        EXPECT_EQ(info->types[i].height, 6);
        EXPECT_EQ(info->types[i].style, types[i].style);
        EXPECT_TRUE(field_is(info->types[i].description, types[i].description));
    }
    // Entries 2 to 11 follow the two described ones and must be blank.
    EXPECT_TRUE(all_zero(&info->types[2], sizeof(ControlType) * 10));
    // The caller owns the block and releases it with std::free, so it has to come from the malloc
    // family.
    std::free(info);
}

TEST(DialogEditor, FlagsNameTheArrowAndNeverWritePastTheBuffer) {
    // The low word alone picks the name: zero gives IB_UP, anything else IB_DOWN, so 0xFFFF0000 is
    // still up. The size counts the NUL: IB_DOWN needs 8 bytes, is cut to IB_DOW at 7, and leaves
    // just the NUL at 1.
    const struct {
        uint32_t style;
        uint16_t size;
        const char* text;
    } cases[] = {
        {0, 32, "IB_UP"},
        {1, 32, "IB_DOWN"},
        {2, 32, "IB_DOWN"},
        {0x40000000, 32, "IB_UP"},
        {0x40000001, 32, "IB_DOWN"},
        {0xFFFF0000, 32, "IB_UP"},
        {1, 8, "IB_DOWN"},
        {1, 7, "IB_DOW"},
        {0, 6, "IB_UP"},
        {0, 5, "IB_U"},
        {1, 2, "I"},
        {1, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.style << std::dec << " size " << c.size);
        char buffer[40];
        // The filler shows any write past the stated size. The largest size is 32, so at least 8
        // guard bytes remain in the 40.
        std::memset(buffer, '#', sizeof buffer);
        const uint16_t length = INCBUTTONFLAGS(c.style, buffer, c.size);
        EXPECT_EQ(length, std::strlen(c.text));
        EXPECT_STREQ(buffer, c.text);
        for (size_t i = c.size; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << "byte " << i;
    }
    char untouched = '#';
    // With size 0 there is no room even for a NUL, so the byte must stay as it was. A null buffer
    // also gives length 0.
    EXPECT_EQ(INCBUTTONFLAGS(1, &untouched, 0), 0);
    EXPECT_EQ(untouched, '#');
    EXPECT_EQ(INCBUTTONFLAGS(1, nullptr, 16), 0);
}

// The editor's functions: identifiers written as "ID<n>", refused when the text does not say so.
std::string last_text_seen;
// The identifier travels in the high word and a nonzero low word marks success, so "ID77" gives 77
// * 65536 + 1 = 5046273 and a refusal gives 0. The text is kept in a global so that a test can see
// exactly what the dialog passed.
uint32_t text_to_id(const char* text) {
    last_text_seen = text;
    if (std::strncmp(text, "ID", 2) != 0) return 0;
    return uint32_t(std::atoi(text + 2)) << 16 | 1;
}
uint16_t id_to_text(uint16_t id, char* text, uint16_t size) {
    return uint16_t(std::snprintf(text, size, "ID%u", unsigned(id)));
}
// Fills the whole buffer and leaves no NUL, as a careless editor might.
uint16_t id_to_long_text(uint16_t, char* text, uint16_t size) {
    std::memset(text, 'A', size);
    return size;
}

// The class name starts as "Button" so that a test can tell when the dialog has replaced it. Value
// initialization zeroes the tails of the text fields, which field_is depends on.
ControlStyle record(uint16_t id, uint32_t style) {
    ControlStyle r{};
    r.x = 4;
    r.y = 8;
    r.width = 6;
    r.height = 6;
    r.id = id;
    r.style = style;
    std::strcpy(r.class_name, "Button");
    std::strcpy(r.title, "title");
    return r;
}

// On its round mark: a radio button takes clicks on its mark and its label only.
void click_radio(QRadioButton* radio) {
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(5, radio->height() / 2));
}

// Takes ownership of the dialog, finds its controls by object name and shows it without a nested
// event loop, so a test can act on it directly. The dialog must not be null. Tests declare the
// record first, so that it outlives the dialog pointing at it.
struct StyleDialogUi {
    std::unique_ptr<QDialog> dialog;
    QLineEdit* edit;
    QRadioButton* up;
    QRadioButton* down;
    QPushButton* ok;
    QPushButton* cancel;
    explicit StyleDialogUi(QDialog* d) : dialog(d) {
        edit = d->findChild<QLineEdit*>("edit 100");
        up = d->findChild<QRadioButton*>("button 101");
        down = d->findChild<QRadioButton*>("button 102");
        ok = d->findChild<QPushButton*>("button 1");
        cancel = d->findChild<QPushButton*>("button 2");
        d->show();
    }
    // A lookup that finds nothing leaves a null pointer, so this is asserted before the controls
    // are used.
    bool complete() const { return edit && up && down && ok && cancel; }
};

TEST(StyleDialog, OpensOnTheRecordsArrowAndIdentifier) {
    const struct {
        uint32_t style;
        bool down;
    } cases[] = {{0, false}, {1, true}, {2, true}, {0x40000000, false}, {0x40000001, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        ControlStyle r = record(42, c.style);
        StyleDialogUi ui(INCBUTTONDLGFN(nullptr, &r, text_to_id, id_to_text));
        ASSERT_TRUE(ui.complete());
        EXPECT_EQ(ui.dialog->objectName(), "SpinctlStyle");
        EXPECT_EQ(ui.dialog->windowTitle(), "Inc. Button Control Style...");
        EXPECT_EQ(ui.down->isChecked(), c.down);
        EXPECT_EQ(ui.up->isChecked(), !c.down);
        EXPECT_EQ(ui.edit->text(), "ID42");
        // Opening the dialog is enough to write the class name; no OK is needed.
        EXPECT_TRUE(field_is(r.class_name, "IncButton"));
        EXPECT_EQ(ui.dialog->property("hLibData").value<quintptr>(), quintptr(&r));
        // The function's address is stored as two 32-bit halves. The high half is widened to 64
        // bits before the shift, since shifting a 32-bit value by 32 is undefined.
        const auto fn = quint64(ui.dialog->property("lpfnIdFnHi").value<quint32>()) << 32 |
                        ui.dialog->property("lpfnIdFnLo").value<quint32>();
        EXPECT_EQ(fn, quint64(reinterpret_cast<quintptr>(&text_to_id)));
    }
}

TEST(StyleDialog, OkIsEnabledExactlyWhenTheIdentifierFieldHoldsText) {
    ControlStyle r = record(3, 0);
    StyleDialogUi ui(INCBUTTONDLGFN(nullptr, &r, text_to_id, id_to_text));
    ASSERT_TRUE(ui.complete());
    EXPECT_TRUE(ui.ok->isEnabled());
    ui.edit->selectAll();
    QTest::keyClick(ui.edit, Qt::Key_Delete);
    EXPECT_FALSE(ui.ok->isEnabled());
    // A lone "I" is not a valid identifier, yet it enables OK: the button follows emptiness, and
    // the text is checked when OK is pressed.
    QTest::keyClicks(ui.edit, "I");
    EXPECT_TRUE(ui.ok->isEnabled());
    QTest::keyClick(ui.edit, Qt::Key_Backspace);
    EXPECT_FALSE(ui.ok->isEnabled());

    // Without the editor's identifier-to-text function the field stays empty and disabled.
    ControlStyle r2 = record(3, 0);
    StyleDialogUi bare(INCBUTTONDLGFN(nullptr, &r2, text_to_id, nullptr));
    EXPECT_FALSE(bare.edit->isEnabled());
    EXPECT_TRUE(bare.edit->text().isEmpty());
    EXPECT_FALSE(bare.ok->isEnabled());
}

TEST(StyleDialog, IdentifierTextIsCutToTwentyCharacters) {
    ControlStyle r = record(3, 0);
    StyleDialogUi ui(INCBUTTONDLGFN(nullptr, &r, text_to_id, id_to_long_text));
    // The callback fills the buffer it is given and leaves no NUL, so the dialog has to bound the
    // text itself.
    EXPECT_EQ(ui.edit->text(), QString(20, 'A'));
    ui.edit->clear();
    // These are 27 characters, "ID" and 25 digits. The field keeps the first 20, so the callback
    // must see "ID" and 18 digits.
    QTest::keyClicks(ui.edit, "ID1234567890123456789012345");
    QTest::mouseClick(ui.ok, Qt::LeftButton);
    EXPECT_EQ(last_text_seen, "ID123456789012345678");
}

TEST(StyleDialog, OkAndCancelWriteTheRecordAsTheEditorExpects) {
    // OK replaces the low word of the style and keeps the high one, so 0x50000002 with the up
    // arrow becomes 0x50000000. Refused text and Cancel leave both id and style alone. Without a
    // text-to-id function the typed text is ignored and id 9 stays, but the arrow is still
    // written.
    const struct {
        const char* name;
        uint32_t style;
        const char* typed; // null: keep the shown identifier
        bool pick_down;
        bool press_ok;
        bool have_text_to_id;
        int result;
        uint16_t id;
        uint32_t new_style;
        bool still_open_after_ok;
    } cases[] = {
        {"ok down", 0x40000000, "ID77", true, true, true, 1, 77, 0x40000001, false},
        {"ok up keeps high word", 0x50000002, nullptr, false, true, true, 1, 9, 0x50000000, false},
        {"refused text stays open", 0x40000000, "xyz", true, true, true, 0, 9, 0x40000000, true},
        {"cancel", 0x40000000, "ID77", true, false, true, 0, 9, 0x40000000, false},
        {"no checker keeps the id", 0x40000000, "ID77", true, true, false, 1, 9, 0x40000001, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControlStyle r = record(9, c.style);
        StyleDialogUi ui(
            INCBUTTONDLGFN(nullptr, &r, c.have_text_to_id ? text_to_id : nullptr, id_to_text));
        ASSERT_TRUE(ui.complete());
        if (c.typed) {
            ui.edit->clear();
            QTest::keyClicks(ui.edit, c.typed);
        }
        click_radio(c.pick_down ? ui.down : ui.up);
        EXPECT_NE(ui.up->isChecked(), ui.down->isChecked());
        QTest::mouseClick(c.press_ok ? ui.ok : ui.cancel, Qt::LeftButton);
        EXPECT_EQ(ui.dialog->isVisible(), c.still_open_after_ok);
        // A refusal must not write half the record: the down arrow is already picked, yet neither
        // style nor id may change while the dialog stays open. Cancel then closes it, which is why
        // this row expects result 0.
        if (c.still_open_after_ok) {
            EXPECT_EQ(r.id, 9);
            EXPECT_EQ(r.style, c.style);
            QTest::mouseClick(ui.cancel, Qt::LeftButton);
            EXPECT_FALSE(ui.dialog->isVisible());
        }
        EXPECT_EQ(ui.dialog->result(), c.result);
        EXPECT_EQ(r.id, c.id);
        EXPECT_EQ(r.style, c.new_style);
        EXPECT_EQ(r.x, 4);
        EXPECT_TRUE(field_is(r.title, "title"));
        // The dialog's stored pointers must be gone once it has closed, whether by OK or by
        // Cancel.
        for (const char* p : {"hLibData", "lpfnIdFnHi", "lpfnIdFnLo"})
            EXPECT_FALSE(ui.dialog->property(p).isValid()) << p;
    }
}

// The modal entry point, answered by a user who waits for the dialog to appear.
ControlStyle* run_modal(ControlStyle* r, const char* answer) {
    bool answered = false;
    // Queued before the call below, which does not return until the dialog is answered. The answer
    // is the object name of the button to press.
    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000))
            return;
        if (QWidget* d = QApplication::activeModalWidget()) {
            click_radio(d->findChild<QRadioButton*>("button 102"));
            QTest::mouseClick(d->findChild<QPushButton*>(answer), Qt::LeftButton);
            answered = true;
        }
    });
    ControlStyle* result = INCBUTTONSTYLE(nullptr, r, text_to_id, id_to_text);
    EXPECT_TRUE(answered);
    return result;
}

TEST(StyleDialog, ModalEntryReturnsTheRecordAfterOkAndNullOtherwise) {
    ControlStyle r = record(12, 0x40000000);
    EXPECT_EQ(run_modal(&r, "button 1"), &r);
    EXPECT_EQ(r.style, 0x40000001u);
    // The identifier makes a round trip through both callbacks: 12 is shown as "ID12" and read
    // back as 12.
    EXPECT_EQ(r.id, 12);
    ControlStyle r2 = record(12, 0x40000000);
    EXPECT_EQ(run_modal(&r2, "button 2"), nullptr);
    EXPECT_EQ(r2.style, 0x40000000u);
    // With no record to edit, both entry points return null at once, so no user has to be
    // simulated here.
    EXPECT_EQ(INCBUTTONSTYLE(nullptr, nullptr, text_to_id, id_to_text), nullptr);
    EXPECT_EQ(INCBUTTONDLGFN(nullptr, nullptr, text_to_id, id_to_text), nullptr);
}

TEST(DialogEditor, EntryPointsAreFoundByNameInTheLibrary) {
    // RTLD_NOW resolves the library's function references at load time, so a missing one fails
    // here with a message and not at a later call.
    void* lib = dlopen(VIRELLA_TEST_BIN_DIR "/../lib/libspinctl.so", RTLD_NOW);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : {"INCBUTTONWNDFN", "INCBUTTONINFO", "INCBUTTONSTYLE", "INCBUTTONFLAGS",
                             "INCBUTTONDLGFN", "WEP"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    auto create = reinterpret_cast<IncButtonWndFn>(dlsym(lib, "INCBUTTONWNDFN"));
    auto flags = reinterpret_cast<IncButtonFlagsFn>(dlsym(lib, "INCBUTTONFLAGS"));
    ASSERT_TRUE(create && flags);
    QWidget parent;
    auto* b = qobject_cast<IncButton*>(create(&parent, 310, IB_DOWN));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->parent(), &parent);
    EXPECT_EQ(b->objectName(), "IncButton 310");
    EXPECT_TRUE(b->points_down());
    // Exactly enough for the seven letters of IB_DOWN and the NUL.
    char text[8];
    EXPECT_EQ(flags(b->style(), text, sizeof text), 7);
    EXPECT_STREQ(text, "IB_DOWN");
    reinterpret_cast<WepFn>(dlsym(lib, "WEP"))(0);
    dlclose(lib);
}

} // namespace
