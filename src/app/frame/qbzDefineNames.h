#pragma once
// Names of the shared enums for scene data (numbers are accepted too). Included by qbzDefine.h, so
// that every file that reflects a field of these enums sees the same names.
#include "engine/core/Reflect.h"

template <>
struct engine::EnumNames<Library::Common::qbzDefine::eTrigger> {
  static constexpr EnumName list[] = {{"HoverEnter", 0},   {"HoverLeave", 1}, {"PressDown", 2}, {"PressUp", 3},
                                      {"Click", 4},        {"DragEnter", 5},  {"DragLeave", 6}, {"DragOver", 7},
                                      {"DragDrop", 8},     {"Scroll", 9},     {"Move", 10},     {"SelectEnter", 11},
                                      {"SelectLeave", 12}, {"Select", 13},    {"Submit", 14},   {"Cancel", 15}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct engine::EnumNames<Library::Common::qbzDefine::eDirection> {
  static constexpr EnumName list[] = {{"Reverse", -1}, {"Toggle", 0}, {"Forward", 1}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct engine::EnumNames<Library::Common::qbzDefine::eEnableCondition> {
  static constexpr EnumName list[] = {{"DoNothing", 0}, {"EnableThenPlay", 1}, {"DisabledState", 2}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct engine::EnumNames<Library::Common::qbzDefine::eDisableCondition> {
  static constexpr EnumName list[] = {{"DisableAfterReverse", -1}, {"DoNotDisable", 0}, {"DisableAfterForward", 1}};
  static constexpr std::span<const EnumName> names{list};
};
