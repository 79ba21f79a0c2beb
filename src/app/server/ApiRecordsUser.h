/*
 * Declares the plain records exchanged for a user's progress, profile, bonuses, items, presents
 * and messages. Requests name the user by user_id, and most replies extend a shared header with
 * their own fields, naming that header to the record macro. A reply that adds nothing has an empty
 * body and relies on the header's record as it stands. Several lists travel beside a separate
 * count field, which nothing here keeps in step with the array.
 */
#pragma once
// Old-style API records of tutorial progress, profile, my page, behaviour log, login bonus, items,
// presents and direct messages.
#include "app/server/ApiRecordsHeader.h"

namespace api {

// ---- Tutorial, profile, page, behaviour log ----

struct cReceiveGetTutorialProgress : cOldHeader {
  std::int32_t progress_num = 0;
  ZEFRA_RECORD_DERIVED(cReceiveGetTutorialProgress, cOldHeader, progress_num)
};
struct cSendSaveTutorialProgress {
  std::int32_t user_id = 0;
  std::int32_t progress_num = 0;
  ZEFRA_RECORD(cSendSaveTutorialProgress, user_id, progress_num)
};
struct cReceiveSaveTutorialProgress : cOldHeader {};
struct cSendTutorialSkip {
  std::int32_t user_id = 0;
  ZEFRA_RECORD(cSendTutorialSkip, user_id)
};
// Declares result, code and message itself instead of extending cOldHeader, so code written
// against that header type cannot take this reply.
struct cReceiveTutorialSkip {
  std::int32_t result = 0;
  std::int32_t code = 0;
  Str message;
  ZEFRA_RECORD(cReceiveTutorialSkip, result, code, message)
};
struct cReceiveGetProfileInfo : cOldHeader {
  Str nickname;
  std::int32_t avatar_head = 0, avatar_face = 0, gender = 0, age = 0, location = 0, first_flag = 0;
  Str profile_comment;
  ZEFRA_RECORD_DERIVED(cReceiveGetProfileInfo, cOldHeader, nickname, avatar_head, avatar_face, gender, age, location,
                       first_flag, profile_comment)
};
// Carries the same profile fields as cReceiveGetProfileInfo, apart from first_flag, which comes
// back in the update's reply. A profile field added to one record has to be added to the other as
// well if it is to be both shown and saved.
struct cSendProfileUpdate {
  std::int32_t user_id = 0;
  Str nickname;
  std::int32_t avatar_head = 0, avatar_face = 0, gender = 0, age = 0, location = 0;
  Str profile_comment;
  ZEFRA_RECORD(cSendProfileUpdate, user_id, nickname, avatar_head, avatar_face, gender, age, location, profile_comment)
};
struct cReceiveProfileUpdate : cOldHeader {
  // The present is spelt out as single fields, not as an array, so one reply can describe at most
  // one kind of item. With present_item_num = 3 that is three of the same item.
  std::int32_t first_flag = 0, present_item_type = 0, present_item_id = 0, present_item_num = 0, present_message_id = 0;
  ZEFRA_RECORD_DERIVED(cReceiveProfileUpdate, cOldHeader, first_flag, present_item_type, present_item_id,
                       present_item_num, present_message_id)
};
struct cReceiveGetMyPageInfo : cOldHeader {
  std::int32_t present_flag = 0, news_flag = 0, friend_flag = 0, daily_flag = 0, gold_ticket_flag = 0, dm_flag = 0;
  ZEFRA_RECORD_DERIVED(cReceiveGetMyPageInfo, cOldHeader, present_flag, news_flag, friend_flag, daily_flag,
                       gold_ticket_flag, dm_flag)
};
// One row of the log, not a request of its own: it has no user_id, because cSendBehaviorLog gives
// that once for the whole batch of rows.
struct cSendGetBehaviorLog {
  std::int32_t action_id = 0;
  std::int32_t rank = 0;
  std::int32_t stamina_value = 0;
  Str options;
  ZEFRA_RECORD(cSendGetBehaviorLog, action_id, rank, stamina_value, options)
};
struct cSendBehaviorLog {
  std::int32_t user_id = 0;
  Arr<cSendGetBehaviorLog> action_log_list;
  ZEFRA_RECORD(cSendBehaviorLog, user_id, action_log_list)
};

// ---- Login bonus and items ----

struct cReceiveGetLoginBonusInfo : cOldHeaderNoSwitch {
  // Zero is also the starting value, so a record that has not been filled yet reads as no bonus
  // due.
  std::int32_t login_bonus_id = 0;  // 0 = none due
  std::int32_t login_bonus_type = 0;
  ZEFRA_RECORD_DERIVED(cReceiveGetLoginBonusInfo, cOldHeaderNoSwitch, login_bonus_id, login_bonus_type)
};
// Returns the id and type pair that cReceiveGetLoginBonusInfo delivered, with the user added.
struct cSendLoginBonusReceive {
  std::int32_t user_id = 0;
  std::int32_t login_bonus_id = 0;
  std::int32_t login_bonus_type = 0;
  ZEFRA_RECORD(cSendLoginBonusReceive, user_id, login_bonus_id, login_bonus_type)
};
struct cReceiveLoginBonusReceive : cOldHeader {};

// The three-field item at namespace level. cReceiveGetItem has a member alias of the same name for
// a different row, so which type the name means depends on the scope it is used in.
struct cGetItemData {
  std::int32_t item_type = 0, item_id = 0, item_num = 0;
  ZEFRA_RECORD(cGetItemData, item_type, item_id, item_num)
};
struct cReceiveBoxLoginBonusInfo : cOldHeaderNoSwitch {
  Arr<cGetItemData> login_bonus_data;
  std::int32_t login_bonus_remain_num = 0;
  ZEFRA_RECORD_DERIVED(cReceiveBoxLoginBonusInfo, cOldHeaderNoSwitch, login_bonus_data, login_bonus_remain_num)
};
// Differs from the master row cLoginBonusData only by the underscores in its name, but holds
// nothing except a list of items.
struct cLogin_Bonus_Data {
  Arr<cGetItemData> item_data;
  ZEFRA_RECORD(cLogin_Bonus_Data, item_data)
};
// One row of the user's items; named cReceiveGetItem::cGetItemData. Declared on its own so that the
// login-user data can name it without the whole record set.
struct cReceiveGetItemRow {
  std::int32_t item_type = 0, item_id = 0, item_num = 0;
  Str expired_date;
  ZEFRA_RECORD(cReceiveGetItemRow, item_type, item_id, item_num, expired_date)
};
struct cReceiveGetItem : cOldHeader {
  using cGetItemData = cReceiveGetItemRow;
  std::int32_t item_num = 0;
  // The alias above hides the namespace-level cGetItemData here, so these rows include
  // expired_date. It has to stay ahead of this member: without it the name would still compile and
  // silently pick the row that has no date.
  Arr<cGetItemData> item_data;
  ZEFRA_RECORD_DERIVED(cReceiveGetItem, cOldHeader, item_num, item_data)
};
struct cUserItemsSaveData {
  // The amount is called quantity here and item_num in the reply rows, so copying between them is
  // done field by field.
  std::int32_t user_id = 0, item_type = 0, item_id = 0, quantity = 0;
  Str created_at, updated_at;
  ZEFRA_RECORD(cUserItemsSaveData, user_id, item_type, item_id, quantity, created_at, updated_at)
};

// ---- Presents and direct messages ----

struct cPresentSaveData {
  // present_box_id identifies the entry in the box, while present_item_id identifies the item
  // inside it; two entries can hold the same item.
  std::int32_t present_box_id = 0, present_item_type = 0, present_item_id = 0, present_item_num = 0,
               present_message_id = 0;
  Str text;
  std::int32_t new_flag = 0;
  Str receive_date;
  std::int32_t receive_flag = 0;
  Str expire_date;
  // Part of the macro list like the other fields, so it belongs to the record and is not merely
  // local state of a list on screen.
  bool presentList_onToggle = false;
  ZEFRA_RECORD(cPresentSaveData, present_box_id, present_item_type, present_item_id, present_item_num,
               present_message_id, text, new_flag, receive_date, receive_flag, expire_date, presentList_onToggle)
};
struct cReceiveGetPresentInfo : cOldHeader {
  std::int32_t present_num = 0;
  Arr<cPresentSaveData> present_data;
  ZEFRA_RECORD_DERIVED(cReceiveGetPresentInfo, cOldHeader, present_num, present_data)
};
struct cSendPresentReceive {
  std::int32_t user_id = 0;
  std::int32_t present_num = 0;
  // One request can name several presents. For ids 4 and 9 the caller also sets present_num to 2,
  // since the array does not update it.
  Arr<std::int32_t> present_ids;
  ZEFRA_RECORD(cSendPresentReceive, user_id, present_num, present_ids)
};
struct cReceivePresentReceive : cOldHeader {};
struct cSendPresentInfo {
  std::int32_t user_id = 0, present_group_id = 0, present_message_id = 0;
  ZEFRA_RECORD(cSendPresentInfo, user_id, present_group_id, present_message_id)
};
struct cReceiveEventPresentGet : cOldHeaderNoSwitch {};
struct cReceivePresentDistribution : cOldHeaderNoSwitch {
  // Qualified on purpose: the bare name would mean the three-field item, which has no
  // expired_date.
  Arr<cReceiveGetItem::cGetItemData> present_data;
  ZEFRA_RECORD_DERIVED(cReceivePresentDistribution, cOldHeaderNoSwitch, present_data)
};
struct cPresent_data {
  std::int32_t rarity = 0, item_id = 0, item_type = 0, item_num = 0;
  ZEFRA_RECORD(cPresent_data, rarity, item_id, item_type, item_num)
};
struct cSendCheckDirectMessage {
  std::int32_t user_id = 0;
  ZEFRA_RECORD(cSendCheckDirectMessage, user_id)
};
// Describes a message without its items. Its dm_id goes into cSendOpenDirectMessage, and the
// attached items arrive in that call's reply.
struct cDirectMessageData {
  std::int32_t dm_id = 0, status = 0;
  Str title, start_at, expire_at, end_at;
  std::int32_t present_group_id = 0;
  ZEFRA_RECORD(cDirectMessageData, dm_id, status, title, start_at, expire_at, end_at, present_group_id)
};
struct cReceiveCheckDirectMessage : cOldHeader {
  std::int32_t dm_num = 0;
  Arr<cDirectMessageData> dm_data;
  ZEFRA_RECORD_DERIVED(cReceiveCheckDirectMessage, cOldHeader, dm_num, dm_data)
};
struct cSendOpenDirectMessage {
  std::int32_t user_id = 0, dm_id = 0;
  ZEFRA_RECORD(cSendOpenDirectMessage, user_id, dm_id)
};
// An attached item; unlike other records its name starts as the empty string.
struct citem_data {
  std::int32_t item_id = 0, item_type = 0, item_num = 0;
  Str item_name = std::string();
  ZEFRA_RECORD(citem_data, item_id, item_type, item_num, item_name)
};
struct cReceiveOpenDirectMessage : cOldHeader {
  Arr<citem_data> item_dta;  // the server's key, as spelt
  ZEFRA_RECORD_DERIVED(cReceiveOpenDirectMessage, cOldHeader, item_dta)
};

}  // namespace api
