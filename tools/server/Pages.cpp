/*
 * Returns a self-contained HTML document whose style, sample views and script are all in one
 * string. In the browser the load event sends "initialized" over the bridge; openView then picks
 * an entry of the views table by viewName, fills the title and body, and for news and points
 * fetches live data with the uuid it was given. The close button sends "close", and closeView
 * answers "acceptClose". The C++ side changes one thing, the mark that keeps the page from
 * reporting itself ready.
 */
#include "Pages.h"

// Every fund and figure on these pages is made up, and the pages say so at the top; only the news
// and the point balance are the user's own, asked of the server as a real back end keeps them.
std::string WebViewPage(bool ready) {
  // In the script, openView must set the view's markup before it calls showNews or showPoints,
  // because those look up the "news" and "points" elements that the markup creates. Server text
  // passes through text(), which escapes it before it reaches innerHTML. The catch in showNews
  // covers both requests, so a failed read mark also replaces the list with the error message. An
  // unknown viewName gets the fallback view, and send does nothing without the bridge, so the page
  // also opens in a plain browser.
  std::string page = R"HTML(<!doctype html>
<html lang="ja"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1">
<title>Zefra</title>
<style>
 body{margin:0;background:#FFF8EE;color:#22335A;font-family:"BIZ UDPGothic",sans-serif;font-size:19px}
 .sample{background:#FF7A8A;color:#22335A;font-weight:bold;text-align:center;padding:8px}
 header{background:#1FA6A0;color:#fff;padding:14px 16px;font-size:22px;font-weight:bold}
 main{padding:16px} .card{background:#fff;border-radius:14px;padding:14px;margin:0 0 14px;box-shadow:0 2px 6px #22335A22}
 .num{font-size:28px;font-weight:bold} .gold{color:#8A5A00} table{width:100%;border-collapse:collapse}
 td{padding:6px 4px;border-bottom:1px solid #eee} button{background:#1FA6A0;color:#fff;border:0;border-radius:12px;
 font-size:20px;min-height:60px;width:100%;margin-top:8px}
</style></head><body>
<div class="sample">これは見本の画面です。ファンドや数値はすべて架空のものです。</div>
<header id="title">Zefra</header><main id="view"><p>読み込み中…</p></main>
<script>
const options = new URLSearchParams(location.search);
function send(m){ if (window.AppBridge && AppBridge.call) AppBridge.call(m); }
const views = {
 simulator:["シミュレーション",`<div class="card">毎月 10,000 円を 10 年間つみたてた場合（年率 3% と仮定）<div class="num">約 1,397,000 円</div></div><div class="card">元本 1,200,000 円／運用益 約 197,000 円</div>`],
 derby:["ランキングコンテスト",`<div class="card">見本コンテスト 第1回（架空）<br>期間 1月1日〜3月31日</div><table><tr><td>1位</td><td>みどり</td><td>+8.2%</td></tr><tr><td>2位</td><td>そら</td><td>+6.5%</td></tr><tr><td>3位</td><td>あなた</td><td>+4.1%</td></tr></table>`],
 fundinfo:["ファンド情報",`<div class="card">ゼフラ見本バランスファンド（架空）<div class="num">基準価額 10,234 円</div>前日比 +12 円</div><div class="card">ゼフラ見本インデックス（架空）<div class="num">基準価額 9,876 円</div>前日比 −8 円</div>`],
 news:["お知らせ",`<div id="news"><div class="card">読み込み中…</div></div>`],
 point:["ポイント",`<div class="card">保有ポイント<div class="num gold" id="points">… pt</div></div><div class="card">ログインボーナスでポイントがたまります。</div>`],
 question:["お問い合わせ",`<div class="card">ご質問はこちらからお送りください（見本のため送信されません）。</div>`],
 contract:["利用規約・プライバシーポリシー",`<div class="card"><b>第1条（このアプリ）</b><br>ファンドについて学ぶための見本のアプリです。表示される数値はすべて架空で、将来の成績を約束するものではありません。</div><div class="card"><b>第2条（お客さまの情報）</b><br>お名前とご利用の記録は、サービスの提供のためにのみ使います。</div><div class="card">下の「同意する」で、ご利用を始められます。</div>`],
 faq:["よくあるご質問",`<div class="card"><b>Q.</b> ポイントはいつ付きますか？<br><b>A.</b> ログインした日に付与されます。</div>`],
 help:["ヘルプ",`<div class="card">ホーム画面のキャラクターをタップすると、おしゃべりできます。</div>`],
 credit:["クレジット",`<div class="card">Zefra 開発チーム</div>`],
 purchase:["購入手続き",`<div class="card">見本のため、実際の購入はできません。</div>`],
 policy:["プライバシーポリシー",`<div class="card">お客さまの情報は、サービスの提供のためにのみ使います。</div>`],
};
// The server's own calls, beside this page under the same base address.
function api(path, body){
  const url = new URL("../api/" + path, location.href);
  const request = body === undefined ? {} : {method:"POST", headers:{"Content-Type":"application/json"}, body:JSON.stringify(body)};
  return fetch(url, request).then(function(r){ if (!r.ok) throw new Error(r.status); return r.json(); });
}
function text(t){ const d = document.createElement("div"); d.textContent = t; return d.innerHTML; }
// The news as the server lists them; once shown they count as read, so the home's badge clears.
function showNews(o){
  api("GetNewsInfo/0").then(function(list){
    const rows = (list && list.news_data) || [];
    document.getElementById("news").innerHTML = rows.length
      ? rows.map(function(n){ return `<div class="card">${text(n.news_start_date || "")}　${text(n.news_text || "")}</div>`; }).join("")
      : `<div class="card">お知らせはありません。</div>`;
    return api("putReadNewsUpdate", {uuid: o.uuid, requestDate: o.requestDate});
  }).catch(function(){ document.getElementById("news").innerHTML = `<div class="card">お知らせを読み込めませんでした。</div>`; });
}
// The user's own balance, as the server keeps it.
function showPoints(o){
  api("getInfo", {uuid: o.uuid}).then(function(info){
    const points = info && info.resultData ? info.resultData.zefraPoint : undefined;
    if (typeof points !== "number") throw new Error("no points");
    document.getElementById("points").textContent = points.toLocaleString("ja-JP") + " pt";
  }).catch(function(){ document.getElementById("points").textContent = "読み込めませんでした"; });
}
window.openView = function(o){
  const name = o && o.viewName;
  const v = views[name] || ["Zefra","<div class='card'>表示できる画面がありません。</div>"];
  document.getElementById("title").textContent = v[0];
  document.getElementById("view").innerHTML = v[1] + `<button onclick="send('close')">閉じる</button>`;
  if (name === "news") showNews(o);
  if (name === "point") showPoints(o);
  // For trying the app's page handling: "?then=onChangeDate" or "?then=close" answers the opened view so.
  const then = options.get("then");
  if (then === "onChangeDate" || then === "close") setTimeout(function(){ send(then); }, 0);
};
window.closeView = function(){ send("acceptClose"); };
// "?ready=never" (or the server's setting, marked on the root element) stands for a page that never
// gets ready, which the app gives up on after 5 s.
const neverReady = options.get("ready") === "never" || document.documentElement.dataset.ready === "never";
window.addEventListener("load", function(){ if (!neverReady) send("initialized"); });
</script></body></html>
)HTML";
  // The script compares dataset.ready on the root element with "never", and that is the data-ready
  // attribute added here. It has the same effect as "?ready=never" in the address, but needs no
  // change to the address the app opens.
  if (!ready) {
    // Left without its closing bracket so that the insertion lands inside the tag: the result is
    // <html lang="ja" data-ready="never">. This text must match the tag in the page above letter
    // for letter; if they differ, find fails and the page goes out unmarked, reporting itself
    // ready as usual.
    const std::string root = "<html lang=\"ja\"";
    if (const auto at = page.find(root); at != std::string::npos)
      page.insert(at + root.size(), " data-ready=\"never\"");
  }
  return page;
}
