#include "protocol/protocol_lines.h"

#include <algorithm>
#include <cstring>

namespace mirel {
namespace {

constexpr size_t kBlockBytes = size_t{1} << 20;

}  // namespace

void ProtocolLines::Append(std::string_view line) {
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < line.size()) {
    // Left uninitialised: only the pages that lines are written to take memory.
    const size_t capacity = std::max(kBlockBytes, line.size());
    blocks_.push_back({std::make_unique_for_overwrite<char[]>(capacity), capacity, 0});
  }
  Block& block = blocks_.back();
  starts_.push_back({static_cast<uint32_t>(blocks_.size() - 1), static_cast<uint32_t>(block.used)});
  if (line.empty()) return;
  std::memcpy(block.bytes.get() + block.used, line.data(), line.size());
  block.used += line.size();
}

std::string_view ProtocolLines::operator[](size_t index) const {
  const Start start = starts_[index];
  const Block& block = blocks_[start.block];
  const bool nextInBlock = index + 1 < starts_.size() && starts_[index + 1].block == start.block;
  const size_t end = nextInBlock ? starts_[index + 1].offset : block.used;
  return {block.bytes.get() + start.offset, end - start.offset};
}

std::vector<std::string_view> ProtocolLines::Last(size_t count) const {
  std::vector<std::string_view> last;
  for (size_t i = size() - std::min(count, size()); i < size(); ++i) last.push_back((*this)[i]);
  return last;
}

}  // namespace mirel
