// Reads arbitrary bytes as a record; whatever reads must write and read back to the same bytes.
#include <cstdlib>
#include <span>

#include "base/MsgPack.h"
#include "fuzz/FuzzRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto node = base::FromMsgPack<fuzz::Node>(bytes);
  if (node.ok()) {
    const auto written = base::ToMsgPack(*node);
    auto again = base::FromMsgPack<fuzz::Node>(written);
    if (!again.ok() || base::ToMsgPack(*again) != written) std::abort();
  }
  base::MsgPackReader reader(bytes);
  (void)reader.Skip();
  (void)base::FromMsgPack<std::optional<fuzz::Leaf>>(bytes);
  return 0;
}
