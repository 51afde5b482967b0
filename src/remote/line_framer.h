// Cuts a byte stream into lines ended by LF (a CR before the LF is dropped too). A line that grows
// beyond the bound is dropped up to its line end and reported once. Empty lines are skipped.
//
// Thread safety: not synchronised; one stream's reader owns it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirel::remote {

class LineFramer {
 public:
  explicit LineFramer(size_t maxLineBytes) : maxLineBytes_(maxLineBytes) {}

  // Calls line(std::string) for each complete line and overrun() for each line over the bound.
  template <typename OnLine, typename OnOverrun>
  void Feed(std::string_view bytes, OnLine line, OnOverrun overrun) {
    while (!bytes.empty()) {
      const size_t end = bytes.find('\n');
      const std::string_view piece = bytes.substr(0, end);
      if (!dropping_) {
        if (pending_.size() + piece.size() > maxLineBytes_) {
          dropping_ = true;
          pending_.clear();
          overrun();
        } else {
          pending_.append(piece);
        }
      }
      if (end == std::string_view::npos) return;
      bytes.remove_prefix(end + 1);
      if (!dropping_) {
        if (pending_.ends_with('\r')) pending_.pop_back();
        if (!pending_.empty()) line(std::move(pending_));
      }
      pending_.clear();
      dropping_ = false;
    }
  }

 private:
  const size_t maxLineBytes_;
  std::string pending_;
  bool dropping_ = false;
};

}  // namespace mirel::remote
