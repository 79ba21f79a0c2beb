/*
 * Declares the JSON forms of the contest and fund calls, each reply being a body inside
 * cNewStyleReply. The outline yields the contest id that the ranking and trend requests carry, and
 * those replies come in pages. Row types are nested in their body and named again in the reply
 * type. The same quantity can differ in type from one record to the next, so check widths and text
 * forms before passing a value on.
 */
#pragma once
// API records of the ranking contest and of the fund holdings (new style). Money and ratios are
// doubles exactly as the server sends them.
#include "app/server/ApiRecordsAccount.h"

namespace api {

struct cDerbyOutlineData {
  std::int64_t derbyId = 0;
  Str derbyStartDate;
  Str derbyEndDate;
  Str derbyName;
  Str derbyNotes;
  std::int32_t derbyStatus = 0;  // 1 = a contest is running
  Str responseDate;
  ZEFRA_RECORD(cDerbyOutlineData, derbyId, derbyStartDate, derbyEndDate, derbyName, derbyNotes, derbyStatus,
               responseDate)
};
using cReceiveDerbyOutline = cNewStyleReply<cDerbyOutlineData>;

struct cSendDerbyEntryHistory {
  Str uuid;
  std::int32_t userId = 0;
  Str requestDate;
  ZEFRA_RECORD(cSendDerbyEntryHistory, uuid, userId, requestDate)
};
struct cDerbyEntryHistoryData {
  // One past contest; numbers travel as strings here.
  struct cEntryHistory {
    // Text has to be converted before it is compared or sorted: as strings, "10" comes before "9".
    // The names are the JSON keys, so derbyID keeps its capital D although other records use
    // derbyId.
    Str derbyID, derbyName, rateReturn, rank, entryCount, totalAsset, startDate, endDate;
    ZEFRA_RECORD(cEntryHistory, derbyID, derbyName, rateReturn, rank, entryCount, totalAsset, startDate, endDate)
  };
  Arr<cEntryHistory> entryHistory;
  Str responseDate;
  ZEFRA_RECORD(cDerbyEntryHistoryData, entryHistory, responseDate)
};
// A derived struct rather than an alias, so that it can carry the row type's name; the record
// macro is inherited.
struct cReceiveDerbyEntryHistory : cNewStyleReply<cDerbyEntryHistoryData> {
  using cEntryHistory = cDerbyEntryHistoryData::cEntryHistory;
};

struct cSendGetRanking {
  Str uuid;
  std::int64_t derbyId = 0;
  std::optional<std::int32_t> page;  // always sent as null
  Str requestDate;
  ZEFRA_RECORD(cSendGetRanking, uuid, derbyId, page, requestDate)
};
struct cGetRankingData {
  struct cDerbyRecordList {
    std::int32_t rank = 0;
    std::int32_t rankBeforeRatio = 0;
    // 64 bits here but 32 in cSendDerbyEntryHistory: an id above 2147483647 would not survive
    // being passed on to that request.
    std::int64_t userId = 0;
    Str userName;
    double rateReturn = 0;
    double totalAsset = 0;
    ZEFRA_RECORD(cDerbyRecordList, rank, rankBeforeRatio, userId, userName, rateReturn, totalAsset)
  };
  std::int32_t derbyId = 0;  // int32 here, int64 in the request
  Arr<cDerbyRecordList> derbyRecordList;
  // 0 stands both for a 0 from the server and for a null, as nulls are read as 0.
  std::int32_t nextPage = 0;
  std::int32_t backPage = 0;
  Str responseDate;
  ZEFRA_RECORD(cGetRankingData, derbyId, derbyRecordList, nextPage, backPage, responseDate)
};
struct cReceiveGetRanking : cNewStyleReply<cGetRankingData> {
  using cDerbyRecordList = cGetRankingData::cDerbyRecordList;
};

struct cSendGetRankTrend {
  Str uuid;
  std::int64_t derbyId = 0;
  // Unlike the page of cSendGetRanking this is a plain number, so if left unset it goes out as 0,
  // not null.
  std::int32_t page = 0;
  Str requestDate;
  ZEFRA_RECORD(cSendGetRankTrend, uuid, derbyId, page, requestDate)
};
struct cGetRankTrendData {
  struct cRankTrendList {
    Str day;
    // Text here, while cDerbyRecordList::rank is an int32; an absent rank stays distinct from 0.
    Str rank;
    double rateReturn = 0, totalAsset = 0, previousDayRatio = 0;
    ZEFRA_RECORD(cRankTrendList, day, rank, rateReturn, totalAsset, previousDayRatio)
  };
  Arr<cRankTrendList> rankTrendList;
  std::int32_t nextPage = 0;
  std::int32_t backPage = 0;
  Str responseDate;
  ZEFRA_RECORD(cGetRankTrendData, rankTrendList, nextPage, backPage, responseDate)
};
struct cReceiveGetRankTrend : cNewStyleReply<cGetRankTrendData> {
  using cRankTrendList = cGetRankTrendData::cRankTrendList;
};

struct cGetHoldFundData {
  struct cFundsList {
    std::int64_t fundId = 0;
    std::int32_t fundSeries = 0;
    // Each name is the JSON key, so evalutionPrice must keep this spelling here and in the macro.
    // A null amount reads as 0.
    double evalutionPrice = 0, holdingRatio = 0, unrealizedProfitLoss = 0;
    ZEFRA_RECORD(cFundsList, fundId, fundSeries, evalutionPrice, holdingRatio, unrealizedProfitLoss)
  };
  Arr<cFundsList> fundList;
  double totalAssets = 0, previousDayRatio = 0, totalProfitLoss = 0, rateReturn = 0, derbyTotalProfitLoss = 0, cash = 0,
         cashRatio = 0;
  Str basePriceDate;
  Str responseDate;
  ZEFRA_RECORD(cGetHoldFundData, fundList, totalAssets, previousDayRatio, totalProfitLoss, rateReturn,
               derbyTotalProfitLoss, cash, cashRatio, basePriceDate, responseDate)
};
struct cReceiveGetHoldFund : cNewStyleReply<cGetHoldFundData> {
  using cFundsList = cGetHoldFundData::cFundsList;
};

struct cGetFundInfoListData {
  struct cFundInfoList {
    // 32 bits here, 64 in cFundsList: widen this one when matching a holding to its fund.
    std::int32_t fundId = 0;
    Str fundName, fundCode, fundShortName;
    std::int32_t fundSeries = 0, fundAsset = 0, fundArea = 0;
    Str pdfLink, fundInfo;
    double basePrice = 0, previousDayRatio = 0, rateOfDecline = 0;
    ZEFRA_RECORD(cFundInfoList, fundId, fundName, fundCode, fundShortName, fundSeries, fundAsset, fundArea, pdfLink,
                 fundInfo, basePrice, previousDayRatio, rateOfDecline)
  };
  Arr<cFundInfoList> fundInfoList;
  Str responseDate;
  ZEFRA_RECORD(cGetFundInfoListData, fundInfoList, responseDate)
};
struct cReceiveGetFundInfoList : cNewStyleReply<cGetFundInfoListData> {
  using cFundInfoList = cGetFundInfoListData::cFundInfoList;
};

}  // namespace api
