// The browser build in a real headless Chromium (Debian's, through puppeteer-core): a
// qor-server on a free loopback port serving the build under /play/ with a small crowd,
// and in each language the page's start, a practice game and an online game played with
// the mouse to their results, the stored player kept across a reload; then a phone (touch,
// orientation, back gesture, offline start); screenshots of each with --shots.
//
//   node web/tests/browser_test.mjs --build BUILD_DIR --web WEB_PLAY_DIR [--shots DIR] [--only kat|games|phone]
//
// Prints "N passed, N failed" and exits non-zero on a failure.
import { spawn } from 'node:child_process';
import http from 'node:http';
import { mkdtempSync, readFileSync, rmSync, existsSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const arg = (name, def) => {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : def;
};
const buildDir = path.resolve(arg('--build', 'build'));
const webDir = path.resolve(arg('--web', 'build-web/play'));
const shots = arg('--shots', '');
const katDir = path.resolve(arg('--kat', path.join(path.dirname(webDir), 'kat')));
const chromium = process.env.QOR_CHROMIUM || '/usr/bin/chromium';
const rate = 10;  // server, crowd and page run their clocks this much faster
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const results = [];
function check(name, ok, detail = '') {
  results.push({ name, ok });
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
}

const tmp = mkdtempSync(path.join(tmpdir(), 'qor-browser-'));
const children = [];
function start(cmd, args, logName) {
  const p = spawn(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  p.stdout.on('data', (d) => { out += d; });
  p.stderr.on('data', (d) => { out += d; });
  const child = { p, output: () => out, logName };
  children.push(child);
  return child;
}

async function main() {
  const server = start(path.join(buildDir, 'backend/qor-server'),
    ['--port', '0', '--db', path.join(tmp, 'qor-server.sqlite'), '--clock-rate', String(rate), '--web-dir', webDir], 'server');
  let port = 0;
  for (let i = 0; i < 200 && !port; i++) {
    const m = /listening on 127\.0\.0\.1:(\d+)/.exec(server.output());
    if (m) port = +m[1];
    else await sleep(50);
  }
  if (!port) throw new Error('qor-server did not start:\n' + server.output());
  start(path.join(buildDir, 'tools/crowd/qor-crowd'),
    ['--port', String(port), '--players', '3', '--clock-rate', String(rate), '--state', path.join(tmp, 'crowd.json')], 'crowd');

  const args = ['--disable-gpu', `--user-data-dir=${path.join(tmp, 'profile')}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
  try {
    const only = arg('--only', '');
    if (!only || only === 'kat') await knownAnswers(browser);
    if (!only || only === 'games') for (const lang of ['en', 'tr']) await playLanguage(await browser.createBrowserContext(), port, lang);
    if (!only || only === 'phone') await phone(await browser.createBrowserContext(), port, 'tr');
  } finally {
    await browser.close();
  }
}

// The cipher's and the digests' known-answer tests, the desktop's own test sources built
// for the browser, run in the page on its primitives.
async function knownAnswers(browser) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const files = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(katDir, name);
    if (!file.startsWith(katDir + path.sep) || !existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  await new Promise((r) => files.listen(0, '127.0.0.1', r));
  const page = await browser.newPage();
  try {
    await page.goto(`http://127.0.0.1:${files.address().port}/`, { waitUntil: 'load' });
    await page.waitForFunction(() => window.katExit !== undefined, { timeout: 120000 });
    const lines = await page.evaluate(() => window.katLines);
    const code = await page.evaluate(() => window.katExit);
    const passed = lines.find((l) => l.startsWith('[  PASSED  ]')) || '';
    const failedLines = lines.filter((l) => l.startsWith('[  FAILED  ]'));
    check('the known-answer tests pass in the browser', code === 0 && passed !== '' && failedLines.length === 0,
      passed || failedLines.join('; '));
  } finally {
    await page.close();
    files.close();
  }
}

async function openPage(browser, port, lang) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  page.on('pageerror', (e) => console.log('page error:', e.message));
  await page.goto(`http://127.0.0.1:${port}/play/?lang=${lang}&clock-rate=${rate}`, { waitUntil: 'load' });
  const cmd = async (o) => JSON.parse(await page.evaluate((l) => window.qor.command(l), JSON.stringify(o)));
  await page.waitForFunction(() => window.qor && window.qor.command('{"cmd":"get","name":"GameManager.gameState"}').includes('"ok":true'),
    { timeout: 60000 });
  return { page, cmd };
}

// Polls until pred(answer of get name) holds; generous bounds, which only a fault exceeds.
async function waitGet(cmd, name, pred, seconds) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    const a = await cmd({ cmd: 'get', name });
    if (a.ok && pred(a.value)) return true;
    if (Date.now() > until) return false;
    await sleep(100);
  }
}

async function centreOf(cmd, p) {
  const a = await cmd({ cmd: 'find', path: p });
  if (!a.ok) return null;
  const r = a.object.rect;
  return [r[0] + r[2] / 2, r[1] + r[3] / 2];
}

async function click(page, cmd, p) {
  const c = await centreOf(cmd, p);
  if (!c) return false;
  await page.mouse.click(c[0], c[1]);
  return true;
}

// The main menu signed in and at rest (its slide in over: the control stays where it is).
async function menuReady(cmd) {
  const until = Date.now() + 60000;
  let last = null, still = 0;
  while (Date.now() < until) {
    const online = await cmd({ cmd: 'find', path: 'Canvas/Menu/OnlineGame' });
    const state = await cmd({ cmd: 'get', name: 'GameManager.gameState' });
    const x = online.ok && online.object.active ? online.object.rect[0] : null;
    still = x !== null && x === last ? still + 1 : 0;
    if (online.ok && online.object.interactable && state.value === 0 && still >= 3) return true;
    last = x;
    await sleep(250);
  }
  return false;
}

const words = {};
function wordList(lang) {
  if (!words[lang]) words[lang] = readFileSync(path.join(buildDir, 'wordlists', `words_${lang}.txt`), 'utf8').split('\n').filter(Boolean);
  return words[lang];
}

// The longest word (at most 6 letters, so it is quick to lay) that the tiles on view spell.
function bestWord(lang, letters) {
  const have = {};
  for (const l of letters) have[l] = (have[l] || 0) + 1;
  let best = null;
  for (const w of wordList(lang)) {
    const ls = [...w];
    if (ls.length < 3 || ls.length > 6 || (best && ls.length <= best.length)) continue;
    const need = {};
    let ok = true;
    for (const l of ls) { need[l] = (need[l] || 0) + 1; if (need[l] > (have[l] || 0)) { ok = false; break; } }
    if (ok) best = ls;
  }
  return best;
}

async function tiles(cmd, width = 1280) {
  const all = (await cmd({ cmd: 'objects' })).objects;
  const out = [];
  for (const o of all) {
    if (o.path !== 'Canvas/Game2/World/Queue/letterTile/letter' || !o.text) continue;
    const [x, y, w, h] = o.rect;
    if (x < 0 || x + w > width) continue;
    out.push({ letter: o.text, x: x + w / 2, y: y + h / 2 });
  }
  return out;
}

// Lays words with the mouse until the game leaves the state; returns how many were sent.
async function playWords(page, cmd, lang, state) {
  const zone = (await cmd({ cmd: 'find', path: 'Canvas/Game2/World/TableZone' })).object.rect;
  const drop = [zone[0] + zone[2] * 0.85, zone[1] + zone[3] / 2];
  let sent = 0;
  while ((await cmd({ cmd: 'get', name: 'GameManager.gameState' })).value === state) {
    const onView = await tiles(cmd);
    const word = bestWord(lang, onView.map((t) => t.letter));
    if (!word) { await sleep(300); continue; }
    for (const letter of word) {
      const now = await tiles(cmd);
      const t = now.find((x) => x.letter === letter);
      if (!t) break;
      await page.mouse.move(t.x, t.y);
      await page.mouse.down();
      for (let i = 1; i <= 6; i++) await page.mouse.move(t.x + (drop[0] - t.x) * i / 6, t.y + (drop[1] - t.y) * i / 6);
      await page.mouse.up();
      await sleep(120);
    }
    await click(page, cmd, 'Canvas/Game1/AcceptButton');
    sent++;
    await sleep(700);
    // Whatever stayed on the table goes to the bin.
    await click(page, cmd, 'Canvas/Game2/World/Bin');
    await sleep(200);
  }
  return sent;
}

// A house advert on view (an interstitial after a game) is closed as a player closes it.
async function closeAdverts(page, cmd, dpr = 1) {
  const until = Date.now() + 15000;
  while (Date.now() < until) {
    const all = await cmd({ cmd: 'objects' });
    const close = all.ok ? all.objects.find((o) => o.path.startsWith('Adverts/') && o.name === 'CloseButton' && o.interactable) : null;
    const shown = all.ok && all.objects.some((o) => o.path.startsWith('Adverts/') && o.rect[2] > 0);
    if (!shown) return;
    if (close) {
      const r = close.rect;
      if (dpr === 1) await page.mouse.click(r[0] + r[2] / 2, r[1] + r[3] / 2);
      else await page.touchscreen.tap((r[0] + r[2] / 2) / dpr, (r[1] + r[3] / 2) / dpr);
    }
    await sleep(300);
  }
}

async function shot(page, name) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, name) });
}

async function playLanguage(browser, port, lang) {
  let { page, cmd } = await openPage(browser, port, lang);
  check(`${lang}: the main menu comes up signed in`, await menuReady(cmd));
  const player = (await cmd({ cmd: 'get', name: 'LoginManager.userId' })).value;
  await shot(page, `menu_${lang}.png`);

  // The stored player is the browser's: a reload keeps it.
  await page.close();
  ({ page, cmd } = await openPage(browser, port, lang));
  await menuReady(cmd);
  const again = (await cmd({ cmd: 'get', name: 'LoginManager.userId' })).value;
  check(`${lang}: the player is kept across a reload`, !!player && player === again, `${player} / ${again}`);
  check(`${lang}: the language is the page's`, (await cmd({ cmd: 'get', name: 'LocalizationManager.currentLanguage' })).value === lang);

  // What the browser keeps gets the desktop's checks: a damaged dictionary copy is written
  // again from the shipped list, unreadable settings are kept aside.
  await page.evaluate(async (l) => {
    FS.writeFile(`/data/${QorWordFiles[l]}.txt`, 'damaged');
    FS.writeFile('/data/settings.json', '{"lang": ');
    await QorWeb.flush();
  }, lang);
  await page.close();
  ({ page, cmd } = await openPage(browser, port, lang));
  await menuReady(cmd);
  const kept = await page.evaluate((l) => ({
    copy: FS.readFile(`/data/${QorWordFiles[l]}.txt`).length,
    shipped: FS.readFile(`/resources/${QorWordFiles[l]}`).length,
    aside: FS.readdir('/data').filter((f) => f.startsWith('settings.json.unreadable')).length,
  }), lang);
  check(`${lang}: a damaged dictionary copy is repaired`, kept.copy === kept.shipped, `${kept.copy} of ${kept.shipped} bytes`);
  check(`${lang}: unreadable settings are kept aside`, kept.aside === 1);

  // A practice game, played with the mouse, to its result.
  await click(page, cmd, 'Canvas/Menu/Practice');
  check(`${lang}: practice starts`, await waitGet(cmd, 'GameManager.gameState', (v) => v === 5, 20));
  await sleep(1500);
  await shot(page, `practice_${lang}.png`);
  const sent = await playWords(page, cmd, lang, 5);
  check(`${lang}: practice ends with its result`, await waitGet(cmd, 'GameManager.gameState', (v) => v === 6, 30), `${sent} words sent`);
  await sleep(1500);
  await shot(page, `practice_result_${lang}.png`);
  const score = (await cmd({ cmd: 'find', path: 'Canvas/SinglePlayerShowScore/ScoreCard/Score' }));
  check(`${lang}: the practice score is shown`, score.ok && +score.object.text > 0, score.ok ? score.object.text : score.error);

  // An online game against the crowd, to its rank.
  await page.keyboard.press('Escape');
  await sleep(1000);
  await closeAdverts(page, cmd);
  await cmd({ cmd: 'setting', key: 'tutorial', int: 1 });
  if (!(await menuReady(cmd))) {
    await page.close();
    ({ page, cmd } = await openPage(browser, port, lang));
    await menuReady(cmd);
  }
  await click(page, cmd, 'Canvas/Menu/OnlineGame');
  check(`${lang}: an online game starts`, await waitGet(cmd, 'GameManager.gameState', (v) => v === 4, 200 / rate + 30));
  await sleep(1000);
  await shot(page, `online_${lang}.png`);
  const online = await playWords(page, cmd, lang, 4);
  const seen = [];
  const ranked = await waitGet(cmd, 'GameManager.gameState', (v) => { if (seen.at(-1) !== v) seen.push(v); return v === 10; }, 60);
  // The result shows for the gap between games (3 s at this clock rate): read it at once.
  await sleep(400);
  const listed = await cmd({ cmd: 'objects' });
  await shot(page, `online_result_${lang}.png`);
  const rows = listed.ok ? listed.objects.filter((o) => o.text && /bot-/.test(o.text)).length : 0;
  if (!rows) console.log(JSON.stringify(listed.objects.filter((o) => o.text).map((o) => [o.path, o.text]).slice(0, 60)));
  check(`${lang}: the online game ends with its ranking`, ranked && rows > 0, `${rows} crowd players listed`);
  await page.close();
}

// A phone: 390x844 upright and 844x390 in landscape at devicePixelRatio 3 with touch; the
// turn-your-phone picture, a practice game by touch, the back gesture as history back,
// and an offline start from the service worker's copy that plays practice.
async function phone(context, port, lang) {
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log('page error:', e.message));
  const dpr = 3;
  const upright = { width: 390, height: 844, deviceScaleFactor: dpr, isMobile: true, hasTouch: true, isLandscape: false };
  const landscape = { ...upright, width: 844, height: 390, isLandscape: true };
  await page.setViewport(upright);
  const url = `http://127.0.0.1:${port}/play/?lang=${lang}`;
  await page.goto(url, { waitUntil: 'load' });
  const cmd = async (o) => JSON.parse(await page.evaluate((l) => window.qor.command(l), JSON.stringify(o)));
  await page.waitForFunction(() => window.qor && window.qor.command('{"cmd":"get","name":"GameManager.gameState"}').includes('"ok":true'), { timeout: 60000 });
  const turnShown = () => page.evaluate(() => getComputedStyle(document.getElementById('turn')).display !== 'none');
  check('phone: upright shows the turn-your-phone picture', await turnShown());
  await shot(page, `phone_upright_${lang}.png`);
  await page.setViewport(landscape);
  await sleep(300);
  check('phone: in landscape the picture is gone', !(await turnShown()));
  check('phone: the canvas follows devicePixelRatio', await page.evaluate(() => document.getElementById('qor').width) === 844 * dpr);
  check('phone: the main menu comes up', await menuReady(cmd));
  await shot(page, `phone_menu_${lang}.png`);

  // A practice game by touch.
  const at = async (p) => { const c = await centreOf(cmd, p); return c && [c[0] / dpr, c[1] / dpr]; };
  const tap = async (p) => { const c = await at(p); if (c) await page.touchscreen.tap(c[0], c[1]); return !!c; };
  await tap('Canvas/Menu/Practice');
  check('phone: practice starts by touch', await waitGet(cmd, 'GameManager.gameState', (v) => v === 5, 20));
  await sleep(1500);
  const zone = (await cmd({ cmd: 'find', path: 'Canvas/Game2/World/TableZone' })).object.rect;
  const drop = [(zone[0] + zone[2] * 0.85) / dpr, (zone[1] + zone[3] / 2) / dpr];
  let laid = 0;
  for (let attempt = 0; attempt < 5 && laid === 0; attempt++) {
    const onView = (await tiles(cmd, 844 * dpr)).map((t) => ({ ...t, x: t.x / dpr, y: t.y / dpr }));
    const word = bestWord(lang, onView.map((t) => t.letter));
    if (!word) { await sleep(500); continue; }
    for (const letter of word) {
      const t = (await tiles(cmd, 844 * dpr)).map((x) => ({ ...x, x: x.x / dpr, y: x.y / dpr })).find((x) => x.letter === letter);
      if (!t) break;
      await page.touchscreen.touchStart(t.x, t.y);
      for (let i = 1; i <= 6; i++) await page.touchscreen.touchMove(t.x + (drop[0] - t.x) * i / 6, t.y + (drop[1] - t.y) * i / 6);
      await page.touchscreen.touchEnd();
      await sleep(120);
    }
    await tap('Canvas/Game1/AcceptButton');
    await sleep(800);
    laid = (await cmd({ cmd: 'get', name: 'GameManager.score' })).value;
    if (!laid) await tap('Canvas/Game2/World/Bin');
  }
  check('phone: a word laid by touch scores', laid > 0, `score ${laid}`);
  await shot(page, `phone_practice_${lang}.png`);

  // The back gesture: the browser's history back is the game's back key.
  const before = JSON.stringify([(await cmd({ cmd: 'get', name: 'popup' })).value, (await cmd({ cmd: 'get', name: 'GameManager.gameState' })).value]);
  await page.goBack();
  await sleep(800);
  const after = JSON.stringify([(await cmd({ cmd: 'get', name: 'popup' })).value, (await cmd({ cmd: 'get', name: 'GameManager.gameState' })).value]);
  check('phone: history back is the game\'s back key', before !== after && page.url().includes('/play/'), `${before} -> ${after}`);
  await shot(page, `phone_back_${lang}.png`);

  // Offline: the installed game starts from the service worker's copy and plays practice.
  await page.evaluate(() => navigator.serviceWorker.ready);
  check('phone: the service worker controls the page', await page.evaluate(() => !!navigator.serviceWorker.controller));
  await page.evaluate(async () => {
    const c = await caches.open('qor-play');
    for (let i = 0; i < 100 && !(await c.match(location.origin + '/play/words/tr.keys')); i++) await new Promise((r) => setTimeout(r, 100));
  });
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: 'load' });
  try {
    await page.waitForFunction(() => typeof QorWeb !== 'undefined' && QorWeb.started(), { timeout: 60000 });
  } catch (e) {
    console.log('offline page:', await page.evaluate(() => JSON.stringify({ status: !!document.getElementById('status'),
      module: typeof Module, run: typeof Module === 'object' && Module.calledRun, fs: typeof FS, crypto: typeof QorCrypto,
      fonts: document.fonts.size })));
    throw e;
  }
  // Without a connection the start screen offers to go on offline.
  let practice = false;
  const until = Date.now() + 120000;
  let lastX = null;
  while (!practice && Date.now() < until) {
    const cont = await cmd({ cmd: 'find', path: 'Canvas/ContinueButton' });
    if (cont.ok && cont.object.active) await tap('Canvas/ContinueButton');
    const p = await cmd({ cmd: 'find', path: 'Canvas/Menu/Practice' });
    const x = p.ok && p.object.active ? p.object.rect[0] : null;
    const settled = x !== null && x === lastX;
    lastX = x;
    if (settled) {
      await tap('Canvas/Menu/Practice');
      practice = await waitGet(cmd, 'GameManager.gameState', (v) => v === 5, 10);
    }
    await sleep(300);
  }
  check('phone: offline, the installed game starts and plays practice', practice);
  await sleep(1000);
  await shot(page, `phone_offline_${lang}.png`);
  await page.setOfflineMode(false);
  await context.close();
}

let failed = false;
try {
  await main();
} catch (e) {
  console.log('FAIL', e.stack || e);
  failed = true;
} finally {
  for (const c of children) c.p.kill('SIGTERM');
  await sleep(300);
  for (const c of children) if (results.some((r) => !r.ok) || failed) console.log(`--- ${c.logName} output (last lines)\n${c.output().split('\n').slice(-15).join('\n')}`);
  if (tmp.startsWith(tmpdir()) && existsSync(tmp)) rmSync(tmp, { recursive: true, force: true });
}
const passed = results.filter((r) => r.ok).length;
const bad = results.length - passed + (failed ? 1 : 0);
console.log(`${passed} passed, ${bad} failed`);
process.exit(bad ? 1 : 0);
