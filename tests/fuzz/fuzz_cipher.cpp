// Deciphers arbitrary bytes (must fail cleanly or give a plain text that enciphers back to them),
// and enciphers them (must decipher back).
#include <cstdlib>
#include <span>

#include "base/Cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto key = base::AsBytes("0123456789abcdef0123456789abcdef");
  const auto iv = base::AsBytes("fedcba9876543210fedcba9876543210");
  const std::span<const std::uint8_t> input(data, size);
  auto plain = base::DecryptCbc(key, iv, input);
  if (plain.ok()) {
    auto sealed = base::EncryptCbc(key, iv, *plain);
    if (!sealed.ok() || !std::equal(sealed->begin(), sealed->end(), input.begin(), input.end())) std::abort();
  }
  auto sealed = base::EncryptCbc(key, iv, input);
  if (!sealed.ok()) std::abort();
  auto opened = base::DecryptCbc(key, iv, *sealed);
  if (!opened.ok() || !std::equal(opened->begin(), opened->end(), input.begin(), input.end())) std::abort();
  // A key or IV of the wrong size taken from the input is refused, never read past.
  const std::size_t cut = size % 40;
  (void)base::DecryptCbc(input.first(std::min(cut, size)), iv, input);
  return 0;
}
