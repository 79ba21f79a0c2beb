#pragma once
// API records of the master tables: list replies of rows keyed by "id".
#include <functional>

#include "app/server/ApiRecordsHeader.h"

namespace api {

struct cItemData {
  std::int32_t id = 0, item_type = 0;
  Str item_name, item_description;
  std::int32_t item_icon = 0, item_effect_type = 0, item_effect_value = 0;
  Str created_at, updated_at;
  ZEFRA_RECORD(cItemData, id, item_type, item_name, item_description, item_icon, item_effect_type, item_effect_value,
               created_at, updated_at)
};
struct cLoginBonusData {
  std::int32_t id = 0, login_bonus_id = 0, os_type = 0, present_id = 0, present_message_id = 0, next_login_bonus_id = 0;
  Str created_at, updated_at, start_at, end_at;
  std::int32_t login_bonus_type = 0;
  ZEFRA_RECORD(cLoginBonusData, id, login_bonus_id, os_type, present_id, present_message_id, next_login_bonus_id,
               created_at, updated_at, start_at, end_at, login_bonus_type)
};
struct cPresentData {
  std::int32_t id = 0, group_id = 0, item_type = 0, item_id = 0, item_quantity = 0;
  Str created_at, updated_at;
  ZEFRA_RECORD(cPresentData, id, group_id, item_type, item_id, item_quantity, created_at, updated_at)
  // The item-table row of item_id from the master-data store at each use (null when it has none, or
  // before the store has set the lookup). Not on the wire.
  const cItemData* Item() const { return s_FindItem ? s_FindItem(item_id) : nullptr; }
  static inline std::function<const cItemData*(std::int32_t id)> s_FindItem;
};
struct cPresentMessageData {
  std::int32_t id = 0;
  Str message_body, remarks, created_at, updated_at;
  ZEFRA_RECORD(cPresentMessageData, id, message_body, remarks, created_at, updated_at)
};
struct cErrorCodeData {
  std::int32_t id = 0, error_code = 0;
  Str message, created_at, updated_at;
  ZEFRA_RECORD(cErrorCodeData, id, error_code, message, created_at, updated_at)
};
struct cObjectData {
  std::int32_t id = 0;
  Str object_filename, created_at, updated_at;
  ZEFRA_RECORD(cObjectData, id, object_filename, created_at, updated_at)
};

// The shape the five list replies share ("num" is not compared with the rows).
template <class Row>
struct cMasterList {
  std::int32_t result = 0;
  std::int32_t code = 0;
  Str message;
  std::int32_t num = 0;
  Arr<Row> data;
  ZEFRA_RECORD(cMasterList, result, code, message, num, data)
};
using cReceiveGetMasterItemData = cMasterList<cItemData>;
using cReceiveGetMasterLoginBonusData = cMasterList<cLoginBonusData>;
using cReceiveGetMasterPresentData = cMasterList<cPresentData>;
using cReceiveGetMasterPresentMessageData = cMasterList<cPresentMessageData>;
using cReceiveGetMasterErrorCodeData = cMasterList<cErrorCodeData>;

}  // namespace api
