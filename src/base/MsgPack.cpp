/*
 * Writes and reads MessagePack by hand-picked wire forms, so that the stored bytes do not depend
 * on the packer's own choices. The writer's methods append to one buffer, out_, and a header must
 * be followed by as many values as it announces. The reader moves pos_ through bytes_: Peek
 * classifies the next tag without consuming it, a read method checks that type, Need confirms the
 * bytes are there, and only then does pos_ advance. The first failure is kept in failed_ and
 * error_; after it Peek answers Bad and Need answers false, so later reads fail too.
 */
#include "base/MsgPack.h"

#include <cstring>
#include <msgpack.hpp>

#include "base/Utf.h"

namespace base {
namespace {

// The sink msgpack's packer writes into.
struct VectorSink {
  // A reference, so packed bytes land directly in the writer's buffer and the sink can be made
  // afresh for each call.
  std::vector<std::uint8_t>& out;
  void write(const char* data, std::size_t size) { out.insert(out.end(), data, data + size); }
};

}  // namespace

// The packer's own choice for signed values is the unsigned form for positive numbers; the stored
// format wants the smallest signed form, so the fixed-width calls are chosen here.
void MsgPackWriter::Nil() {
  VectorSink sink{out_};
  msgpack::packer<VectorSink>(sink).pack_nil();
}

void MsgPackWriter::Bool(bool value) {
  VectorSink sink{out_};
  msgpack::packer<VectorSink> p(sink);
  if (value)
    p.pack_true();
  else
    p.pack_false();
}

// Takes the smallest signed form that holds the value: -33 becomes D0 DF, and 200, too big for a
// signed byte, becomes D1 00 C8. The tests run from narrow to wide, so their order decides the
// size.
void MsgPackWriter::Int(std::int64_t v) {
  VectorSink sink{out_};
  msgpack::packer<VectorSink> p(sink);
  if (v >= -32 && v <= 127)
    p.pack_int8(static_cast<std::int8_t>(v));  // one-byte fixnum
  else if (v >= INT8_MIN && v <= INT8_MAX)
    p.pack_fix_int8(static_cast<std::int8_t>(v));
  else if (v >= INT16_MIN && v <= INT16_MAX)
    p.pack_fix_int16(static_cast<std::int16_t>(v));
  else if (v >= INT32_MIN && v <= INT32_MAX)
    p.pack_fix_int32(static_cast<std::int32_t>(v));
  else
    p.pack_fix_int64(v);
}

// The unsigned counterpart of Int: 200 becomes CC C8 here and 300 becomes CD 01 2C. Which of the
// two methods is called therefore changes the stored bytes, even for equal values above 127.
void MsgPackWriter::UInt(std::uint64_t v) {
  VectorSink sink{out_};
  msgpack::packer<VectorSink> p(sink);
  if (v <= 127)
    p.pack_uint8(static_cast<std::uint8_t>(v));  // one-byte fixnum
  else if (v <= UINT8_MAX)
    p.pack_fix_uint8(static_cast<std::uint8_t>(v));
  else if (v <= UINT16_MAX)
    p.pack_fix_uint16(static_cast<std::uint16_t>(v));
  else if (v <= UINT32_MAX)
    p.pack_fix_uint32(static_cast<std::uint32_t>(v));
  else
    p.pack_fix_uint64(v);
}

// The packer writes a float with an integral value as an integer; the stored format keeps float 32
// and float 64 whatever the value, so these two are written here.
void MsgPackWriter::Float(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  out_.push_back(0xCA);
  // Shifting puts the high byte first whatever the machine's byte order: 1.0f has the bits
  // 3F800000 and is stored as CA 3F 80 00 00.
  for (int shift = 24; shift >= 0; shift -= 8) out_.push_back(static_cast<std::uint8_t>(bits >> shift));
}

void MsgPackWriter::Double(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, 8);
  out_.push_back(0xCB);
  for (int shift = 56; shift >= 0; shift -= 8) out_.push_back(static_cast<std::uint8_t>(bits >> shift));
}

// The one-byte length header D9 is never written, so a text of 40 bytes starts with DA 00 28. The
// reader accepts D9 all the same. The text is not checked for UTF-8 here.
void MsgPackWriter::String(std::string_view text) {
  VectorSink sink{out_};
  msgpack::packer<VectorSink> p(sink);
  // The raw headers of the older format: A0-BF, DA, DB.
  p.pack_v4raw(static_cast<std::uint32_t>(text.size()));
  p.pack_v4raw_body(text.data(), static_cast<std::uint32_t>(text.size()));
}

// Writes the count alone: 3 gives 93 and 16 gives DC 00 10. The caller then writes exactly that
// many values.
void MsgPackWriter::ArrayHeader(std::uint32_t count) {
  VectorSink sink{out_};
  msgpack::packer<VectorSink>(sink).pack_array(count);
}

// The count is of entries, so twice as many values follow, each key before its value.
void MsgPackWriter::MapHeader(std::uint32_t count) {
  VectorSink sink{out_};
  msgpack::packer<VectorSink>(sink).pack_map(count);
}

// The reader decodes by hand: msgpack's object unpacker allocates room for a container from its
// claimed count before the elements exist, which a few bytes of hostile input turn into gigabytes.

bool MsgPackReader::Fail(std::string message) {
  // Only the first failure is recorded, since later ones are mere results of it. The position is
  // where pos_ stands at that moment, which may already be past the tag or value at fault.
  if (!failed_) {
    failed_ = true;
    error_ = std::move(message) + " (at byte " + std::to_string(pos_) + ")";
  }
  return false;
}

// Puts the key in front, so callers add names from the innermost outwards: "c" and then "b" gives
// "b.c". Returning false lets a failing caller add its key and return in one statement.
bool MsgPackReader::AddPath(std::string_view key) {
  path_ = path_.empty() ? std::string(key) : std::string(key) + "." + path_;
  return false;
}

bool MsgPackReader::Need(std::size_t n) {
  if (failed_) return false;
  // Compares with what is left instead of computing pos_ + n, which could overflow for a huge
  // claimed length. It relies on pos_ never passing the end.
  if (bytes_.size() - pos_ < n) return Fail("truncated input");
  return true;
}

// Does no bounds check, so Need must have covered the n bytes, at most 8. The bytes 01 2C give
// 0x012C, that is 300.
std::uint64_t MsgPackReader::BigEndian(std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = (v << 8) | bytes_[pos_ + i];
  pos_ += n;
  return v;
}

MsgPackReader::Type MsgPackReader::Peek() const {
  if (failed_) return Type::Bad;
  if (pos_ >= bytes_.size()) return Type::End;
  const std::uint8_t t = bytes_[pos_];
  // The ranges are tested in rising order, and each test relies on the ones before it: 0x80 to
  // 0x8F is a map only because smaller tags have already left as integers.
  if (t <= 0x7F || t >= 0xE0) return Type::Integer;
  if (t <= 0x8F) return Type::Map;
  if (t <= 0x9F) return Type::Array;
  if (t <= 0xBF) return Type::String;
  switch (t) {
    case 0xC0:
      return Type::Nil;
    case 0xC2:
    case 0xC3:
      return Type::Bool;
    case 0xC4:
    case 0xC5:
    case 0xC6:
      return Type::Binary;
    case 0xC7:
    case 0xC8:
    case 0xC9:
    case 0xD4:
    case 0xD5:
    case 0xD6:
    case 0xD7:
    case 0xD8:
      return Type::Extension;
    case 0xCA:
    case 0xCB:
      return Type::Float;
    case 0xD9:
    case 0xDA:
    case 0xDB:
      return Type::String;
    case 0xDC:
    case 0xDD:
      return Type::Array;
    case 0xDE:
    case 0xDF:
      return Type::Map;
    case 0xC1:
      return Type::Bad;
    default:
      return Type::Integer;  // CC-D3
  }
}

namespace {
const char* Describe(MsgPackReader::Type t) {
  using T = MsgPackReader::Type;
  switch (t) {
    case T::Nil:
      return "nil";
    case T::Bool:
      return "a boolean";
    case T::Integer:
      return "an integer";
    case T::Float:
      return "a float";
    case T::String:
      return "a string";
    case T::Binary:
      return "binary data";
    case T::Array:
      return "an array";
    case T::Map:
      return "a map";
    case T::Extension:
      return "an extension value";
    case T::End:
      return "the end of the input";
    // Also the answer once the reader has failed, but Fail then keeps the earlier message.
    default:
      return "a bad byte";
  }
}
}  // namespace

// A value other than nil is no error and is not consumed, so the caller can go on to read it as
// something else.
bool MsgPackReader::TryNil() {
  if (Peek() != Type::Nil) return false;
  ++pos_;
  return true;
}

bool MsgPackReader::ReadBool(bool& out) {
  const Type t = Peek();
  if (t != Type::Bool) return Fail(std::string("expected a boolean, found ") + Describe(t));
  out = bytes_[pos_++] == 0xC3;
  return true;
}

bool MsgPackReader::ReadInt(std::int64_t& out) {
  const Type t = Peek();
  if (t != Type::Integer) return Fail(std::string("expected an integer, found ") + Describe(t));
  const std::uint8_t tag = bytes_[pos_];
  if (tag <= 0x7F || tag >= 0xE0) {
    // The tag is itself the value as a signed byte: 0x05 is 5 and 0xFF is -1.
    out = static_cast<std::int8_t>(tag);
    ++pos_;
    return true;
  }
  static constexpr std::size_t sizes[] = {1, 2, 4, 8};  // CC-CF unsigned, D0-D3 signed
  const bool isSigned = tag >= 0xD0;
  // The low two bits choose the width within each group: D1 is 0xD0 + 1 and so has 2 bytes.
  const std::size_t n = sizes[(tag - (isSigned ? 0xD0 : 0xCC)) & 3];
  if (!Need(1 + n)) return false;
  ++pos_;
  const std::uint64_t raw = BigEndian(n);
  if (!isSigned) {
    if (raw > static_cast<std::uint64_t>(INT64_MAX)) return Fail("integer out of range");
    out = static_cast<std::int64_t>(raw);
  } else {
    const int shift = static_cast<int>(64 - 8 * n);
    // Moves the value's sign bit to the top and shifts it back arithmetically. For D1 FF 38, raw
    // is 0xFF38 and shift is 48, which gives -200.
    out = static_cast<std::int64_t>(raw << shift) >> shift;  // sign-extend
  }
  return true;
}

bool MsgPackReader::ReadUInt(std::uint64_t& out) {
  const Type t = Peek();
  if (t != Type::Integer) return Fail(std::string("expected an integer, found ") + Describe(t));
  const std::uint8_t tag = bytes_[pos_];
  // The unsigned forms are read here because ReadInt refuses values above INT64_MAX. Other forms
  // go through ReadInt, so a positive number stored in a signed form is accepted too.
  if (tag >= 0xCC && tag <= 0xCF) {
    static constexpr std::size_t sizes[] = {1, 2, 4, 8};
    const std::size_t n = sizes[tag - 0xCC];
    if (!Need(1 + n)) return false;
    ++pos_;
    out = BigEndian(n);
    return true;
  }
  std::int64_t v = 0;
  if (!ReadInt(v)) return false;
  if (v < 0) return Fail("negative integer for an unsigned member");
  out = static_cast<std::uint64_t>(v);
  return true;
}

bool MsgPackReader::ReadDouble(double& out) {
  const Type t = Peek();
  if (t == Type::Integer) {
    // Only this tag can hold more than INT64_MAX, which ReadInt would refuse. Integers beyond 2^53
    // may be rounded in the conversion.
    if (bytes_[pos_] == 0xCF) {
      std::uint64_t u = 0;
      if (!ReadUInt(u)) return false;
      out = static_cast<double>(u);
      return true;
    }
    std::int64_t v = 0;
    if (!ReadInt(v)) return false;
    out = static_cast<double>(v);
    return true;
  }
  if (t != Type::Float) return Fail(std::string("expected a number, found ") + Describe(t));
  const bool single = bytes_[pos_] == 0xCA;
  if (!Need(single ? 5 : 9)) return false;
  ++pos_;
  if (single) {
    const auto bits = static_cast<std::uint32_t>(BigEndian(4));
    float f;
    std::memcpy(&f, &bits, 4);
    out = f;
  } else {
    const std::uint64_t bits = BigEndian(8);
    std::memcpy(&out, &bits, 8);
  }
  return true;
}

// Consumes the header and leaves pos_ on the first byte of the content. Whether the content is all
// there is not checked, so callers follow up with Need(length).
bool MsgPackReader::ReadLength(std::uint8_t tag, std::uint64_t& length, bool& isString) {
  isString = true;
  std::size_t n = 0;
  if (tag >= 0xA0 && tag <= 0xBF) {
    length = tag & 0x1F;
    ++pos_;
    return true;
  }
  switch (tag) {
    case 0xD9:
      n = 1;
      break;
    case 0xDA:
      n = 2;
      break;
    case 0xDB:
      n = 4;
      break;
    case 0xC4:
      n = 1;
      isString = false;
      break;
    case 0xC5:
      n = 2;
      isString = false;
      break;
    case 0xC6:
      n = 4;
      isString = false;
      break;
    default:
      return Fail("expected a string");
  }
  if (!Need(1 + n)) return false;
  ++pos_;
  length = BigEndian(n);
  return true;
}

bool MsgPackReader::ReadString(std::string& out, bool utf8) {
  const Type t = Peek();
  // Binary data is accepted as well and treated like a string, including the UTF-8 check when it
  // is asked for.
  if (t != Type::String && t != Type::Binary) return Fail(std::string("expected a string, found ") + Describe(t));
  std::uint64_t length = 0;
  bool isString = true;
  // The order counts: ReadLength has to move pos_ past the header before Need measures what is
  // left for the content.
  if (!ReadLength(bytes_[pos_], length, isString) || !Need(length)) return false;
  const std::string_view text(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
  if (utf8 && !IsValidUtf8(text)) return Fail("a string that is not UTF-8");
  // Assigned only after all checks, so a failed read leaves out as it was.
  out.assign(text);
  pos_ += length;
  return true;
}

// Leaves pos_ on the first element. Because the count is held against the remaining bytes, a
// five-byte input claiming four billion elements fails here, before a caller can make room for
// them.
bool MsgPackReader::ReadArrayHeader(std::uint32_t& count) {
  const Type t = Peek();
  if (t != Type::Array) return Fail(std::string("expected an array, found ") + Describe(t));
  const std::uint8_t tag = bytes_[pos_];
  if (tag <= 0x9F) {
    count = tag & 0x0F;
    ++pos_;
  } else {
    const std::size_t n = tag == 0xDC ? 2 : 4;
    if (!Need(1 + n)) return false;
    ++pos_;
    count = static_cast<std::uint32_t>(BigEndian(n));
  }
  // Each element takes at least one byte.
  if (count > bytes_.size() - pos_) return Fail("array of " + std::to_string(count) + " elements runs past the input");
  return true;
}

// As ReadArrayHeader, but an entry is a key and a value. The remaining bytes are halved rather
// than the count doubled, which could wrap in 32 bits.
bool MsgPackReader::ReadMapHeader(std::uint32_t& count) {
  const Type t = Peek();
  if (t != Type::Map) return Fail(std::string("expected a map, found ") + Describe(t));
  const std::uint8_t tag = bytes_[pos_];
  if (tag <= 0x8F) {
    count = tag & 0x0F;
    ++pos_;
  } else {
    const std::size_t n = tag == 0xDE ? 2 : 4;
    if (!Need(1 + n)) return false;
    ++pos_;
    count = static_cast<std::uint32_t>(BigEndian(n));
  }
  // Each entry takes at least two bytes.
  if (count > (bytes_.size() - pos_) / 2)
    return Fail("map of " + std::to_string(count) + " entries runs past the input");
  return true;
}

bool MsgPackReader::Enter() {
  // A depth equal to maxDepth_ still passes; the next level fails.
  if (++depth_ > maxDepth_) return Fail("nesting too deep");
  return true;
}

bool MsgPackReader::Skip() {
  // A counter takes the place of recursion, so deep nesting cannot exhaust the stack. For [1, [2]]
  // it goes 1, 0, then 2 for the elements, 1 after the number, 0 and back to 1 for the inner
  // array, and 0 at the end.
  std::uint64_t pending = 1;  // values still to skip
  while (pending > 0) {
    --pending;
    const Type t = Peek();
    switch (t) {
      case Type::Nil:
      case Type::Bool:
        ++pos_;
        break;
      case Type::Integer: {
        std::int64_t ignored;
        // ReadInt would refuse a large unsigned value, though it can be skipped like any other.
        if (bytes_[pos_] == 0xCF) {
          std::uint64_t u;
          if (!ReadUInt(u)) return false;
        } else if (!ReadInt(ignored)) {
          return false;
        }
        break;
      }
      case Type::Float: {
        double ignored;
        if (!ReadDouble(ignored)) return false;
        break;
      }
      case Type::String:
      case Type::Binary: {
        std::uint64_t length = 0;
        bool isString;
        if (!ReadLength(bytes_[pos_], length, isString) || !Need(length)) return false;
        pos_ += length;
        break;
      }
      case Type::Array: {
        std::uint32_t n;
        if (!ReadArrayHeader(n)) return false;
        // The header check has bounded n by the bytes left, so a false count cannot inflate
        // pending.
        pending += n;
        break;
      }
      case Type::Map: {
        std::uint32_t n;
        if (!ReadMapHeader(n)) return false;
        pending += 2ull * n;
        break;
      }
      case Type::Extension: {
        const std::uint8_t tag = bytes_[pos_];
        std::uint64_t length = 0;
        if (tag >= 0xD4 && tag <= 0xD8) {
          if (!Need(2)) return false;
          // The fixed forms hold 1, 2, 4, 8 or 16 bytes after the tag and type byte: D6 gives 1 <<
          // 2, that is 4.
          length = 1ull << (tag - 0xD4);
          pos_ += 2;
        } else {
          const std::size_t n = tag == 0xC7 ? 1 : tag == 0xC8 ? 2 : 4;
          // Tag, length field and type byte; the length itself does not count the type byte.
          if (!Need(2 + n)) return false;
          ++pos_;
          length = BigEndian(n);
          ++pos_;  // type byte
        }
        if (!Need(length)) return false;
        pos_ += length;
        break;
      }
      default:
        // Reached for a bad byte, an earlier failure, or input that ends while values are still
        // pending.
        return Fail(std::string("cannot skip ") + Describe(t));
    }
  }
  return true;
}

}  // namespace base
