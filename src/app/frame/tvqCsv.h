#pragma once
// Comma-separated values, "formatted" tables that locate their data by marker cells, and whole-file
// text. Failures are a false result or an empty optional unless a function says it throws.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/NumberFormat.h"
#include "base/Record.h"

namespace tvq {

namespace type {
struct XYs32 {
  int x = 0;
  int y = 0;
  XYs32 operator+(XYs32 o) const {
    return {static_cast<int>(static_cast<unsigned>(x) + static_cast<unsigned>(o.x)),
            static_cast<int>(static_cast<unsigned>(y) + static_cast<unsigned>(o.y))};
  }
  XYs32 operator-(XYs32 o) const {
    return {static_cast<int>(static_cast<unsigned>(x) - static_cast<unsigned>(o.x)),
            static_cast<int>(static_cast<unsigned>(y) - static_cast<unsigned>(o.y))};
  }
  bool operator==(const XYs32&) const = default;
};
}  // namespace type

// Whole-file text. Encoding names are those of iconv ("UTF-8", "UTF-16LE", "SHIFT_JIS"); empty means
// UTF-8. On reading, a byte-order mark selects its encoding (UTF-8, UTF-16 LE/BE, UTF-32 LE/BE).
struct Text {
  static bool In(const std::string& path, std::string& text, std::string_view encoding = {});
  static std::optional<std::string> In(const std::string& path, std::string_view encoding = {});
  // Replaces the file; false on any failure, including text the encoding cannot hold.
  static bool Out(const std::string& path, std::string_view text, std::string_view encoding = {});
};

struct Csv {
  using Rows = std::vector<std::vector<std::string>>;
  // Cells that a row lacks are nullopt unless asked to be "".
  using Jagged = std::vector<std::vector<std::optional<std::string>>>;
  struct Grid {
    int rows = 0;
    int columns = 0;
    std::vector<std::optional<std::string>> cells;  // row-major
    const std::optional<std::string>& At(int row, int column) const { return cells[row * columns + column]; }
  };

  // False (out untouched) when a quoted field never closes.
  static bool Parse(std::string_view text, Rows& out);
  static std::optional<Rows> Parse(std::string_view text);
  static bool Load(const std::string& path, Rows& out);
  static std::optional<Rows> Load(const std::string& path);
  // lvOpt > 0: every row as long as the longest; lvOpt > 1: missing cells are "" (else nullopt).
  static bool Parse(std::string_view text, Jagged& out, int lvOpt);
  static bool Load(const std::string& path, Jagged& out, int lvOpt);
  // (row count) × (longest row); lvOpt > 1: missing cells are "" (else nullopt).
  static bool Parse(std::string_view text, Grid& out, int lvOpt);
  static bool Load(const std::string& path, Grid& out, int lvOpt);
  static int MaxCullum(const Rows& rows);
};

struct FmtCsv {
  using Table = std::vector<std::vector<std::string>>;
  using Hash = std::vector<std::map<std::string, std::string>>;

  // Stores a cell's text into the field `vname` of a record; true when stored.
  template <class T>
  using StoV = std::function<bool(T& record, std::string_view vname, const std::string& text)>;

  template <class T>
  struct Meta {
    std::string clmn;   // header text, brackets included: "[name]"
    std::string vname;  // field of T
    StoV<T> s2v;
    std::vector<std::any> opt;
  };
  // The binding being applied, for diagnostics.
  template <class T>
  static inline Meta<T> cur;

  // First cell equal to key, row by row; (-1, -1) and false when none.
  static bool FindRoot(const Csv::Grid& grid, std::string_view key, type::XYs32& root);
  // Columns right of the root whose root-row cell is a header "[...]".
  static std::vector<int> EnumEnableCullum(const Csv::Grid& grid, type::XYs32 root);
  // Rows from the root row down whose root-column cell is "●".
  static std::vector<int> EnumEnableRecord(const Csv::Grid& grid, type::XYs32 root);
  // One array per record row (the header row first); false without a root cell.
  static bool ParseTable(const Csv::Grid& grid, Table& out);
  static bool ParseHash(const Csv::Grid& grid, Hash& out);
  static bool LoadFromStr(std::string_view text, Table& out);
  static bool LoadFromStr(std::string_view text, Hash& out);
  static bool Load(const std::string& path, Table& out);
  static bool Load(const std::string& path, Hash& out);

  // A T per record after the header, filled by the bindings in order. Empty when the text cannot be
  // loaded. A binding whose column a record lacks logs "[ERROR] not found : [col]" and throws
  // std::out_of_range; a converter's error passes through.
  template <class T>
  static std::optional<std::vector<T>> AsClassFromTxt(const std::vector<Meta<T>>& metas, std::string_view text) {
    return Bind<T>(metas, text, true);
  }
  template <class T>
  static std::optional<std::vector<T>> AsClass(const std::vector<Meta<T>>& metas, const std::string& path);
  template <class T>
  static std::optional<std::vector<T>> LoadFromTxt(const std::vector<Meta<T>>& metas, std::string_view text) {
    return Bind<T>(metas, text, false);
  }
  template <class T>
  static std::optional<std::vector<T>> Load(const std::vector<Meta<T>>& metas, const std::string& path);

  // ---- Converters. A field that T lacks, or of another type, throws std::invalid_argument. ----
  template <class T>
  static bool StoSTR(T& r, std::string_view vname, const std::string& text) {
    return Store<T, std::string>(r, vname, text);
  }
  // Split at every CR and every LF; empty pieces kept.
  template <class T>
  static bool StoSTRs(T& r, std::string_view vname, const std::string& text) {
    return Store<T, std::vector<std::string>>(r, vname, SplitLines(text));
  }
  template <class T>
  static bool StoS16(T& r, std::string_view vname, const std::string& text) {
    return StoreNumber<T, std::int16_t, false>(r, vname, text);
  }
  template <class T>
  static bool StoS32(T& r, std::string_view vname, const std::string& text) {
    return StoreNumber<T, std::int32_t, false>(r, vname, text);
  }
  template <class T>
  static bool StoF32(T& r, std::string_view vname, const std::string& text) {
    return StoreNumber<T, float, false>(r, vname, text);
  }
  // These three throw std::invalid_argument on a bad number.
  template <class T>
  static bool StoU32(T& r, std::string_view vname, const std::string& text) {
    return StoreNumber<T, std::uint32_t, true>(r, vname, text);
  }
  template <class T>
  static bool StoS64(T& r, std::string_view vname, const std::string& text) {
    return StoreNumber<T, std::int64_t, true>(r, vname, text);
  }
  template <class T>
  static bool StoU64(T& r, std::string_view vname, const std::string& text) {
    return StoreNumber<T, std::uint64_t, true>(r, vname, text);
  }

 private:
  static void LogMissing(const std::string& column);
  static std::vector<std::string> SplitLines(const std::string& text);

  template <class T, class V>
  static bool Store(T& record, std::string_view vname, V value) {
    static_assert(base::Record<T>, "formatted tables fill records (ZEFRA_RECORD)");
    bool found = false;
    base::ForEachMember(record, [&](std::string_view name, auto& member) {
      if (found || name != vname) return;
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, V>) {
        member = std::move(value);
        found = true;
      } else {
        throw std::invalid_argument("the field " + std::string(vname) + " is of another type");
      }
    });
    if (!found) throw std::invalid_argument("the record has no field " + std::string(vname));
    return true;
  }

  template <class T, class N, bool kThrow>
  static bool StoreNumber(T& record, std::string_view vname, const std::string& text) {
    std::optional<N> n;
    if constexpr (std::is_floating_point_v<N>)
      n = base::ParseFloat(text);
    else
      n = base::ParseInteger<N>(text);
    if (!n) {
      if constexpr (kThrow)
        throw std::invalid_argument("not a number of the field's type: " + text);
      else
        return false;
    }
    return Store<T, N>(record, vname, *n);
  }

  template <class T>
  static std::optional<std::vector<T>> Bind(const std::vector<Meta<T>>& metas, std::string_view text, bool log) {
    Hash hash;
    if (!LoadFromStr(text, hash)) return std::nullopt;
    std::vector<T> out;
    for (std::size_t i = 1; i < hash.size(); ++i) {
      T record{};
      for (const auto& meta : metas) {
        auto cell = hash[i].find(meta.clmn);
        if (cell == hash[i].end()) {
          if (log) LogMissing(meta.clmn);
          throw std::out_of_range("no column " + meta.clmn);
        }
        cur<T> = meta;
        if (meta.s2v) meta.s2v(record, meta.vname, cell->second);
      }
      out.push_back(std::move(record));
    }
    return out;
  }
};

template <class T>
std::optional<std::vector<T>> FmtCsv::AsClass(const std::vector<Meta<T>>& metas, const std::string& path) {
  auto text = Text::In(path);
  if (!text) return std::nullopt;
  return AsClassFromTxt<T>(metas, *text);
}

template <class T>
std::optional<std::vector<T>> FmtCsv::Load(const std::vector<Meta<T>>& metas, const std::string& path) {
  auto text = Text::In(path);
  if (!text) return std::nullopt;
  return LoadFromTxt<T>(metas, *text);
}

}  // namespace tvq
