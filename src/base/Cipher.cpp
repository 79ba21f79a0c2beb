/*
 * Encrypts and decrypts byte buffers with Rijndael in CBC mode, using a 32-byte key and 32-byte
 * blocks. AES fixes the block at 16 bytes, so an AES routine cannot read or write this data. The
 * constructor expands the key into round keys, which the block methods only read. EncryptCbc and
 * DecryptCbc check sizes, chain the blocks and handle the padding; bad input comes back as a
 * failed Result.
 */
#include "base/Cipher.h"

#include <algorithm>
#include <string>

namespace base {
namespace {

// The block is a 4 x 8 state, column-major: byte r + 4c is row r of column c.
constexpr int kColumns = 8;

struct Tables {
  std::array<std::uint8_t, 256> sbox{}, inverse{};
  Tables() {
    // The S-box from its definition: multiplicative inverse in GF(2^8), then the affine map.
    std::uint8_t p = 1, q = 1;
    // 3 generates every nonzero field element, so p visits all 255 and returns to 1 while q stays
    // its inverse. The first pass gives p = 3, q = 0xF6 and sbox[3] = 0x7B.
    do {
      p = static_cast<std::uint8_t>(p ^ (p << 1) ^ (p & 0x80 ? 0x1B : 0));  // p *= 3
      q ^= static_cast<std::uint8_t>(q << 1);                               // q /= 3
      q ^= static_cast<std::uint8_t>(q << 2);
      q ^= static_cast<std::uint8_t>(q << 4);
      if (q & 0x80) q ^= 0x09;
      const auto rot = [](std::uint8_t x, int s) { return static_cast<std::uint8_t>((x << s) | (x >> (8 - s))); };
      const std::uint8_t x = q ^ rot(q, 1) ^ rot(q, 2) ^ rot(q, 3) ^ rot(q, 4);
      sbox[p] = x ^ 0x63;
    } while (p != 1);
    // Zero has no inverse and the loop never reaches it; the affine map of 0 leaves just the
    // constant.
    sbox[0] = 0x63;
    for (int i = 0; i < 256; ++i) inverse[sbox[i]] = static_cast<std::uint8_t>(i);
  }
};

// Built on the first call and shared afterwards; C++ makes the initialisation of a local static
// happen once even with several threads.
const Tables& T() {
  static const Tables tables;
  return tables;
}

// Doubles in GF(2^8): a bit shifted out at the top is folded back with 0x1B, so 0x57 gives 0xAE
// and 0xAE gives 0x47.
std::uint8_t Xtime(std::uint8_t x) { return static_cast<std::uint8_t>((x << 1) ^ (x & 0x80 ? 0x1B : 0)); }

// Adds up (by XOR) the doublings of a picked out by the bits of b: Mul(0x57, 3) is 0x57 ^ 0xAE =
// 0xF9.
std::uint8_t Mul(std::uint8_t a, std::uint8_t b) {
  std::uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = Xtime(a);
    b >>= 1;
  }
  return r;
}

// Row r moves left by these many columns (the offsets for a 256-bit block).
constexpr int kShift[4] = {0, 1, 3, 4};

void ShiftRows(Rijndael256::Block& s, bool inverse) {
  Rijndael256::Block t = s;
  for (int r = 1; r < 4; ++r)
    for (int c = 0; c < kColumns; ++c) {
      // Encrypting, row 2 column 6 takes from column (6 + 3) % 8 = 1; decrypting, column 1 takes
      // from (1 - 3 + 8) % 8 = 6, which puts it back. Adding kColumns keeps the remainder from
      // going negative.
      const int from = inverse ? (c - kShift[r] + kColumns) % kColumns : (c + kShift[r]) % kColumns;
      s[r + 4 * c] = t[r + 4 * from];
    }
}

void MixColumns(Rijndael256::Block& s, bool inverse) {
  for (int c = 0; c < kColumns; ++c) {
    std::uint8_t* col = &s[4 * c];
    // All four inputs are saved first because each output needs the whole old column.
    const std::uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
    if (!inverse) {
      col[0] = Mul(a0, 2) ^ Mul(a1, 3) ^ a2 ^ a3;
      col[1] = a0 ^ Mul(a1, 2) ^ Mul(a2, 3) ^ a3;
      col[2] = a0 ^ a1 ^ Mul(a2, 2) ^ Mul(a3, 3);
      col[3] = Mul(a0, 3) ^ a1 ^ a2 ^ Mul(a3, 2);
    } else {
      // These factors form the inverse of the matrix above. A column of four equal bytes passes
      // through either branch unchanged, since each row's factors XOR to 1.
      col[0] = Mul(a0, 14) ^ Mul(a1, 11) ^ Mul(a2, 13) ^ Mul(a3, 9);
      col[1] = Mul(a0, 9) ^ Mul(a1, 14) ^ Mul(a2, 11) ^ Mul(a3, 13);
      col[2] = Mul(a0, 13) ^ Mul(a1, 9) ^ Mul(a2, 14) ^ Mul(a3, 11);
      col[3] = Mul(a0, 11) ^ Mul(a1, 13) ^ Mul(a2, 9) ^ Mul(a3, 14);
    }
  }
}

void AddRoundKey(Rijndael256::Block& s, const Rijndael256::Block& k) {
  for (std::size_t i = 0; i < s.size(); ++i) s[i] ^= k[i];
}

}  // namespace

Rijndael256::Rijndael256(std::span<const std::uint8_t, kKeySize> key) {
  // Key schedule with Nk = 8 words of key and Nb = 8 words per round key: 120 words in all.
  constexpr int kKeyWords = 8;
  constexpr int kTotalWords = kColumns * (kRounds + 1);
  std::array<std::array<std::uint8_t, 4>, kTotalWords> w{};
  for (int i = 0; i < kKeyWords; ++i)
    for (int b = 0; b < 4; ++b) w[i][b] = key[4 * i + b];
  std::uint8_t rcon = 1;
  const auto& sbox = T().sbox;
  for (int i = kKeyWords; i < kTotalWords; ++i) {
    auto t = w[i - 1];
    // Every eighth word is rotated, substituted and given a round constant; the word halfway
    // between is only substituted, as the schedule for 256-bit keys requires. The constant is used
    // 14 times, so from the ninth use it has wrapped to 0x1B.
    if (i % kKeyWords == 0) {
      t = {static_cast<std::uint8_t>(sbox[t[1]] ^ rcon), sbox[t[2]], sbox[t[3]], sbox[t[0]]};
      rcon = Xtime(rcon);
    } else if (i % kKeyWords == 4) {
      for (auto& b : t) b = sbox[b];
    }
    for (int b = 0; b < 4; ++b) w[i][b] = w[i - kKeyWords][b] ^ t[b];
  }
  for (int r = 0; r <= kRounds; ++r)
    for (int c = 0; c < kColumns; ++c)
      for (int b = 0; b < 4; ++b) roundKeys_[r][4 * c + b] = w[r * kColumns + c][b];
}

void Rijndael256::EncryptBlock(Block& s) const {
  const auto& sbox = T().sbox;
  AddRoundKey(s, roundKeys_[0]);
  for (int round = 1; round <= kRounds; ++round) {
    for (auto& b : s) b = sbox[b];
    ShiftRows(s, false);
    // The last round has no column mix, and DecryptBlock relies on that by starting with ShiftRows
    // straight after the last round key.
    if (round != kRounds) MixColumns(s, false);
    AddRoundKey(s, roundKeys_[round]);
  }
}

void Rijndael256::DecryptBlock(Block& s) const {
  const auto& inverse = T().inverse;
  AddRoundKey(s, roundKeys_[kRounds]);
  for (int round = kRounds - 1; round >= 0; --round) {
    ShiftRows(s, true);
    for (auto& b : s) b = inverse[b];
    AddRoundKey(s, roundKeys_[round]);
    // The key must come off before the mix is undone, the reverse of encryption. Round 0 is only
    // the initial key addition, so there is no mix to undo.
    if (round != 0) MixColumns(s, true);
  }
}

namespace {

// Must pass before key.first is called, which requires at least 32 bytes.
Status CheckKeyAndIv(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  if (key.size() != Rijndael256::kKeySize)
    return Status::Fail("cipher key is " + std::to_string(key.size()) + " bytes, not 32");
  if (iv.size() != Rijndael256::kBlockSize)
    return Status::Fail("cipher IV is " + std::to_string(iv.size()) + " bytes, not 32");
  return {};
}

}  // namespace

Result<Bytes> EncryptCbc(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                         std::span<const std::uint8_t> plain) {
  if (auto s = CheckKeyAndIv(key, iv); !s) return Error{s.error()};
  const Rijndael256 cipher(key.first<Rijndael256::kKeySize>());
  constexpr std::size_t n = Rijndael256::kBlockSize;
  // Padding is always added, 1 to 32 bytes each holding the count: 45 bytes get 19 and become 64,
  // while 32 bytes get a full extra block and also become 64.
  const std::size_t pad = n - plain.size() % n;
  Bytes out(plain.size() + pad);
  Rijndael256::Block chain;
  std::copy(iv.begin(), iv.end(), chain.begin());
  for (std::size_t offset = 0; offset < out.size(); offset += n) {
    Rijndael256::Block block;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = offset + i;
      const std::uint8_t p = at < plain.size() ? plain[at] : static_cast<std::uint8_t>(pad);
      block[i] = p ^ chain[i];
    }
    cipher.EncryptBlock(block);
    std::copy(block.begin(), block.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
    chain = block;
  }
  return out;
}

Result<Bytes> DecryptCbc(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                         std::span<const std::uint8_t> cipherText) {
  if (auto s = CheckKeyAndIv(key, iv); !s) return Error{s.error()};
  constexpr std::size_t n = Rijndael256::kBlockSize;
  if (cipherText.empty() || cipherText.size() % n != 0)
    return Result<Bytes>::Fail("cipher text of " + std::to_string(cipherText.size()) +
                               " bytes is not a whole number of 32-byte blocks");
  const Rijndael256 cipher(key.first<Rijndael256::kKeySize>());
  Bytes out(cipherText.size());
  Rijndael256::Block chain;
  std::copy(iv.begin(), iv.end(), chain.begin());
  for (std::size_t offset = 0; offset < out.size(); offset += n) {
    Rijndael256::Block block;
    std::copy_n(cipherText.begin() + static_cast<std::ptrdiff_t>(offset), n, block.begin());
    // DecryptBlock works in place, so the cipher block is copied first; the next block is XORed
    // with it.
    const Rijndael256::Block next = block;
    cipher.DecryptBlock(block);
    for (std::size_t i = 0; i < n; ++i) out[offset + i] = block[i] ^ chain[i];
    chain = next;
  }
  // The empty input refused above guarantees a last byte here. For 64 bytes ending in 19, the last
  // 19 must all be 19, and 45 bytes are returned.
  const std::uint8_t pad = out.back();
  bool good = pad >= 1 && pad <= n;
  // Check every pad byte without stopping early, so a bad pad takes the same path as a good one.
  for (std::size_t i = 0; i < n; ++i) {
    const bool inPad = i < pad;
    good &= !inPad || out[out.size() - 1 - i] == pad;
  }
  if (!good) return Result<Bytes>::Fail("cipher text has bad padding (wrong key or damaged data)");
  out.resize(out.size() - pad);
  return out;
}

}  // namespace base
