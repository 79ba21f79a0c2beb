// Reads arbitrary text as a record; whatever reads must write and read back to the same text.
// Invalid JSON, wrong types and deep nesting must give an error result.
#include <cstdlib>

#include "base/Json.h"
#include "fuzz/FuzzRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool nullAsZero : {false, true}) {
    const base::JsonReadOptions options{.nullAsZero = nullAsZero};
    auto node = base::FromJson<fuzz::Node>(text, options);
    if (!node.ok()) continue;
    const std::string written = base::ToJson(*node);
    // Read back without nullAsZero: absent members are written as null, which a reply read takes
    // as 0 (and so refuses for strings), as the server's replies are read.
    auto again = base::FromJson<fuzz::Node>(written);
    if (!again.ok() || base::ToJson(*again) != written) std::abort();
  }
  (void)base::FromJson<std::vector<fuzz::Leaf>>(text);
  return 0;
}
