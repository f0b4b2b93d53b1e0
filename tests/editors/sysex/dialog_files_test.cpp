// Export and Import of the editor through the host's file names, on files of a test's own.
#include "fake_host.h"

#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

namespace virella::test {
namespace {

// Runs Export (button 14) and Import (button 15) through the whole dialog on real files in a
// temporary directory. A test queues a path in host.names, and an answer where a question is
// expected, before the click that uses them. It then compares what the host recorded with the
// file's text or with the dialog's data. A file that cannot be opened reads as "(missing)", so it
// cannot pass for an empty one.
QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// ASSERT_TRUE returns from this helper alone, so the calling test runs on after a failed open,
// though already marked as failed. The file is closed when f goes out of scope, so its text is on
// disk before the dialog reads it.
void write_file(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

TEST(SysexFiles, ExportWritesTheTextFileUnderItsTitleAndFilter) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sixteen.sxd");
    // Sixteen bytes are just enough to wrap: F0 and the bytes 00 to 0e fill the first line of
    // sixteen items, and 0f starts the second. Each byte is followed by a space and F7 brings its
    // own in front, hence the two spaces before it.
    DialogUnderTest d(pattern(16));
    d.host.names.push_back(path);
    d.click(14);
    ASSERT_EQ(d.host.asked.size(), 1u);
    EXPECT_EQ(d.host.asked[0].first, "Save Sys. Ex. File");
    EXPECT_EQ(d.host.asked[0].second, "*.sxd");
    EXPECT_EQ(read_file(path), "F0 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e \n0f  F7");
    EXPECT_TRUE(d.host.messages.shown.empty()) << "a new file asks nothing";
    EXPECT_FALSE(d.dialog->changed()) << "exporting changes nothing";
}

TEST(SysexFiles, AnExistingFileIsReplacedOnlyAfterYes) {
    const struct {
        int answer;
        bool replaced;
    } cases[] = {{answer_no, false}, {answer_yes, true}};
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("old.sxd");
        // The old text differs from the export of 7e, so the last check can tell a kept file from
        // a replaced one.
        write_file(path, "F0 01 F7");
        DialogUnderTest d({0x7e});
        d.host.names.push_back(path);
        d.host.messages.answers.push_back(c.answer);
        d.click(14);
        ASSERT_EQ(d.host.messages.shown.size(), 1u);
        EXPECT_EQ(d.host.messages.shown[0].text, "Replace existing " + path);
        EXPECT_EQ(d.host.messages.shown[0].title, "Virella");
        EXPECT_EQ(d.host.messages.shown[0].buttons, MessageButtons::yes_no);
        EXPECT_EQ(read_file(path), c.replaced ? "F0 7e  F7" : "F0 01 F7");
    }
}

TEST(SysexFiles, ACancelledChooserWritesAndReadsNothing) {
    DialogUnderTest d(pattern(3));
    d.click(14);
    d.click(15);
    // No name was queued, yet both clicks must have reached the chooser; otherwise the checks
    // below would pass without testing a cancel.
    EXPECT_EQ(d.host.asked.size(), 2u);
    EXPECT_TRUE(d.host.messages.shown.empty());
    EXPECT_EQ(d.dialog->data().bytes(), pattern(3));
    EXPECT_FALSE(d.dialog->changed());
}

TEST(SysexFiles, ImportReplacesTheDataAndRefreshesTheGrid) {
    // Each F0 to F7 run becomes one block without its frame bytes, so the first case counts 2 + 1
    // = 3 bytes. "F0 F7" is a valid file that leaves no blocks, unlike the empty file of the
    // failing cases.
    const struct {
        const char* text;
        std::vector<std::vector<uint8_t>> blocks;
        const char* length;
    } cases[] = {
        {"F0 01 02 F7 F0 03 F7", {{1, 2}, {3}}, "00003 Hex (3 Dec)"},
        {"F0 F7", {}, "00000 Hex (0 Dec)"},
        {"F0 41 10 42 12 40 00 7f 00 41 F7\n",
         {{0x41, 0x10, 0x42, 0x12, 0x40, 0, 0x7f, 0, 0x41}},
         "00009 Hex (9 Dec)"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("in.sxd");
        write_file(path, c.text);
        DialogUnderTest d(pattern(300));
        // Scrolls one page down first, so that the offset of 0 checked below shows that the import
        // went back to the top.
        d.dialog->findChild<QScrollBar*>("scrollbar 231")
            ->triggerAction(QAbstractSlider::SliderPageStepAdd);
        d.host.names.push_back(path);
        d.click(15);
        EXPECT_EQ(d.host.asked[0].first, "Open Sys. Ex. File");
        EXPECT_EQ(d.host.asked[0].second, "*.sxd");
        EXPECT_EQ(d.dialog->data().blocks(), c.blocks) << c.text;
        EXPECT_EQ(d.label(400), c.length);
        EXPECT_EQ(d.dialog->first_offset(), 0u);
        EXPECT_EQ(d.cell(0)->text(),
                  c.blocks.empty() ? "" : QString::asprintf("%02x", c.blocks[0][0]));
        EXPECT_TRUE(d.dialog->changed());
        // OK has to hand the host the imported blocks, not the 300 bytes the dialog opened with.
        d.click(1);
        ASSERT_EQ(d.host.commits.size(), 1u);
        EXPECT_EQ(d.host.commits[0].first.blocks(), c.blocks);
    }
}

// A read that fails leaves the data as they were, and the dialog unchanged.
TEST(SysexFiles, AFailedImportLeavesTheDataUnchanged) {
    // The junk case has a good byte before the bad one, so it also shows that nothing is taken
    // over from a partly read file.
    const struct {
        const char* what;
        const char* text; // null: no such file
        const char* message;
        const char* title;
    } cases[] = {
        {"junk", "F0 12 zz F7", "Problem reading file.", "Virella"},
        {"not beginning with F0", "41 10 F7", "Problem reading file.", "Virella"},
        {"empty", "", "Problem reading file.", "Virella"},
        {"missing", nullptr, "No such file or directory: ", "File Error"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.sxd");
        if (c.text) write_file(path, c.text);
        DialogUnderTest d(pattern(20));
        d.host.names.push_back(path);
        d.click(15);
        ASSERT_EQ(d.host.messages.shown.size(), 1u) << c.what;
        // Only the missing file's message ends with the path.
        const QString expected = c.text ? QString(c.message) : QString(c.message) + path;
        EXPECT_EQ(d.host.messages.shown[0].text, expected) << c.what;
        EXPECT_EQ(d.host.messages.shown[0].title, c.title) << c.what;
        EXPECT_EQ(d.dialog->data().bytes(), pattern(20)) << c.what;
        EXPECT_EQ(d.label(400), "00014 Hex (20 Dec)") << c.what;
        EXPECT_FALSE(d.dialog->changed()) << c.what;
    }
}

TEST(SysexFiles, AnExportedMessageOfSeveralBlocksImportsByteForByte) {
    QTemporaryDir dir;
    const QString path = dir.filePath("long.sxd");
    const std::vector<uint8_t> bytes = pattern(1300, 11);
    {
        // The exporting dialog is gone before the import starts, so the file is all that links the
        // two.
        DialogUnderTest d(bytes);
        d.host.names.push_back(path);
        d.click(14);
    }
    DialogUnderTest d({});
    d.host.names.push_back(path);
    d.click(15);
    // Compares the joined bytes, which must match across the block borders: 1300 bytes take more
    // than one block.
    EXPECT_EQ(d.dialog->data().bytes(), bytes);
    EXPECT_EQ(d.label(400), "00514 Hex (1300 Dec)");
}

} // namespace
} // namespace virella::test
