// The ".sxd" text files of the system-exclusive editor: one message as hexadecimal numbers.
// Written as "F0 ", each data byte as "%02x " with a line feed before the 16th data byte and
// every 16th after it (so each line holds 16 values, the first counting the F0), then " F7".
// Read as whitespace-separated hexadecimal numbers: the first (the F0) is skipped, the others
// fill 512-byte blocks, and a value of 0x80 or more (the F7) closes the current block without
// being stored; numbers after it go on into a new block.
#pragma once
#include "sysex/sysex_data.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace virella::sysex {

std::string write_sxd(const SysexData& data);

enum class SxdError {
    none,
    not_a_number, // a word that is not a hexadecimal number
    no_start,     // no numbers at all, or a first number that is not F0
    too_long,     // more data than one chain of the song can hold (or than asked)
};

struct SxdRead {
    SxdError error = SxdError::none;
    size_t where = 0; // byte offset of the offending word in the text
    SysexData data;   // empty unless error is none
    bool ok() const { return error == SxdError::none; }
};

// Reads a whole file's text. Refuses (with nothing read) instead of guessing: a file that does
// not begin with F0, a word that is not a hexadecimal number ("0x" allowed, as scanf takes it),
// and data past max_bytes. A file that ends without its F7 keeps what it holds.
SxdRead read_sxd(std::string_view text, uint32_t max_bytes = kMaxBytes);

} // namespace virella::sysex
