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

namespace api {  // app/server: the reply records these are built from
template <class Body>
struct cNewStyleReply;
struct cRegistrationData;
struct cAuthenticationData;
struct cReceiveUserLogin;
struct cReceiveGetPresentInfo;
struct cPresentSaveData;
struct cReceiveGetNewsInfo;
struct cNewsSaveData;
struct cReceiveGetItem;
struct cReceiveGetItemRow;
using cReceiveRegistration = cNewStyleReply<cRegistrationData>;
using cReceiveAuthentication = cNewStyleReply<cAuthenticationData>;
}  // namespace api

class cUserDataInfo {
 public:
  template <class Row>
  using Rows = std::shared_ptr<const std::vector<Row>>;  // null: the reply had no rows

  class cLoginInfo {
   public:
    cLoginInfo() = default;
    explicit cLoginInfo(const api::cReceiveUserLogin& reply);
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
    explicit cPresentInfo(const std::shared_ptr<const api::cReceiveGetPresentInfo>& reply);
    explicit cPresentInfo(Rows<api::cPresentSaveData> rows);
    int Result = 0;
    int PresentDataNum = 0;
    Rows<api::cPresentSaveData> PresentData;
  };

  class cNewsInfo {
   public:
    cNewsInfo() = default;
    explicit cNewsInfo(const std::shared_ptr<const api::cReceiveGetNewsInfo>& reply);
    int Result = 0;
    int NewsDataNum = 0;
    Rows<api::cNewsSaveData> NewsData;
  };

  class cUserItem {
   public:
    using Row = api::cReceiveGetItemRow;  // cReceiveGetItem::cGetItemData
    cUserItem() = default;
    explicit cUserItem(const std::shared_ptr<const api::cReceiveGetItem>& reply);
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
  void InitUserData(const std::shared_ptr<const api::cReceiveRegistration>& reply);
  // Authentication: name, gender, age, status and contact id; the registered values stay.
  void SetUserData(const std::shared_ptr<const api::cReceiveAuthentication>& reply);
  void InitLoginData(const std::shared_ptr<const api::cReceiveUserLogin>& reply);
  void InitPresentData(const std::shared_ptr<const api::cReceiveGetPresentInfo>& reply);
  void InitPresentData(Rows<api::cPresentSaveData> rows);
  void InitNewsData(const std::shared_ptr<const api::cReceiveGetNewsInfo>& reply);
  void InitUserItem(const std::shared_ptr<const api::cReceiveGetItem>& reply);
  void InitUserItem(Rows<cUserItem::Row> rows, int count);
  // The first item row of that id; null without items or without such a row.
  const cUserItem::Row* GetUserItemInfo(int item_id) const;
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
