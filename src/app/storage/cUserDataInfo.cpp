/*
 * Turns server replies into the user records held for this run. The calls for login, presents,
 * news and items build a new record and swap it in, so a holder of the old pointer keeps the old
 * values. The registration and authentication calls instead write their fields into the existing
 * Basic record, which others holding that pointer see at once.
 */
#include "app/storage/cUserDataInfo.h"

// The reply records: a source file may look ahead to the API client's folder.
#include "app/server/ApiRecordsAccount.h"
#include "app/server/ApiRecordsNews.h"
#include "app/server/ApiRecordsUser.h"

namespace {
// The reply's row array, kept alive by the reply itself; null when the reply has none.
template <class Reply, class Row>
cUserDataInfo::Rows<Row> Share(const std::shared_ptr<const Reply>& reply, const std::optional<std::vector<Row>>& rows) {
  // The aliasing constructor counts references on the reply while pointing at the vector inside
  // it, so `rows` must be a member of that same reply. Holding the result alone keeps the whole
  // reply in memory.
  return rows ? cUserDataInfo::Rows<Row>(reply, &*rows) : nullptr;
}
}  // namespace

cUserDataInfo::cLoginInfo::cLoginInfo(const api::cReceiveUserLogin& reply)
    : Result(reply.result),
      UserId(reply.user_id),
      UserState(reply.user_state),
      ReadFlag(reply.read_flag),
      ProgressNum(reply.progress_num),
      MessageIdx(reply.notice_id),
      Message(reply.notice) {}

cUserDataInfo::cPresentInfo::cPresentInfo(const std::shared_ptr<const api::cReceiveGetPresentInfo>& reply)
    : Result(reply->result), PresentDataNum(reply->present_num), PresentData(Share(reply, reply->present_data)) {}

// The size is read before `rows` is moved from only because PresentDataNum is declared before
// PresentData; swapping the two fields would make the count 0.
cUserDataInfo::cPresentInfo::cPresentInfo(Rows<api::cPresentSaveData> rows)
    : PresentDataNum(rows ? static_cast<int>(rows->size()) : 0), PresentData(std::move(rows)) {}

cUserDataInfo::cNewsInfo::cNewsInfo(const std::shared_ptr<const api::cReceiveGetNewsInfo>& reply)
    : Result(reply->result), NewsDataNum(reply->news_num), NewsData(Share(reply, reply->news_data)) {}

cUserDataInfo::cUserItem::cUserItem(const std::shared_ptr<const api::cReceiveGetItem>& reply)
    : Result(reply->result), Num(reply->item_num), Data(Share(reply, reply->item_data)) {}

void cUserDataInfo::InitUserData(const std::shared_ptr<const api::cReceiveRegistration>& reply) {
  if (!reply || !reply->resultData) return;
  if (!Basic) Basic = std::make_shared<cUserInfo>();
  Basic->UserId = std::to_string(reply->resultData->userId);
  Basic->UUID = reply->resultData->uuid;
  Basic->UserStatus = reply->resultData->userStatus;
}

void cUserDataInfo::SetUserData(const std::shared_ptr<const api::cReceiveAuthentication>& reply) {
  if (!reply || !reply->resultData) return;
  if (!Basic) Basic = std::make_shared<cUserInfo>();
  const auto& body = *reply->resultData;
  Basic->UserName = body.userName;
  Basic->Gender = body.gender;
  Basic->Age = body.age;
  Basic->UserStatus = body.userStatus;
  Basic->ContactID = body.contactId;
}

void cUserDataInfo::InitLoginData(const std::shared_ptr<const api::cReceiveUserLogin>& reply) {
  if (reply) Login = std::make_shared<cLoginInfo>(*reply);
}

void cUserDataInfo::InitPresentData(const std::shared_ptr<const api::cReceiveGetPresentInfo>& reply) {
  if (reply) Present = std::make_shared<cPresentInfo>(reply);
}

void cUserDataInfo::InitPresentData(Rows<api::cPresentSaveData> rows) {
  // Null rows leave the former record in place, whereas a reply without rows replaces it with one
  // whose PresentData is null.
  if (rows) Present = std::make_shared<cPresentInfo>(std::move(rows));
}

void cUserDataInfo::InitNewsData(const std::shared_ptr<const api::cReceiveGetNewsInfo>& reply) {
  if (reply) News = std::make_shared<cNewsInfo>(reply);
}

void cUserDataInfo::InitUserItem(const std::shared_ptr<const api::cReceiveGetItem>& reply) {
  if (reply) UserItem = std::make_shared<cUserItem>(reply);
}

void cUserDataInfo::InitUserItem(Rows<cUserItem::Row> rows, int count) {
  if (rows) UserItem = std::make_shared<cUserItem>(std::move(rows), count);
}

const cUserDataInfo::cUserItem::Row* cUserDataInfo::GetUserItemInfo(int item_id) const {
  if (!UserItem || !UserItem->Data) return nullptr;
  // The returned pointer leads into the shared row array, so it is good only while something still
  // holds that array; a later InitUserItem may let it go.
  for (const auto& row : *UserItem->Data)
    if (row.item_id == item_id) return &row;
  return nullptr;
}
