// The root object's start-up: every manager through its singleton accessor, in the fixed order of
// cSystem.h. It lives in the last app folder because it names the managers of every folder.
#include "app/debug/cDebugManager.h"
#include "app/frame/CVal.h"
#include "app/frame/Debug.h"
#include "app/frame/cSystem.h"
#include "app/scenes/cSceneController.h"
#include "app/server/cConnectionManager.h"
#include "app/server/cServerConnectManager.h"
#include "app/storage/cContentCatalogue.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cDatabaseManager.h"
#include "app/storage/cLocalizeManager.h"
#include "app/storage/cObjectPoolManager.h"
#include "app/storage/cPreferenceManager.h"
#include "app/storage/cStringSetting.h"
#include "app/storage/cTemplateFactory.h"
#include "app/story/cAudioManager.h"
#include "app/story/cCameraManager.h"
#include "base/DateTime.h"
#include "engine/core/SceneObject.h"

void cSystem::OnCreate() {
  // 1., 2.
  sceneObject().KeepAcrossScenes();
  m_eScreenSizeType = eScreenSizeType::Type1080x1920;
  // 3.
  TemplateFty = std::make_shared<cTemplateFactory>();
  // 4.
  if (CheckAndCreateRandomPtr())
    m_pRandMT->SetSeed(static_cast<std::uint64_t>(static_cast<std::int64_t>(base::TickCount())));
  // 5., 6. (GlobalDefine; every value is read through it by GlobalValue.)
  LoadGlobalSetting();
  m_GabageCollectionInterval = GlobalInt("GABAGE_COLLECTION_INTERVAL").value_or(0);
  // 7.
  if (auto path = GlobalValue("TRANSPARENT_TEXTURE_PATH"))
    TransparencyImage = cTextureInfo(*path);
  else
    TransparencyImage = cTextureInfo();

  // 8. The managers, in their fixed order.
  ThreadMgr = AttachManager(cThreadManager::Instance());
  RealTime = AttachManager(cRealTime::Instance());
  PrefMgr = AttachManager(cPreferenceManager::Instance());
  ConnectMgr = AttachManager(cConnectionManager::Instance());
  ServerMgr = AttachManager(cServerConnectManager::Instance());
  AudioMgr = AttachManager(cAudioManager::Instance());
  SceneCtrl = AttachManager(cSceneController::Instance());
  CameraMgr = AttachManager(cCameraManager::Instance());
  ContentPackageMgr = AttachManager(cContentPackageManager::Instance());
  DatabaseMgr = AttachManager(cDatabaseManager::Instance());
  LocalizeMgr = AttachManager(cLocalizeManager::Instance());
  ObjPoolMgr = AttachManager(cObjectPoolManager::Instance());
  DebugMgr = AttachManager(cDebugManager::Instance());

  // 9. Its start-up and frames wait until the debug screen is opened.
  if (DebugMgr) DebugMgr->sceneObject().SetActive(false);
  // 10.
  if (auto count = GlobalInt("NETWORK_HIDE_RETRY_COUNT")) ConnectMgr->AutoRetryCount = *count;
  if (auto interval = GlobalNumber("NETWORK_HIDE_RETRY_INTERVAL"))
    ConnectMgr->AutoRetryInterval = static_cast<float>(*interval);
  // 11.
  if (auto table = cExcelData_Localize::Load("Settings/Localize"))
    LocalizeMgr->InitDefineData(table);
  else
    Debug::LogError(
        "[ERROR] System => "
        "Localizeの設定データがありません。以下のフォルダにDataAssetを設置してください(Resource/Settings/)");

  // 12. - 14.
  m_NotifiTime = 0;
  for (int i = 0; i < 6; ++i) Debug::LogWarning("----***********------");
  m_LvUpPoint.assign({1000, 1000, 2000, 3000, 4000, 5000, 6000, 7000});
}
