#pragma once
// What the app knows about the logged-in user during one run: copies of reply values. Never saved;
// rebuilt from the replies after each start; records are replaced, never merged. Row arrays taken
// from replies are shared with the reply records (they keep the reply alive), not copied. Every
// operation ignores a null reply, and a new-style reply without its result body. Main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/server/ApiRecordsAccount.h"
#include "app/server/ApiRecordsNews.h"
#include "app/server/ApiRecordsUser.h"

class cUserDataInfo {
 public:
  template <class Row>
  using Rows = std::shared_ptr<const std::vector<Row>>;  // null: the reply had no rows

  class cLoginInfo {
   public:
    cLoginInfo() = default;
    explicit cLoginInfo(const api::cReceiveUserLogin& reply)
        : Result(reply.result), UserId(reply.user_id), UserState(reply.user_state), ReadFlag(reply.read_flag),
          ProgressNum(reply.progress_num), MessageIdx(reply.notice_id), Message(reply.notice) {}
    int Result = 0;
    int UserId = 0;
    int UserState = 0;
    int ReadFlag = 0;
    int ProgressNum = 0;
    int MessageIdx = 0;
    std::optional<std::string> Message;
  };

  class cUserInfo {
   public:
    std::optional<std::string> UserId;  // decimal text of the registered user id
    std::optional<std::string> UUID;
    int UserStatus = 0;
    std::optional<std::string> UserName;
    int Gender = 0;
    int Age = 0;
    std::optional<std::string> ContactID;
    std::optional<std::string> InheritanceCode;
    int termsOfService = 0;
    int TotalLogin = 0;
    int ZefraPoint = 0;
    std::string Name = "NO NAME";
    int Rank = 1;
    int Stamina = 0;
    int StaminaMax = 0;
    std::optional<std::string> StaminaEndTime;
    int Coin = 0;
    int RoutFlag = 0;
    std::optional<std::string> TermId;
    int OsType = 0;
    std::optional<std::string> TakeoverCode;
    int AgreementFlag = 0;
    int FriendPoint = 0;
    int ResourceForceRepair = 0;
    int rank_type = 6;
  };

  class cPresentInfo {
   public:
    cPresentInfo() = default;
    explicit cPresentInfo(const std::shared_ptr<const api::cReceiveGetPresentInfo>& reply)
        : Result(reply->result), PresentDataNum(reply->present_num), PresentData(Share(reply, reply->present_data)) {}
    explicit cPresentInfo(Rows<api::cPresentSaveData> rows)
        : PresentDataNum(rows ? static_cast<int>(rows->size()) : 0), PresentData(std::move(rows)) {}
    int Result = 0;
    int PresentDataNum = 0;
    Rows<api::cPresentSaveData> PresentData;
  };

  class cNewsInfo {
   public:
    cNewsInfo() = default;
    explicit cNewsInfo(const std::shared_ptr<const api::cReceiveGetNewsInfo>& reply)
        : Result(reply->result), NewsDataNum(reply->news_num), NewsData(Share(reply, reply->news_data)) {}
    int Result = 0;
    int NewsDataNum = 0;
    Rows<api::cNewsSaveData> NewsData;
  };

  class cUserItem {
   public:
    using Row = api::cReceiveGetItem::cGetItemData;
    cUserItem() = default;
    explicit cUserItem(const std::shared_ptr<const api::cReceiveGetItem>& reply)
        : Result(reply->result), Num(reply->item_num), Data(Share(reply, reply->item_data)) {}
    cUserItem(Rows<Row> rows, int count) : Num(count), Data(std::move(rows)) {}
    int Result = 0;
    int Num = 0;
    Rows<Row> Data;
  };

  std::shared_ptr<cLoginInfo> Login;
  std::shared_ptr<cUserInfo> Basic = std::make_shared<cUserInfo>();
  std::shared_ptr<cPresentInfo> Present;
  std::shared_ptr<cNewsInfo> News;
  std::shared_ptr<cUserItem> UserItem;
  int GameResultRanking = 0;

  // Registration: the user id (as decimal text), UUID and status.
  void InitUserData(const std::shared_ptr<const api::cReceiveRegistration>& reply) {
    if (!reply || !reply->resultData) return;
    if (!Basic) Basic = std::make_shared<cUserInfo>();
    Basic->UserId = std::to_string(reply->resultData->userId);
    Basic->UUID = reply->resultData->uuid;
    Basic->UserStatus = reply->resultData->userStatus;
  }
  // Authentication: name, gender, age, status and contact id; the registered values stay.
  void SetUserData(const std::shared_ptr<const api::cReceiveAuthentication>& reply) {
    if (!reply || !reply->resultData) return;
    if (!Basic) Basic = std::make_shared<cUserInfo>();
    const auto& body = *reply->resultData;
    Basic->UserName = body.userName;
    Basic->Gender = body.gender;
    Basic->Age = body.age;
    Basic->UserStatus = body.userStatus;
    Basic->ContactID = body.contactId;
  }
  void InitLoginData(const std::shared_ptr<const api::cReceiveUserLogin>& reply) {
    if (reply) Login = std::make_shared<cLoginInfo>(*reply);
  }
  void InitPresentData(const std::shared_ptr<const api::cReceiveGetPresentInfo>& reply) {
    if (reply) Present = std::make_shared<cPresentInfo>(reply);
  }
  void InitPresentData(Rows<api::cPresentSaveData> rows) {
    if (rows) Present = std::make_shared<cPresentInfo>(std::move(rows));
  }
  void InitNewsData(const std::shared_ptr<const api::cReceiveGetNewsInfo>& reply) {
    if (reply) News = std::make_shared<cNewsInfo>(reply);
  }
  void InitUserItem(const std::shared_ptr<const api::cReceiveGetItem>& reply) {
    if (reply) UserItem = std::make_shared<cUserItem>(reply);
  }
  void InitUserItem(Rows<cUserItem::Row> rows, int count) {
    if (rows) UserItem = std::make_shared<cUserItem>(std::move(rows), count);
  }
  // The first item row of that id; null without items or without such a row.
  const cUserItem::Row* GetUserItemInfo(int item_id) const {
    if (!UserItem || !UserItem->Data) return nullptr;
    for (const auto& row : *UserItem->Data)
      if (row.item_id == item_id) return &row;
    return nullptr;
  }

 private:
  // The reply's row array, kept alive by the reply itself; null when the reply has none.
  template <class Reply, class Row>
  static Rows<Row> Share(const std::shared_ptr<const Reply>& reply, const std::optional<std::vector<Row>>& rows) {
    return rows ? Rows<Row>(reply, &*rows) : nullptr;
  }
};

// A game-data record that nothing reads or writes; kept for the shape of the manager.
class cGameDataInfo {
 public:
  struct cPlayerInfo {
    int Status = 0;
    int Pos = 0;
    int now_view = 0;
    int SyncParam = 0;
  };
  struct cStatusInfo {
    std::optional<std::string> Name;
    int user_id = 0;
    int origin_user_id = 0;
    int Rank = 0;
    int Point = 0;
  };
  cPlayerInfo Player;
  cStatusInfo Status;
};
