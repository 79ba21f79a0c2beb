#pragma once
// A record lists its members once, in declaration order; JSON, MessagePack, scene data and copying
// all read that one list.
//
//   struct cSendAuthentication {
//     std::optional<std::string> uuid;
//     std::optional<std::string> requestDate;
//     ZEFRA_RECORD(cSendAuthentication, uuid, requestDate)
//   };
//
// A member whose stored name differs from its C++ name (a leading "__" is reserved in C++) is listed
// with base::Member("__Header", &Self::m_Header) inside ZEFRA_RECORD_MEMBERS. A derived record lists its
// base's members first with ZEFRA_RECORD_DERIVED.
#include <string_view>
#include <tuple>
#include <type_traits>

namespace base {

template <class C, class M>
struct MemberInfo {
  std::string_view name;
  M C::* pointer;
  using Class = C;
  using Type = M;
};

template <class C, class M>
constexpr MemberInfo<C, M> Member(std::string_view name, M C::* pointer) {
  return {name, pointer};
}

template <class T>
concept Record = requires { T::Members(); };

// Calls f(name, member) for every member of obj, in order. Works on const and mutable records.
template <class T, class F>
  requires Record<std::remove_const_t<T>>
constexpr void ForEachMember(T& obj, F&& f) {
  std::apply([&](const auto&... m) { (f(m.name, obj.*(m.pointer)), ...); }, std::remove_const_t<T>::Members());
}

template <Record T>
constexpr std::size_t MemberCount() {
  return std::tuple_size_v<decltype(T::Members())>;
}

}  // namespace base

#define ZEFRA_RECORD_NAME_(m) ::base::Member(#m, &Self::m)
#define ZEFRA_RECORD_EXPAND_(...) __VA_ARGS__
// Maps a macro over up to 64 arguments.
#define ZEFRA_FE_1(f, x) f(x)
#define ZEFRA_FE_2(f, x, ...) f(x), ZEFRA_FE_1(f, __VA_ARGS__)
#define ZEFRA_FE_3(f, x, ...) f(x), ZEFRA_FE_2(f, __VA_ARGS__)
#define ZEFRA_FE_4(f, x, ...) f(x), ZEFRA_FE_3(f, __VA_ARGS__)
#define ZEFRA_FE_5(f, x, ...) f(x), ZEFRA_FE_4(f, __VA_ARGS__)
#define ZEFRA_FE_6(f, x, ...) f(x), ZEFRA_FE_5(f, __VA_ARGS__)
#define ZEFRA_FE_7(f, x, ...) f(x), ZEFRA_FE_6(f, __VA_ARGS__)
#define ZEFRA_FE_8(f, x, ...) f(x), ZEFRA_FE_7(f, __VA_ARGS__)
#define ZEFRA_FE_9(f, x, ...) f(x), ZEFRA_FE_8(f, __VA_ARGS__)
#define ZEFRA_FE_10(f, x, ...) f(x), ZEFRA_FE_9(f, __VA_ARGS__)
#define ZEFRA_FE_11(f, x, ...) f(x), ZEFRA_FE_10(f, __VA_ARGS__)
#define ZEFRA_FE_12(f, x, ...) f(x), ZEFRA_FE_11(f, __VA_ARGS__)
#define ZEFRA_FE_13(f, x, ...) f(x), ZEFRA_FE_12(f, __VA_ARGS__)
#define ZEFRA_FE_14(f, x, ...) f(x), ZEFRA_FE_13(f, __VA_ARGS__)
#define ZEFRA_FE_15(f, x, ...) f(x), ZEFRA_FE_14(f, __VA_ARGS__)
#define ZEFRA_FE_16(f, x, ...) f(x), ZEFRA_FE_15(f, __VA_ARGS__)
#define ZEFRA_FE_17(f, x, ...) f(x), ZEFRA_FE_16(f, __VA_ARGS__)
#define ZEFRA_FE_18(f, x, ...) f(x), ZEFRA_FE_17(f, __VA_ARGS__)
#define ZEFRA_FE_19(f, x, ...) f(x), ZEFRA_FE_18(f, __VA_ARGS__)
#define ZEFRA_FE_20(f, x, ...) f(x), ZEFRA_FE_19(f, __VA_ARGS__)
#define ZEFRA_FE_21(f, x, ...) f(x), ZEFRA_FE_20(f, __VA_ARGS__)
#define ZEFRA_FE_22(f, x, ...) f(x), ZEFRA_FE_21(f, __VA_ARGS__)
#define ZEFRA_FE_23(f, x, ...) f(x), ZEFRA_FE_22(f, __VA_ARGS__)
#define ZEFRA_FE_24(f, x, ...) f(x), ZEFRA_FE_23(f, __VA_ARGS__)
#define ZEFRA_FE_25(f, x, ...) f(x), ZEFRA_FE_24(f, __VA_ARGS__)
#define ZEFRA_FE_26(f, x, ...) f(x), ZEFRA_FE_25(f, __VA_ARGS__)
#define ZEFRA_FE_27(f, x, ...) f(x), ZEFRA_FE_26(f, __VA_ARGS__)
#define ZEFRA_FE_28(f, x, ...) f(x), ZEFRA_FE_27(f, __VA_ARGS__)
#define ZEFRA_FE_29(f, x, ...) f(x), ZEFRA_FE_28(f, __VA_ARGS__)
#define ZEFRA_FE_30(f, x, ...) f(x), ZEFRA_FE_29(f, __VA_ARGS__)
#define ZEFRA_FE_31(f, x, ...) f(x), ZEFRA_FE_30(f, __VA_ARGS__)
#define ZEFRA_FE_32(f, x, ...) f(x), ZEFRA_FE_31(f, __VA_ARGS__)
#define ZEFRA_FE_33(f, x, ...) f(x), ZEFRA_FE_32(f, __VA_ARGS__)
#define ZEFRA_FE_34(f, x, ...) f(x), ZEFRA_FE_33(f, __VA_ARGS__)
#define ZEFRA_FE_35(f, x, ...) f(x), ZEFRA_FE_34(f, __VA_ARGS__)
#define ZEFRA_FE_36(f, x, ...) f(x), ZEFRA_FE_35(f, __VA_ARGS__)
#define ZEFRA_FE_37(f, x, ...) f(x), ZEFRA_FE_36(f, __VA_ARGS__)
#define ZEFRA_FE_38(f, x, ...) f(x), ZEFRA_FE_37(f, __VA_ARGS__)
#define ZEFRA_FE_39(f, x, ...) f(x), ZEFRA_FE_38(f, __VA_ARGS__)
#define ZEFRA_FE_40(f, x, ...) f(x), ZEFRA_FE_39(f, __VA_ARGS__)
#define ZEFRA_FE_41(f, x, ...) f(x), ZEFRA_FE_40(f, __VA_ARGS__)
#define ZEFRA_FE_42(f, x, ...) f(x), ZEFRA_FE_41(f, __VA_ARGS__)
#define ZEFRA_FE_43(f, x, ...) f(x), ZEFRA_FE_42(f, __VA_ARGS__)
#define ZEFRA_FE_44(f, x, ...) f(x), ZEFRA_FE_43(f, __VA_ARGS__)
#define ZEFRA_FE_45(f, x, ...) f(x), ZEFRA_FE_44(f, __VA_ARGS__)
#define ZEFRA_FE_46(f, x, ...) f(x), ZEFRA_FE_45(f, __VA_ARGS__)
#define ZEFRA_FE_47(f, x, ...) f(x), ZEFRA_FE_46(f, __VA_ARGS__)
#define ZEFRA_FE_48(f, x, ...) f(x), ZEFRA_FE_47(f, __VA_ARGS__)
#define ZEFRA_FE_49(f, x, ...) f(x), ZEFRA_FE_48(f, __VA_ARGS__)
#define ZEFRA_FE_50(f, x, ...) f(x), ZEFRA_FE_49(f, __VA_ARGS__)
#define ZEFRA_FE_51(f, x, ...) f(x), ZEFRA_FE_50(f, __VA_ARGS__)
#define ZEFRA_FE_52(f, x, ...) f(x), ZEFRA_FE_51(f, __VA_ARGS__)
#define ZEFRA_FE_53(f, x, ...) f(x), ZEFRA_FE_52(f, __VA_ARGS__)
#define ZEFRA_FE_54(f, x, ...) f(x), ZEFRA_FE_53(f, __VA_ARGS__)
#define ZEFRA_FE_55(f, x, ...) f(x), ZEFRA_FE_54(f, __VA_ARGS__)
#define ZEFRA_FE_56(f, x, ...) f(x), ZEFRA_FE_55(f, __VA_ARGS__)
#define ZEFRA_FE_57(f, x, ...) f(x), ZEFRA_FE_56(f, __VA_ARGS__)
#define ZEFRA_FE_58(f, x, ...) f(x), ZEFRA_FE_57(f, __VA_ARGS__)
#define ZEFRA_FE_59(f, x, ...) f(x), ZEFRA_FE_58(f, __VA_ARGS__)
#define ZEFRA_FE_60(f, x, ...) f(x), ZEFRA_FE_59(f, __VA_ARGS__)
#define ZEFRA_FE_61(f, x, ...) f(x), ZEFRA_FE_60(f, __VA_ARGS__)
#define ZEFRA_FE_62(f, x, ...) f(x), ZEFRA_FE_61(f, __VA_ARGS__)
#define ZEFRA_FE_63(f, x, ...) f(x), ZEFRA_FE_62(f, __VA_ARGS__)
#define ZEFRA_FE_64(f, x, ...) f(x), ZEFRA_FE_63(f, __VA_ARGS__)
#define ZEFRA_FE_PICK_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, _21, \
                       _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, _38, _39, _40,  \
                       _41, _42, _43, _44, _45, _46, _47, _48, _49, _50, _51, _52, _53, _54, _55, _56, _57, _58, _59,  \
                       _60, _61, _62, _63, _64, N, ...)                                                                \
  N
#define ZEFRA_FOR_EACH(f, ...)                                                                                   \
  ZEFRA_FE_PICK_(__VA_ARGS__, ZEFRA_FE_64, ZEFRA_FE_63, ZEFRA_FE_62, ZEFRA_FE_61, ZEFRA_FE_60, ZEFRA_FE_59,      \
                 ZEFRA_FE_58, ZEFRA_FE_57, ZEFRA_FE_56, ZEFRA_FE_55, ZEFRA_FE_54, ZEFRA_FE_53, ZEFRA_FE_52,      \
                 ZEFRA_FE_51, ZEFRA_FE_50, ZEFRA_FE_49, ZEFRA_FE_48, ZEFRA_FE_47, ZEFRA_FE_46, ZEFRA_FE_45,      \
                 ZEFRA_FE_44, ZEFRA_FE_43, ZEFRA_FE_42, ZEFRA_FE_41, ZEFRA_FE_40, ZEFRA_FE_39, ZEFRA_FE_38,      \
                 ZEFRA_FE_37, ZEFRA_FE_36, ZEFRA_FE_35, ZEFRA_FE_34, ZEFRA_FE_33, ZEFRA_FE_32, ZEFRA_FE_31,      \
                 ZEFRA_FE_30, ZEFRA_FE_29, ZEFRA_FE_28, ZEFRA_FE_27, ZEFRA_FE_26, ZEFRA_FE_25, ZEFRA_FE_24,      \
                 ZEFRA_FE_23, ZEFRA_FE_22, ZEFRA_FE_21, ZEFRA_FE_20, ZEFRA_FE_19, ZEFRA_FE_18, ZEFRA_FE_17,      \
                 ZEFRA_FE_16, ZEFRA_FE_15, ZEFRA_FE_14, ZEFRA_FE_13, ZEFRA_FE_12, ZEFRA_FE_11, ZEFRA_FE_10,      \
                 ZEFRA_FE_9, ZEFRA_FE_8, ZEFRA_FE_7, ZEFRA_FE_6, ZEFRA_FE_5, ZEFRA_FE_4, ZEFRA_FE_3, ZEFRA_FE_2, \
                 ZEFRA_FE_1)(f, __VA_ARGS__)

// Members named as in C++.
#define ZEFRA_RECORD(Type, ...) \
  using Self = Type;            \
  static constexpr auto Members() { return std::make_tuple(ZEFRA_FOR_EACH(ZEFRA_RECORD_NAME_, __VA_ARGS__)); }

// Members given as base::Member(...) expressions, for stored names that differ from C++ names.
#define ZEFRA_RECORD_MEMBERS(Type, ...) \
  using Self = Type;                    \
  static constexpr auto Members() { return std::make_tuple(__VA_ARGS__); }

// A record that extends another: the base's members come first.
#define ZEFRA_RECORD_DERIVED(Type, BaseType, ...)                                                                 \
  using Self = Type;                                                                                              \
  static constexpr auto Members() {                                                                               \
    return std::tuple_cat(BaseType::Members(), std::make_tuple(ZEFRA_FOR_EACH(ZEFRA_RECORD_NAME_, __VA_ARGS__))); \
  }
