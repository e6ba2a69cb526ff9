// Figures of the browser build in headless Chromium against a local qor-server: bytes of
// a cold first load (as sent, compressed), time to the main menu, the frame time at
// 1280x720 during a practice game, and the tab's memory. One line of JSON per language.
//
//   node bench/web/browser_bench.mjs --build BUILD_DIR --web WEB_PLAY_DIR
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir, loadavg, cpus } from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(path.resolve('web/package.json'));
const puppeteer = require('puppeteer-core');
const arg = (n, d) => { const i = process.argv.indexOf(n); return i > 0 ? process.argv[i + 1] : d; };
const buildDir = path.resolve(arg('--build', 'build'));
const webDir = path.resolve(arg('--web', 'build-web/play'));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const tmp = mkdtempSync(path.join(tmpdir(), 'qor-bench-'));
const server = spawn(path.join(buildDir, 'backend/qor-server'),
  ['--port', '0', '--db', path.join(tmp, 'db.sqlite'), '--web-dir', webDir], { stdio: ['ignore', 'pipe', 'pipe'] });
let out = '';
server.stdout.on('data', (d) => { out += d; });
server.stderr.on('data', (d) => { out += d; });
let port = 0;
for (let i = 0; i < 200 && !port; i++) { const m = /listening on 127\.0\.0\.1:(\d+)/.exec(out); if (m) port = +m[1]; else await sleep(50); }

const args = ['--disable-gpu', `--user-data-dir=${path.join(tmp, 'profile')}`];
if (process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.QOR_CHROMIUM || '/usr/bin/chromium', headless: true, args });
try {
  for (const lang of ['en', 'tr']) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 1280, height: 720 });
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Performance.enable');
    let bytes = 0;
    const byType = {};
    const urls = new Map();
    cdp.on('Network.responseReceived', (e) => urls.set(e.requestId, e.response.url));
    cdp.on('Network.loadingFinished', (e) => {
      bytes += e.encodedDataLength;
      const u = urls.get(e.requestId) || '';
      const kind = /\.wasm$/.test(u) ? 'wasm' : /\.data$/.test(u) ? 'data' : /\.ttf$/.test(u) ? 'fonts' : /\.js$/.test(u) ? 'js' : /\/play\//.test(u) ? 'page' : 'requests';
      byType[kind] = (byType[kind] || 0) + e.encodedDataLength;
    });
    const cmd = async (o) => JSON.parse(await page.evaluate((l) => window.qor.command(l), JSON.stringify(o)));
    const t0 = Date.now();
    await page.goto(`http://127.0.0.1:${port}/play/?lang=${lang}`, { waitUntil: 'load' });
    await page.waitForFunction(() => {
      if (!window.qor) return false;
      const a = JSON.parse(window.qor.command('{"cmd":"find","path":"Canvas/Menu/Practice"}'));
      return a.ok && a.object.active && Math.abs(a.object.rect[0] - 384) < 2;
    }, { timeout: 60000, polling: 20 });
    const toMenu = Date.now() - t0;

    const started = await page.evaluate(() => QorWeb.startedAt - performance.timeOrigin);
    const menuBytes = bytes;
    // A practice game: frames while tiles flow.
    const p = (await cmd({ cmd: 'find', path: 'Canvas/Menu/Practice' })).object.rect;
    await page.mouse.click(p[0] + p[2] / 2, p[1] + p[3] / 2);
    await sleep(4000);
    await page.evaluate(() => QorWeb.frameTimes().length);
    await sleep(5000);
    const times = (await page.evaluate(() => QorWeb.frameTimes())).sort((a, b) => a - b);
    const q = (f) => times[Math.min(times.length - 1, Math.floor(f * times.length))];
    const metrics = Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const wasmHeap = await page.evaluate(() => Module.HEAPU8.length);
    console.log(JSON.stringify({
      lang, toMenuMs: toMenu, gameStartedMs: Math.round(started), coldBytesToMenu: menuBytes, coldBytesByKind: byType,
      frameMs: { median: +q(0.5).toFixed(2), p95: +q(0.95).toFixed(2), max: +times.at(-1).toFixed(2), frames: times.length },
      memoryMB: { jsHeapUsed: +(metrics.JSHeapUsedSize / 1048576).toFixed(1), wasmHeap: +(wasmHeap / 1048576).toFixed(1) },
      load: loadavg()[0].toFixed(2), cores: cpus().length,
    }));
    await context.close();
  }
} finally {
  await browser.close();
  server.kill('SIGTERM');
  await sleep(200);
  if (tmp.startsWith(tmpdir())) rmSync(tmp, { recursive: true, force: true });
}
