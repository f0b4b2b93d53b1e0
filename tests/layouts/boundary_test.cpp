// The song model and the file formats stand on the shared layouts, not on the manager: no
// source of theirs is compiled with an include directory of the manager's folder. Read from
// the build's compile commands, which are what the compiler was given.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct CompileCommand {
    std::string file;
    std::string command;
};

// The value of "key": "..." in one entry of the commands file (escapes kept as they are).
std::string field(const std::string& entry, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    size_t at = entry.find(tag);
    if (at == std::string::npos) return {};
    at = entry.find('"', at + tag.size());
    std::string value;
    for (size_t i = at + 1; i < entry.size() && entry[i] != '"'; ++i) {
        if (entry[i] == '\\' && i + 1 < entry.size()) ++i;
        value += entry[i];
    }
    return value;
}

std::vector<CompileCommand> compile_commands() {
    std::ifstream in(VIRELLA_COMPILE_COMMANDS);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    std::vector<CompileCommand> out;
    for (size_t open = all.find('{'); open != std::string::npos; open = all.find('{', open)) {
        const size_t close = all.find('}', open);
        if (close == std::string::npos) break;
        const std::string entry = all.substr(open, close - open);
        out.push_back({field(entry, "file"), field(entry, "command")});
        open = close;
    }
    return out;
}

// The include directories of a command line: -I, -isystem and -iquote, joined or apart.
std::vector<std::string> include_dirs(const std::string& command) {
    std::istringstream words(command);
    std::vector<std::string> out;
    std::string word, pending;
    while (words >> word) {
        if (!pending.empty()) {
            out.push_back(word);
            pending.clear();
            continue;
        }
        for (const char* flag : {"-isystem", "-iquote", "-I"}) {
            if (word.rfind(flag, 0) != 0) continue;
            if (word.size() == std::string(flag).size())
                pending = flag;
            else
                out.push_back(word.substr(std::string(flag).size()));
            break;
        }
    }
    return out;
}

TEST(LayoutsBoundary, ModelAndFilesAreCompiledWithoutTheManagersHeaders) {
    const std::string source = VIRELLA_TEST_SOURCE_DIR;
    const std::string manager = source + "/manager";
    const std::vector<CompileCommand> commands = compile_commands();
    ASSERT_FALSE(commands.empty()) << VIRELLA_COMPILE_COMMANDS;
    int checked = 0;
    for (const CompileCommand& c : commands) {
        const bool model = c.file.rfind(source + "/core/model/", 0) == 0;
        const bool files = c.file.rfind(source + "/core/files/", 0) == 0;
        if (!model && !files) continue;
        ++checked;
        bool sees_layouts = false;
        for (const std::string& dir : include_dirs(c.command)) {
            EXPECT_NE(dir.rfind(manager, 0), 0u) << c.file << " is compiled with " << dir;
            sees_layouts = sees_layouts || dir == source + "/layouts/include";
        }
        EXPECT_TRUE(sees_layouts) << c.file;
    }
    EXPECT_GE(checked, 10) << "the model's and the files' sources were not found";
}

TEST(LayoutsBoundary, IncludeDirectoriesAreReadInEveryForm) {
    const std::vector<std::string> dirs =
        include_dirs("g++ -I/a -I /b -isystem /c -iquote/d -DX=1 -o x.o -c x.cpp");
    EXPECT_EQ(dirs, (std::vector<std::string>{"/a", "/b", "/c", "/d"}));
}

} // namespace
