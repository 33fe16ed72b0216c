// End-to-end run of `prizewheel serve` in Debian's chromium, driven by Playwright: the online
// start-up against the reference backend serve starts itself (the splash's bar filling), the
// main menu drawn, a spin tapped and its reward checked against the game's own state, auto-spin
// held on, the victory popup confirmed, the out-of-cards countdown, the slots spun, the wallet
// (offerwall playtime booked through the operator API) cashed out with the PayPal login approved
// in the page's frame and the payout listed on the status screen; then, on a
// second, offline game, a card scratched open with the mouse. Screenshots and the scene-stream
// figures go to the output folder.
//
// node e2e.mjs PRIZEWHEEL SOURCE_DIR OUT_DIR
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { randomBytes } from 'node:crypto';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

const [exe, src, out] = process.argv.slice(2);
if (!exe || !src || !out) {
  console.error('usage: node e2e.mjs PRIZEWHEEL SOURCE_DIR OUT_DIR');
  process.exit(2);
}
mkdirSync(out, { recursive: true });
const work = mkdtempSync(join(tmpdir(), 'pw-browser-'));
const saveDir = join(work, 'save');
const sleep = ms => new Promise(r => setTimeout(r, ms));
const figures = {};
let server = null;
let browser = null;
// The splash's fixed waits: seven steps of 0.3 s.
const SPLASH_FIXED_MS = 7 * 300;

function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (found.status === 0 && found.stdout.trim()) return found.stdout.trim();
  }
  throw new Error('no chromium on PATH (scripts/setup installs it)');
}

// A settings file of this run's own, with fresh secrets.
function writeSettings() {
  const settings = JSON.parse(readFileSync(join(src, 'config/settings.example.json'), 'utf8'));
  for (const [k, v] of Object.entries(settings)) {
    if (v === 'CHANGE_ME') settings[k] = randomBytes(12).toString('hex');
  }
  settings.savePassphrase = randomBytes(15).toString('hex').slice(0, 30);
  const path = join(work, 'settings.json');
  writeFileSync(path, JSON.stringify(settings, null, 2));
  return path;
}

async function main() {
  const settings = writeSettings();
  const common = ['--save-dir', saveDir, '--data', join(src, 'Data'), '--settings', settings];
  // Most of the day's cards are played on virtual time first, online against a backend of its
  // own (kept in the save folder), so the countdown comes soon.
  const played = execFileSync(exe, ['play', '--spins', '37', ...common],
                              { stdio: ['ignore', 'pipe', 'inherit'], encoding: 'utf8' });
  const userId = played.split('\n').filter(l => l.startsWith('{')).map(l => JSON.parse(l))
    .find(e => e.event === 'end').userId;
  assert.ok(userId, 'play named its player');

  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  const profile = join(work, 'profile');
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), headless: true, args,
    chromiumSandbox: process.getuid && process.getuid() !== 0,
    viewport: { width: 540, height: 960 },
  });
  // Every drawn frame, from the first script on: the splash bar's fill and when the main menu
  // first showed its wheel.
  await browser.addInitScript(() => {
    window.pwSeen = { fills: [], splashAt: 0, menuAt: 0 };
    const look = () => {
      const bar = document.querySelector('[data-name="Progress"]');
      if (bar && bar.offsetParent !== null) {
        const m = /inset\(0(?:px)? ([\d.]+)%/.exec(bar.style.clipPath);
        const fill = m ? 1 - Number(m[1]) / 100 : 1;
        const f = window.pwSeen.fills;
        if (f.length === 0 || f[f.length - 1] !== fill) f.push(fill);
        if (!window.pwSeen.splashAt) window.pwSeen.splashAt = Date.now();
      }
      if (!window.pwSeen.menuAt && [...document.querySelectorAll('[data-name="RewardText"] .label')]
        .some(l => l.textContent.trim() !== '')) window.pwSeen.menuAt = Date.now();
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
  const page = browser.pages()[0] || await browser.newPage();
  const outside = [];
  page.on('request', r => { if (!r.url().startsWith(base0(page))) outside.push(r.url()); });

  const spawnedAt = Date.now();
  const started = await startServe(['--port', '0', '--web', join(src, 'web'), ...common]);
  const address = started.address;
  assert.match(started.backend, /^http:\/\/127\.0\.0\.1:\d+$/, 'serve started its own backend');
  figures.serveToAddressMs = started.at - spawnedAt;
  // A dollar's worth of offerwall playtime, booked as the provider's server books it; the
  // game's own offerwall pass acknowledges it and moves it into the wallet.
  const operator = operatorApi(started.backend, JSON.parse(readFileSync(settings, 'utf8')).serverAdminToken);
  await operator('POST', `/users/${userId}/playtime`, { amount: PAYOUT_UNITS });
  const base = new URL(address);
  const token = base.searchParams.get('token');
  const api = async path => {
    const res = await fetch(new URL(path + '?token=' + token, base));
    assert.equal(res.status, 200, path);
    return res.json();
  };

  pageOrigin = base.origin;
  await page.goto(address);
  await page.waitForFunction(() => window.pwSeen.fills.some(f => f > 0.4 && f < 0.99), null,
                             { timeout: 30000, polling: 'raf' });
  await page.screenshot({ path: join(out, 'splash.png') });

  // Without the token the game refuses.
  for (const path of ['/', '/stream', '/state', '/app.js']) {
    const res = await fetch(new URL(path, base));
    assert.equal(res.status, 403, 'no token: ' + path);
  }
  const forged = await fetch(new URL('/input', base), { method: 'POST', body: '{"id":1,"e":"click"}' });
  assert.equal(forged.status, 403);

  const spin = page.locator('[data-name="SpinButton"]');
  await spin.waitFor({ state: 'visible', timeout: 20000 });
  await page.waitForFunction(() => [...document.querySelectorAll('[data-name="RewardText"] .label')]
    .some(l => l.textContent.trim() !== ''), null, { timeout: 20000 });
  const seen = await page.evaluate(() => window.pwSeen);
  // The bar fills in steps: several fills between empty and full, never going back.
  const inside = seen.fills.filter(f => f > 0.01 && f < 0.99);
  assert.ok(inside.length >= 3, 'the splash bar filled in steps: ' + JSON.stringify(seen.fills));
  for (let i = 1; i < seen.fills.length; ++i) {
    assert.ok(seen.fills[i] >= seen.fills[i - 1] - 1e-6, 'the bar never empties: ' + JSON.stringify(seen.fills));
  }
  figures.splashFixedWaitsMs = SPLASH_FIXED_MS;
  figures.serveToMainMenuMs = seen.menuAt - spawnedAt;
  // The game's loop starts with the page server, so from the address on it is the splash.
  figures.addressToMainMenuMs = seen.menuAt - started.at;
  figures.splashOverFixedWaitsMs = figures.addressToMainMenuMs - SPLASH_FIXED_MS;
  figures.splashSeenToMainMenuMs = seen.menuAt - seen.splashAt;

  const state = () => api('/state');
  const until = async (what, pred, ms = 30000) => {
    const end = Date.now() + ms;
    for (;;) {
      const s = await state();
      if (pred(s)) return s;
      if (Date.now() > end) throw new Error('timed out waiting for ' + what + ': ' + JSON.stringify(s));
      await sleep(100);
    }
  };
  const settled = s => s.menu && !s.wheelSpinning && s.popups.length === 0;
  let s = await until('the main menu', settled);
  // The game's own side of it: from its loop's start to the main menu up.
  figures.loopStartToMainMenuShownMs = Math.round(s.menuShownAtSeconds * 1000);
  assert.ok(s.available >= 2, 'cards left for the run: ' + s.available);
  // The booked playtime reaches the wallet before the screen is measured idle.
  await until('the playtime in the wallet', x => x.online && x.online.wallet >= PAYOUT_UNITS, 60000);
  await until('the offerwall reward popup', x => x.popups.some(p => p.name === 'VictoryPopupAdjoe'), 15000);
  const earned = page.locator('[data-name="OkButton"][data-button="on"]:visible').last();
  await earned.waitFor({ state: 'visible', timeout: 5000 });
  await page.waitForTimeout(900);  // its buttons unlock after the show
  await earned.click();
  s = await until('the reward popup to close', settled, 15000);
  await sleep(1500);  // the screen's show animations end
  await page.screenshot({ path: join(out, 'main_menu.png') });

  // Idle: nothing changes on screen, so nothing is sent.
  let before = await api('/stats');
  await sleep(2000);
  let after = await api('/stats');
  figures.idleBytesPerSecond = (after.streamBytes - before.streamBytes) / 2;
  assert.equal(figures.idleBytesPerSecond, 0, 'an idle screen sends nothing: ' + JSON.stringify(await state()));

  // A tap on spin turns the wheel; the reward shown is the reward paid.
  const coins0 = s.coins, spins0 = s.spins;
  await page.evaluate(() => performance.clearMeasures('pw-frame'));
  // The browser's own account of its main thread: script, style and layout time.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics
    .map(m => [m.name, m.value]));
  const m0 = await metrics();
  before = await api('/stats');
  const t0 = performance.now();
  await spin.click();
  await until('the wheel to turn', x => x.wheelSpinning, 5000);
  s = await until('the spin to be paid', x => x.spins === spins0 + 1 && !x.wheelSpinning);
  after = await api('/stats');
  figures.wheelSpinBytesPerSecond = Math.round((after.streamBytes - before.streamBytes) /
                                               ((performance.now() - t0) / 1000));
  const frames = await page.evaluate(() => performance.getEntriesByName('pw-frame').map(e => e.duration));
  frames.sort((a, b) => a - b);
  figures.pageFrameMs = { frames: frames.length, median: frames[frames.length >> 1],
                          p95: frames[Math.floor(frames.length * 0.95)], max: frames[frames.length - 1] };
  const m1 = await metrics();
  const busy = k => (m1[k] - m0[k]) * 1000;
  figures.pageMainThreadPerFrameMs = {
    script: busy('ScriptDuration') / frames.length,
    styleAndLayout: (busy('RecalcStyleDuration') + busy('LayoutDuration')) / frames.length,
  };
  assert.ok(figures.pageFrameMs.median < 4, 'page frame time ' + figures.pageFrameMs.median);
  const paid = s.lastSpin.rewards;
  assert.ok(paid.length > 0);
  const coinReward = paid.filter(r => r.currency === 'Coin').reduce((a, r) => a + r.value, 0);
  assert.ok(Math.abs(s.coins - coins0 - coinReward) < 1e-6, `coins ${coins0} -> ${s.coins}, paid ${coinReward}`);
  // The victory popup names what was paid.
  s = await until('the victory popup', x => x.popups.length > 0, 10000);
  await page.waitForTimeout(600);
  const shown = await page.evaluate(() => {
    const el = [...document.querySelectorAll('[data-name="MainPanel"] > [data-name="RewardText"]')]
      .find(e => e.offsetParent !== null && e.textContent.trim() !== '');
    return el ? el.textContent : '';
  });
  for (const r of paid) {
    const n = Number.isInteger(r.value) ? String(r.value) : r.value.toFixed(2);
    assert.ok(shown.replace(/[,\s]/g, '').includes(n), `popup "${shown}" shows ${n}`);
  }
  await page.screenshot({ path: join(out, 'victory_popup.png') });

  // The popup confirmed.
  const ok = page.locator('[data-name="OkButton"][data-button="on"]:visible').last();
  await ok.waitFor({ state: 'visible', timeout: 5000 });
  await page.waitForTimeout(900);  // its buttons unlock after the show
  await ok.click();
  s = await until('the popup to close', settled, 15000);

  // Holding spin switches auto-spin on; it plays the last cards and the countdown comes.
  const box = await spin.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.waitForTimeout(2400);
  await page.mouse.up();
  await until('auto-spin', x => x.autoSpin || x.available === 0, 5000);
  const confirmUntil = async (what, pred, ms) => {
    const end = Date.now() + ms;
    for (;;) {
      const x = await state();
      if (pred(x)) return x;
      if (Date.now() > end) throw new Error('timed out waiting for ' + what + ': ' + JSON.stringify(x));
      const button = page.locator('[data-name="OkButton"][data-button="on"]:visible').last();
      if (x.popups.length > 0 && await button.count() > 0) await button.click().catch(() => {});
      await sleep(250);
    }
  };
  // The cooldown starts a moment after the last card is played.
  s = await confirmUntil('the cards to run out', x => x.available === 0 && settled(x) &&
                         Date.parse(x.cooldownEnd) > Date.parse(x.time), 90000);
  await page.waitForFunction(() => [...document.querySelectorAll('.label')]
    .some(l => l.offsetParent !== null && /Come back in/.test(l.textContent)), null, { timeout: 10000 });
  await page.waitForTimeout(1200);
  // The countdown shows the time left to the cooldown's end, as the game holds it.
  const shownLeft = await page.locator('.label:visible', { hasText: 'Come back in' }).first().textContent();
  const hm = /(\d+)h (\d+)m/.exec(shownLeft);
  assert.ok(hm, 'a countdown: ' + shownLeft);
  const now = await state();
  const leftMin = (Date.parse(s.cooldownEnd) - Date.parse(now.time)) / 60000;
  const shownMin = Number(hm[1]) * 60 + Number(hm[2]);
  assert.ok(Math.abs(leftMin - shownMin) <= 1, `countdown ${shownLeft} for ${leftMin.toFixed(1)} min left`);
  await page.screenshot({ path: join(out, 'out_of_cards.png') });

  // The slots machine, spun.
  await page.locator('[data-name="FeatureButtonSlots"]').click();
  await until('the slots machine', x => x.slots.shown, 10000);
  await page.waitForTimeout(1200);
  s = await state();
  const slots0 = s.slots.spins;
  const slotsButton = page.locator(`[data-name="WindowSlots"] [data-name="${s.slotsSpinsLeft > 0 ? 'SpinButton' : 'CoinSpinButton'}"]`);
  await page.screenshot({ path: join(out, 'slots.png') });
  before = await api('/stats');
  const t1 = performance.now();
  await slotsButton.click();
  await until('the reels to turn', x => x.slots.spinning, 5000);
  s = await until('the reels to stop', x => x.slots.spins === slots0 + 1, 30000);
  after = await api('/stats');
  figures.slotsSpinBytesPerSecond = Math.round((after.streamBytes - before.streamBytes) /
                                               ((performance.now() - t1) / 1000));
  await page.waitForTimeout(800);
  await page.screenshot({ path: join(out, 'slots_spun.png') });

  await confirmUntil('the slots reward confirmed', x => x.popups.length === 0 && !x.slots.spinning, 15000);
  const cashOutStart = Date.now();
  await cashOut(page, state, until, operator, userId);
  figures.cashOutMs = Date.now() - cashOutStart;

  assert.deepEqual(outside, [], 'the page fetched nothing from outside');
  s = await state();
  assert.ok(s.online && s.online.initialized, 'the game played online: ' + JSON.stringify(s.online));
  await stopServe();

  await scratchACard(page);
  writeFileSync(join(out, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
  console.log(JSON.stringify(figures));
}

// The smallest payout option's price.
const PAYOUT_UNITS = 10000;

function operatorApi(backend, adminToken) {
  return async (method, path, body) => {
    const res = await fetch(backend + '/admin/v1' + path, {
      method, body: body ? JSON.stringify(body) : undefined,
      headers: { Authorization: 'Bearer ' + adminToken, 'Content-Type': 'application/json' },
    });
    assert.equal(res.status, 200, method + ' ' + path);
    return res.json();
  };
}

// The wallet cashed out from the status screen: the option entry tapped, the PayPal login
// approved inside the page's frame, the payout listed on the screen and booked once.
async function cashOut(page, state, until, operator, userId) {
  await page.locator('[data-name="FeatureButtonStatus"]').click();
  await until('the status screen', x => x.screen === 3, 10000);
  const entry = page.locator('[data-name="Options"] [data-name="Option0"]');
  await entry.waitFor({ state: 'visible', timeout: 15000 });
  await page.waitForFunction(() => /10000/.test(document.querySelector(
    '[data-name="Options"] [data-name="Option0"]').textContent), null, { timeout: 15000 });
  await page.waitForTimeout(600);
  await entry.click();
  const frame = page.frameLocator('.webview iframe');
  const approve = frame.locator('#approve');
  await approve.waitFor({ state: 'visible', timeout: 20000 });
  await page.screenshot({ path: join(out, 'paypal_login.png') });
  await approve.click();
  await page.locator('.webview iframe').waitFor({ state: 'hidden', timeout: 20000 });
  await until('the wallet paid out', x => x.online.wallet < PAYOUT_UNITS, 20000);
  // The list is fetched when the screen opens, and the backend may book the request a moment
  // after the wallet went down: back to the wheel and the status screen again, as a player would.
  const reopen = async () => {
    await page.locator('[data-name="FeatureButtonWheel"]').click();
    await until('the wheel', x => x.screen === 1, 10000);
    await page.locator('[data-name="FeatureButtonStatus"]').click();
    await until('the status screen again', x => x.screen === 3, 10000);
  };
  await reopen();
  const end = Date.now() + 30000;
  for (let tries = 1; ; ++tries) {
    const ok = page.locator('[data-name="OkButton"][data-button="on"]:visible').last();
    if (await ok.count() > 0) await ok.click().catch(() => {});
    const rows = await page.evaluate(() => [...document.querySelectorAll('[data-name="PayoutStatus"]')]
      .filter(e => e.offsetParent !== null).map(e => e.textContent));
    if (rows.length > 0) {
      assert.equal(rows.length, 1, 'one payout listed: ' + JSON.stringify(rows));
      assert.match(rows[0], /\$ 1\.00.*Status - /s, rows[0]);
      break;
    }
    if (Date.now() > end) {
      // What the game, the page and the backend each hold, so a failure says where it stopped.
      const all = await page.evaluate(() => [...document.querySelectorAll('[data-name="PayoutStatus"]')]
        .map(e => ({ text: e.textContent, shown: e.offsetParent !== null })));
      const booked = await operator('GET', `/users/${userId}`);
      throw new Error('no payout listed: ' + JSON.stringify(await state()) + '; rows in the page: ' +
                      JSON.stringify(all) + '; payouts on the backend: ' + JSON.stringify(booked.payouts));
    }
    await sleep(250);
    if (tries % 20 === 0) await reopen();
  }
  await page.waitForTimeout(600);
  await page.screenshot({ path: join(out, 'payout_status.png') });
  const user = await operator('GET', `/users/${userId}`);
  assert.equal(user.payouts.length, 1, 'one payout on the ledger: ' + JSON.stringify(user.payouts));
  assert.equal(user.paypalAuthorized, true, 'the login approved in the frame reached the backend');
  const s = await state();
  assert.ok(s.online.wallet < PAYOUT_UNITS, 'the wallet paid for it: ' + s.online.wallet);
  assert.ok((await operator('GET', '/totals')).balanced, 'the ledger balances');
}

let pageOrigin = '';
function base0() { return pageOrigin || 'http://127.0.0.1:'; }

// Starts serve; resolves with the page address, the backend it started (if any) and when the
// address came.
function startServe(args) {
  server = spawn(exe, ['serve', ...args], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', d => {
      text += d;
      const m = /prizewheel is at (http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64})/.exec(text);
      const b = /backend started at (\S+)/.exec(text);
      if (m) resolve({ address: m[1], backend: b ? b[1] : '', at: Date.now() });
    });
    server.on('exit', code => reject(new Error('serve ended with ' + code)));
    setTimeout(() => reject(new Error('serve printed no address')), 60000);
  });
}

async function stopServe() {
  if (server && server.exitCode === null) {
    const done = new Promise(r => server.once('exit', r));
    server.kill('SIGTERM');
    await done;
  }
  server = null;
}

// A second game, offline with scratch cards: the mouse rubs the top card's first area, the
// game's own progress rises, and the page's surface shows the holes.
async function scratchACard(page) {
  const settings = join(work, 'settings.json');
  const started = await startServe(['--port', '0', '--web', join(src, 'web'), '--offline', '--scratch-cards',
                                    '--save-dir', join(work, 'save-scratch'), '--data', join(src, 'Data'),
                                    '--settings', settings]);
  assert.equal(started.backend, '', 'offline serve starts no backend');
  const base = new URL(started.address);
  pageOrigin = base.origin;
  const token = base.searchParams.get('token');
  const state = async () => (await fetch(new URL('/state?token=' + token, base))).json();
  await page.goto(started.address);
  const end = Date.now() + 30000;
  let s;
  for (;;) {
    s = await state();
    if (s.menu && s.topCard && s.topCard.scratching && s.topCard.unlocked) break;
    if (Date.now() > end) throw new Error('no scratch card: ' + JSON.stringify(s));
    await sleep(100);
  }
  await page.waitForTimeout(800);
  // The first area of own numbers that is drawn with its mask.
  const area = await page.waitForFunction(() => {
    const areas = [...document.querySelectorAll('[data-mask]')]
      .filter(e => e.offsetParent !== null && e.getBoundingClientRect().width > 20);
    if (areas.length === 0) return null;
    const r = areas[0].getBoundingClientRect();
    return { x: r.x, y: r.y, w: r.width, h: r.height, mask: areas[0].dataset.mask };
  }, null, { timeout: 10000 }).then(h => h.jsonValue());
  const mouse = page.mouse;
  await mouse.move(area.x + 4, area.y + area.h * 0.3);
  await mouse.down();
  for (let row = 0; row < 3; ++row) {
    const y = area.y + area.h * (0.3 + 0.2 * row);
    for (let i = 0; i <= 20; ++i) {
      const t = row % 2 === 0 ? i / 20 : 1 - i / 20;
      await mouse.move(area.x + 4 + t * (area.w - 8), y);
      await sleep(16);
    }
  }
  await mouse.up();
  const until = Date.now() + 10000;
  for (;;) {
    s = await state();
    if (s.topCard.areas.some(p => p > 0) || s.topCard.revealed) break;
    if (Date.now() > until) throw new Error('the drag scratched nothing: ' + JSON.stringify(s.topCard));
    await sleep(100);
  }
  figures.scratchProgress = s.topCard.areas;
  await page.waitForTimeout(300);
  // The page's surface has holes where the mouse went.
  const holes = await page.evaluate(mask => {
    let clear = 0;
    for (const el of document.querySelectorAll(`[data-mask="${mask}"] > canvas.scratch`)) {
      const ctx = el.getContext('2d');
      const d = ctx.getImageData(0, 0, el.width, el.height).data;
      for (let i = 3; i < d.length; i += 4) if (d[i] === 0) ++clear;
    }
    return clear;
  }, area.mask);
  assert.ok(holes > 0, 'the scratched surface shows through');
  await page.screenshot({ path: join(out, 'scratch.png') });
  await stopServe();
}

try {
  await main();
} catch (e) {
  console.error(e);
  process.exitCode = 1;
} finally {
  if (browser) await browser.close().catch(() => {});
  if (server && server.exitCode === null) {
    const s = server;
    s.kill('SIGTERM');
    await new Promise(r => { s.on('exit', r); setTimeout(r, 5000); });
  }
  rmSync(work, { recursive: true, force: true });
}
