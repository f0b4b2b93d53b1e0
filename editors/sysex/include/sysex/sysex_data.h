// The system-exclusive editor's private copy of one message: its data bytes (F0 and F7 not
// included) in blocks of at most 512, as the song's chains hold them. A block may end short
// (a file or a MIDI import closes it at an F7), so offsets are mapped through the blocks.
#pragma once
#include "model/sysex.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace virella::sysex {

inline constexpr uint32_t kBlockBytes = sizeof(SysexBlock::data);
// What one chain of the song's table can hold at most.
inline constexpr uint32_t kMaxBytes = SysexTable::kMaxBlocks * kBlockBytes;

class SysexData {
  public:
    SysexData() = default;
    // A copy of the chain at handle (empty for 0 or an unknown handle); a chain that loops
    // back on itself is cut where it would repeat.
    static SysexData from_chain(const SysexTable& table, uint16_t handle);
    // One block per span, each at most kBlockBytes and all below 0x80; empty spans are skipped.
    static SysexData from_blocks(const std::vector<std::vector<uint8_t>>& blocks);

    uint32_t length() const { return length_; }
    bool empty() const { return length_ == 0; }
    // The byte at offset; nothing past the end.
    std::optional<uint8_t> at(uint32_t offset) const;
    // Sets the byte at offset. At or past the end the data grow to offset + 1 (zeros between),
    // filling the last block before a new one is started. Values of 0x80 and above, and
    // offsets past kMaxBytes, are refused (false, nothing changes).
    bool set(uint32_t offset, uint8_t value);
    // Cuts the data at offset: the block holding it keeps the bytes before it and the blocks
    // after it are dropped. False when offset is at or past the end (nothing to cut).
    bool trim(uint32_t offset);

    std::vector<uint8_t> bytes() const;
    // F0, the data, F7: the message as it goes out.
    std::vector<uint8_t> message() const;
    const std::vector<std::vector<uint8_t>>& blocks() const { return blocks_; }

    // A new chain in the table with the same blocks; 0 for no data. ok is false (and the
    // table keeps nothing) when it has no free handles left.
    uint16_t store(SysexTable& table, bool& ok) const;

    bool operator==(const SysexData& other) const { return blocks_ == other.blocks_; }

  private:
    // Index of the block holding offset (offset < length).
    size_t block_of(uint32_t offset) const;
    void renumber();

    std::vector<std::vector<uint8_t>> blocks_;
    std::vector<uint32_t> starts_; // offset of each block's first byte
    uint32_t length_ = 0;
};

} // namespace virella::sysex
