#pragma once
// The table of call kinds: each kind's name, the record its reply is read into (with or without the
// common header) and its transfer options. One row per kind, 63 rows.
#include <string>

#include "app/server/cServerConnectManager.h"

struct ApiKind {
  using Reader = cServerConnectManager::cConverted (*)(const std::string& text, std::string& error);
  const char* name = "";
  Reader read = nullptr;  // null: no reply record (the call ends as "serror_99")
  bool header = true;     // the common header is built from the record
  bool interrupt = true;
  bool noTimeout = false;
  float timeout = -1;  // -1: the client's default
};

const ApiKind& ApiKindOf(cServerConnectManager::eConnectType kind);

// Reads the reply text into T the server's way (JSON nulls read as 0) and builds the common header
// from the members the record has, by name.
template <class T>
cServerConnectManager::cConverted ReadReply(const std::string& text, std::string& error);
