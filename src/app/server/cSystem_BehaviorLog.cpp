// The root object's behaviour log, here because its record is one of the API client's.
#include "app/frame/cSystem.h"
#include "app/server/ApiRecordsUser.h"
#include "app/storage/cPreferenceManager.h"

void cSystem::SetBehaviorLog(int action_id, const std::string& options, bool LogFlag) {
  api::cSendGetBehaviorLog record;
  record.action_id = action_id;
  if (PrefMgr && PrefMgr->UserData && PrefMgr->UserData->Basic) {
    record.rank = PrefMgr->UserData->Basic->Rank;
    record.stamina_value = PrefMgr->UserData->Basic->Stamina;
  }
  record.options = options;
  // The record goes nowhere: nothing is stored or sent.
  if (m_logList.size() >= 10 || LogFlag) m_logList.clear();
}
