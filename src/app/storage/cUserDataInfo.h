#pragma once
// What the app knows about the logged-in user during one run: copies of reply values. Never saved;
// rebuilt from the replies after each start. Arrays taken from replies are shared with them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class cUserDataInfo {
 public:
  class cLoginInfo {
   public:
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

  std::shared_ptr<cLoginInfo> Login;
  std::shared_ptr<cUserInfo> Basic = std::make_shared<cUserInfo>();
  int GameResultRanking = 0;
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
