// Every line of the protocol, kept compactly: the lines' UTF-8 bytes one after another in blocks of
// 1 MiB, and where each line begins. A line costs its own length and 8 bytes, so a protocol of
// millions of lines stays in memory whole, as the window must show every line ever written. The
// blocks are never moved or copied: appending costs the same at the millionth line as at the first.
//
// Thread safety: none of its own; the protocol log's owner (the user-interface thread) is its only
// writer and reader. The views it hands out stay valid as long as the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

namespace mirel {

class ProtocolLines {
 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    Iterator() = default;
    Iterator(const ProtocolLines& lines, size_t index) : lines_(&lines), index_(index) {}
    std::string_view operator*() const { return (*lines_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    const ProtocolLines* lines_ = nullptr;
    size_t index_ = 0;
  };

  void Append(std::string_view line);

  size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  // The line at index (below size()).
  std::string_view operator[](size_t index) const;
  std::string_view back() const { return (*this)[size() - 1]; }
  Iterator begin() const { return {*this, 0}; }
  Iterator end() const { return {*this, size()}; }

  // The last count lines (all of them when there are fewer), oldest first.
  std::vector<std::string_view> Last(size_t count) const;

 private:
  // Holds whole lines one after another; a line longer than a block gets a block of its own size.
  struct Block {
    std::unique_ptr<char[]> bytes;
    size_t capacity = 0;
    size_t used = 0;
  };
  // Where a line begins. It ends where the next line of its block begins, or at the block's end.
  struct Start {
    uint32_t block = 0;
    uint32_t offset = 0;
  };

  std::vector<Block> blocks_;
  std::vector<Start> starts_;
};

}  // namespace mirel
