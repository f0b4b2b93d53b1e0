// Key signatures and the names of the 140 note numbers in each: sharp keys spell the black keys
// with sharps, flat keys with flats, and the extreme keys use E#, B#, Cb and Fb. Numbers
// 128..139 end in "?" and serve only as the top of a filter range.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace virella {

inline constexpr int kKeyCount = 15;
inline constexpr int kNoteNameCount = 140;

// "C Major / A minor" ... "Cb Major / Ab minor"; empty for an index outside 0..14.
std::string_view key_name(int key);

class NoteNames {
  public:
    explicit NoteNames(int key = 0) { set_key(key); }
    // Rebuilds the table for key 0..14 (any other index is taken as 0).
    void set_key(int key);
    int key() const { return key_; }
    // The name of note number 0..139; empty outside.
    const std::string& name(int number) const;
    // The first number 0..last whose name equals text, letter case ignored.
    std::optional<int> number_of(std::string_view text, int last = kNoteNameCount - 1) const;

  private:
    int key_ = 0;
    std::array<std::string, kNoteNameCount> names_;
};

} // namespace virella
