// virella-szdd -c IN OUT: compresses IN into the SZDD format; -d IN OUT expands it.
#include "lzexpand/lzexpand.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

// Returns 0 on success, 1 when reading, expanding or writing fails, and 2 for wrong arguments.
int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "-c") != 0 && std::strcmp(argv[1], "-d") != 0)) {
        std::fprintf(stderr, "usage: virella-szdd -c|-d IN OUT\n");
        return 2;
    }
    if (argv[1][1] == 'd') {
        const lzexpand::Result r = lzexpand::expand_file(argv[2], argv[3]);
        if (r == lzexpand::Result::ok) return 0;
        std::fprintf(stderr, "virella-szdd: %s: %s\n", argv[2], lzexpand::result_text(r));
        return 1;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "virella-szdd: %s cannot be read\n", argv[2]);
        return 1;
    }
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
    const std::string name = argv[2];
    // The header keeps the last character of the input name, the one compressed_name replaces by
    // an underscore: 't' for readme.txt.
    const std::vector<uint8_t> packed = lzexpand::compress(data, name.empty() ? 0 : name.back());
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
    // Flushing before the test brings out errors still hidden in the buffer; a destination that
    // could not be opened is caught here too.
    if (!out.flush()) {
        std::fprintf(stderr, "virella-szdd: %s cannot be written\n", argv[3]);
        return 1;
    }
    return 0;
}
