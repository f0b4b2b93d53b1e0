// The frame's tables: display types, the commands and their menu state, the view kinds and the
// layout file's records.
#include "frame/command_table.h"
#include "frame/display_type.h"
#include "frame/layout_file.h"
#include "frame/menu_state.h"
#include "frame/view_kinds.h"

#include <gtest/gtest.h>
#include <set>

namespace virella {
namespace {

// Sizes are matched against a table, not by nearest fit: 800x480 and 789x600 both come back as
// type 0 with a transport height of 0, while 1024x768 and 1280x1024 share type 5.
TEST(DisplayType, ScreenSizesInTheTablesOrder) {
    struct Case {
        int w, h, type, transport;
    } cases[] = {{640, 480, 2, 36},  {640, 350, 1, 25},   {720, 540, 4, 36}, {720, 348, 3, 25},
                 {1024, 768, 5, 44}, {1280, 1024, 5, 44}, {800, 480, 0, 0},  {789, 600, 0, 0}};
    for (const Case& c : cases) {
        const DisplayType d = classify_screen(c.w, c.h);
        EXPECT_EQ(d.type, c.type) << c.w << "x" << c.h;
        EXPECT_EQ(d.transport_height, c.transport) << c.w << "x" << c.h;
    }
    // The third argument overrides the screen size. An unknown type such as "9" gives type 0 and
    // does not fall back to the 2 that 640x480 would get; only null leaves the choice to the size.
    EXPECT_EQ(display_type_for(1280, 1024, "1").type, 1);
    EXPECT_EQ(display_type_for(1280, 1024, "1").font_set, "EGA");
    EXPECT_EQ(display_type_for(640, 480, "9").type, 0);
    EXPECT_EQ(display_type_for(640, 480, nullptr).type, 2);
}

TEST(CommandTable, OneEntryPerIdentifierWithItsHelpContext) {
    std::set<uint16_t> ids;
    // insert reports false in second when the id is already in the set, so a duplicate fails here
    // and prints its number.
    for (const CommandInfo& c : command_table()) EXPECT_TRUE(ids.insert(c.id).second) << c.id;
    struct Case {
        // Help contexts may repeat, unlike ids: 1004 and 1000 both lead to 169.
        uint16_t id, help;
    } cases[] = {{100, 101}, {101, 102},  {102, 108},  {103, 103},  {111, 109}, {505, 132},
                 {803, 175}, {1004, 169}, {1000, 169}, {1113, 168}, {400, 161}, {603, 153}};
    for (const Case& c : cases) {
        ASSERT_NE(find_command(c.id), nullptr) << c.id;
        EXPECT_EQ(find_command(c.id)->help, c.help) << c.id;
    }
    EXPECT_EQ(popup_title(popup_window), "&Window");
    EXPECT_EQ(int(popup_window), 6); // the seventh popup is the window menu
}

TEST(MenuState, GreyingRules) {
    struct Case {
        uint16_t id;
        MenuFacts facts;
        bool enabled;
    };
    // Each of these starts from the MenuFacts defaults and changes only what its name needs;
    // stopped is the defaults untouched, so changing a default in MenuFacts shifts every case
    // below.
    MenuFacts stopped, running, no_track, tempo_view, note_view, elsewhere, undo;
    running.running = true;
    no_track.current_track = false;
    tempo_view.last_view_tempo = true;
    note_view.last_view_kind = 0x306;
    elsewhere.tempo_map_elsewhere = true;
    undo.can_undo = true;
    undo.undo_label = "Quantize";
    MenuFacts faders;
    faders.last_view_kind = 0x007;
    const Case cases[] = {
        {100, stopped, true},  {100, running, false},   {111, running, false},
        {802, running, false}, {802, stopped, true},    {603, running, true},
        {309, stopped, false}, {309, tempo_view, true}, {310, note_view, true},
        {309, faders, false},  {1110, running, true},   {205, stopped, true},
        {205, running, false}, {501, stopped, true},    {501, running, false},
        {507, running, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menu_enabled(*find_command(c.id), c.facts), c.enabled) << c.id;
    // These ask the rule directly, without going through a command's table entry.
    EXPECT_FALSE(rule_allows(Rule::tap_tempo, no_track));
    EXPECT_FALSE(rule_allows(Rule::meter_map, elsewhere));
    EXPECT_FALSE(rule_allows(Rule::undo, stopped));
    EXPECT_TRUE(rule_allows(Rule::undo, undo));
    // The label from the facts follows the verb, and the shortcut stands after the tab.
    EXPECT_EQ(menu_text(*find_command(200), undo), "&Undo Quantize\tAlt+Bksp");
    MenuFacts echo;
    echo.echo = true;
    EXPECT_TRUE(menu_checked(*find_command(603), echo));
    EXPECT_FALSE(menu_checked(*find_command(603), stopped));
}

TEST(ViewKinds, FiftyEntriesAndTheKindWords) {
    struct Case {
        int type;
        uint16_t kind, command;
        const char* cls;
    } cases[] = {{1, 0x101, 1114, "PitchBend"},
                 {4, 0x304, 1112, "Velocity"},
                 {7, 0x007, 1116, "Faders"},
                 {8, 0x308, 1117, "Staff"}};
    for (const Case& c : cases) {
        const ViewKindInfo* k = view_kind_by_type(c.type);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->kind, c.kind);
        EXPECT_EQ(k->class_name, c.cls);
        // Compares addresses: both lookups must land on the same table entry, not on equal copies.
        EXPECT_EQ(view_kind_by_command(c.command), k);
    }
    EXPECT_EQ(view_kind_by_type(0), nullptr);
    EXPECT_EQ(view_kind_by_type(9), nullptr);
    ViewTable t;
    // Handles run from 1 while slots run from 0, so handle 7 sits in slot 6. Once it is removed,
    // the next add takes that freed slot instead of returning -1 as the full table did.
    for (int i = 0; i < kMaxViews; ++i) EXPECT_EQ(t.add(uintptr_t(i + 1), 0x101), i);
    EXPECT_EQ(t.add(999, 0x101), -1);
    t.remove(7);
    EXPECT_EQ(t.used(), kMaxViews - 1);
    EXPECT_EQ(t.add(999, 0x101), 6);
}

TEST(LayoutFile, RecordsRoundTripAndShortFilesAreRefused) {
    Layout l;
    // State 0 is stored with its rectangle, 10 bytes in all; states 1 and 2 take only their 2
    // bytes.
    l.frame = {0, {10, 20, 900, 700}};
    l.permanent[0] = {2, {}};
    l.permanent[1] = {1, {}};
    // The negative left edge checks that coordinates keep their sign through the file.
    l.permanent[2] = {0, {-5, 0, 300, 200}};
    l.views = {{0x306, {0, {1, 2, 3, 4}}}, {0x007, {1, {}}}};
    const std::vector<uint8_t> bytes = write_layout(l);
    // frame 10 + 2 + 2 + 10 + count 2 + (2 + 10) + (2 + 2)
    EXPECT_EQ(bytes.size(), 42u);
    EXPECT_EQ(bytes[0], 0);
    // The low byte of x = 10 comes first, right after the two state bytes, which pins the byte
    // order.
    EXPECT_EQ(bytes[2], 10);
    const auto back = read_layout(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, l);
    // Every shorter prefix must fail, even one ending cleanly between records: at 26 bytes the
    // count still promises two views.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(read_layout({bytes.data(), cut}).has_value()) << cut;
    EXPECT_TRUE(usable_view_kind(0x101));
    // The low byte is the view type, so 0x309 and 0x300 name types 9 and 0, which have no entry.
    EXPECT_FALSE(usable_view_kind(0x309));
    EXPECT_FALSE(usable_view_kind(0x300));
    EXPECT_FALSE(usable_state(3));
}

} // namespace
} // namespace virella
