/*
 * Declares the records for listing news, reading one entry and marking entries as read. New-style
 * replies wrap a data struct in cNewStyleReply, while old-style ones extend cOldHeader. The list
 * rows carry no body text: a row's newsId goes into cSendGetNewsDetail, and the detail reply
 * brings the text.
 */
#pragma once
// API records of the news, in both styles.
#include "app/server/ApiRecordsAccount.h"

namespace api {

struct cGetNewsData {
  struct cNewsList {
    std::int32_t newsId = 0;
    Str title, category, startDate, presentFlag, readStatus;
    ZEFRA_RECORD(cNewsList, newsId, title, category, startDate, presentFlag, readStatus)
  };
  Arr<cNewsList> newsList;
  Str responseDate;
  ZEFRA_RECORD(cGetNewsData, newsList, responseDate)
};
// A derived struct rather than an alias, so that the row type can also be named through the reply.
struct cReceiveGetNews : cNewStyleReply<cGetNewsData> {
  using cNewsList = cGetNewsData::cNewsList;
};

struct cSendGetNewsDetail {
  Str uuid;
  std::int32_t newsId = 0;
  Str requestDate;
  ZEFRA_RECORD(cSendGetNewsDetail, uuid, newsId, requestDate)
};
struct cGetNewsDetailData {
  // No newsId comes back, so the caller has to remember which entry it asked for.
  Str title, category, detail, startDate, responseDate;
  ZEFRA_RECORD(cGetNewsDetailData, title, category, detail, startDate, responseDate)
};
using cReceiveGetNewsDetail = cNewStyleReply<cGetNewsDetailData>;

struct cPutReadNewsUpdateData : cResponseDateData {};
using cReceivePutReadNewsUpdate = cNewStyleReply<cPutReadNewsUpdateData>;

struct cNewsSaveData {
  std::int32_t news_id = 0;
  std::int32_t news_category = 0;
  Str news_text;
  Str news_start_date;
  Str news_url;
  Str param;  // "1" = show as text, else open news_url
  std::int32_t read_flag = 0;
  ZEFRA_RECORD(cNewsSaveData, news_id, news_category, news_text, news_start_date, news_url, param, read_flag)
};
struct cReceiveGetNewsInfo : cOldHeader {
  std::int32_t news_num = 0;
  Arr<cNewsSaveData> news_data;
  ZEFRA_RECORD_DERIVED(cReceiveGetNewsInfo, cOldHeader, news_num, news_data)
};

struct cSendSaveNewsInfo {
  std::int32_t user_id = 0;
  std::int32_t news_num = 0;
  // Filling this does not touch news_num; whoever builds the request sets both.
  Arr<std::int32_t> news_ids;
  ZEFRA_RECORD(cSendSaveNewsInfo, user_id, news_num, news_ids)
};
struct cReceiveSaveNewsInfo : cOldHeader {};

struct cNewsData {
  std::int32_t id = 0, category = 0, view_type = 0;
  Str information_title, information_url, start_at, param, created_at, updated_at;
  ZEFRA_RECORD(cNewsData, id, category, view_type, information_title, information_url, start_at, param, created_at,
               updated_at)
};

}  // namespace api
