/*
 * Checks the table that turns note numbers into names for a given key signature, and the search
 * that turns a name back into its number. A table belongs to one key and is rebuilt when the key
 * changes, so the same number can be C#3 in key 0 and Db3 in key 8. The tests pin chosen spellings
 * first, then the round trip over the whole table, then the key's own title.
 */
#include "notes/note_names.h"

#include <gtest/gtest.h>

namespace virella {
namespace {

struct NameCase {
    int key, number;
    const char* name;
};

TEST(NoteNames, NamesByKeyAndNumber) {
    // The octave comes from the number, not the letter: 60 / 12 - 2 = 3, so key 7 calls 60 B#3 and
    // key 14 calls 59 Cb2. From 128 on the octave is mostly a question mark, but key 13 gives 131
    // as Cb8.
    const NameCase cases[] = {
        {0, 0, "C-2"},    {0, 60, "C3"},    {0, 61, "C#3"},   {0, 127, "G8"},  {8, 61, "Db3"},
        {8, 70, "Bb3"},   {7, 60, "B#3"},   {7, 65, "E#3"},   {7, 0, "B#-2"},  {7, 120, "B#8"},
        {6, 65, "E#3"},   {6, 60, "C3"},    {6, 5, "E#-2"},   {6, 125, "E#8"}, {14, 59, "Cb2"},
        {14, 64, "Fb3"},  {14, 4, "Fb-2"},  {14, 124, "Fb8"}, {13, 59, "Cb2"}, {13, 64, "E3"},
        {13, 131, "Cb8"}, {14, 11, "Cb-2"}, {0, 128, "G#?"},  {8, 128, "Ab?"}, {0, 131, "B?"},
        {7, 132, "C?"},   {7, 137, "F?"},   {0, 139, "G?"},   {12, 66, "Gb3"}, {5, 66, "F#3"},
    };
    for (const NameCase& c : cases) {
        NoteNames names(c.key);
        EXPECT_EQ(names.name(c.number), c.name) << "key " << c.key << " number " << c.number;
    }
}

TEST(NoteNames, NumberOfNameIgnoresCaseAndHonoursTheLastIndex) {
    NoteNames k0(0);
    EXPECT_EQ(k0.number_of("C#3"), 61);
    EXPECT_EQ(k0.number_of("c#3"), 61);
    EXPECT_FALSE(k0.number_of("Db3"));
    EXPECT_EQ(k0.number_of("g#?"), 128);
    // The second argument is the last number searched, so 128 is out of reach here.
    EXPECT_FALSE(k0.number_of("G#?", 127));
    NoteNames k8(8);
    EXPECT_EQ(k8.number_of("db3"), 61);
    EXPECT_FALSE(k8.number_of("C#3"));
    NoteNames k7(7);
    EXPECT_EQ(k7.number_of("b#3"), 60);
    EXPECT_FALSE(k7.number_of("C3"));
}

TEST(NoteNames, EveryNameReadsBackAsItsNumberInEveryKey) {
    for (int key = 0; key < kKeyCount; ++key) {
        NoteNames names(key);
        // Two equal names in one key would fail here, as a name can give back just one number.
        for (int n = 0; n < kNoteNameCount; ++n)
            EXPECT_EQ(names.number_of(names.name(n)), n) << "key " << key << " number " << n;
    }
}

TEST(NoteNames, SettingAKeyRebuildsTheTable) {
    NoteNames names(0);
    names.set_key(8);
    EXPECT_EQ(names.name(61), "Db3");
    names.set_key(0);
    EXPECT_EQ(names.name(61), "C#3");
    // Key 99 lies beyond the last key, 14.
    names.set_key(99);
    EXPECT_EQ(names.key(), 0);
}

TEST(KeyNames, FifteenKeysWithTheSixSharpMinorAsDSharp) {
    EXPECT_EQ(key_name(0), "C Major / A minor");
    EXPECT_EQ(key_name(6), "F# Major / D# minor");
    EXPECT_EQ(key_name(14), "Cb Major / Ab minor");
    EXPECT_EQ(key_name(15), "");
    EXPECT_EQ(key_name(-1), "");
}

} // namespace
} // namespace virella
