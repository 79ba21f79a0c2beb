#pragma once
// The texts of the error popups that the title, the home and the shared connection handling show
// alike, and the popups' default caption. Each scene lays out its own buttons around them.
#include <string>

#include "app/frame/cSystem.h"
#include "app/storage/cLocalizeManager.h"

namespace popup_text {

inline constexpr const char* kErrorCaption = "エラー";
inline constexpr const char* kQuitButton = "終了";
inline constexpr const char* kConnectionError = "サーバーに接続できませんでした。\nご利用の通信環境をご確認ください。";
inline constexpr const char* kLoginFailure =
    "ログインできませんでした。\nご利用のユーザーアカウントに問題が発\n生している可能性があります\n\n"
    "症状が改善しない場合は誠にお手数ですが\nがサポートへお問い合わせください。\n\nアプリケーションを終了します。";
inline constexpr const char* kConnectionFailure =
    "サーバーに接続できませんでした。\nご利用の通信環境をご確認ください。\n\n"
    "症状が改善しない場合は誠にお手数ですが\nサポートへお問い合わせください。\n\nアプリケーションを終了します。";
inline constexpr const char* kSystemError = "システムエラーが発生しました\n\nアプリケーションを終了します。";

// The caption of a popup that brings none of its own; empty before the localisation manager exists.
inline std::string DefaultCaption() {
  return cSystem::LocalizeMgr ? cSystem::LocalizeMgr->Localize("popup_network_new_caption") : std::string();
}

}  // namespace popup_text
