// The web build played as a phone: Debian's chromium, headless, emulating a 390 x 844 phone at
// three pixels a point with a touch screen, driven through puppeteer-core. Every input is a real
// touch event; the page's probe (?probe=1) only tells where a control is and what happened.
//
//   node phone_test.mjs URL [--shots DIR]
//
// Prints one line per check and "summary: N passed, N failed" last; exits 1 on any failure.
// PHONE_TEST_ONLY=a,b runs the checks whose names contain a or b; PHONE_TEST_QUERY=&density=2
// adds to the page's address (its ?pixels= and ?density= say how many pixels it draws).
import puppeteer from 'puppeteer-core';
import fs from 'node:fs';
import path from 'node:path';

const args = process.argv.slice(2);
const base = args[0];
if (!base) {
  console.error('usage: node phone_test.mjs URL [--shots DIR]');
  process.exit(2);
}
const shotsAt = args.indexOf('--shots');
const shots = shotsAt >= 0 ? args[shotsAt + 1] : null;
if (shots) fs.mkdirSync(shots, { recursive: true });
const slack = Math.max(1, Number(process.env.PHONE_TEST_SLACK) || 2);
const only = process.env.PHONE_TEST_ONLY ? process.env.PHONE_TEST_ONLY.split(',') : null;

const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const launchArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
  '--autoplay-policy=no-user-gesture-required', '--disable-background-timer-throttling'];
// Chromium's sandbox refuses to start as root; as anyone else it stays on.
if (process.getuid && process.getuid() === 0) launchArgs.push('--no-sandbox');

const phoneUA = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
  'Chrome/156.0.0.0 Mobile Safari/537.36';
const landscape = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };
const portrait = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: false };

const results = [];
const figures = [];
function check(name, ok, detail) {
  results.push({ name, ok });
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ' (' + detail + ')' : ''}`);
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- one phone ---------------------------------------------------------------------------------
class Phone {
  constructor(browser, page, client) {
    this.browser = browser;
    this.page = page;
    this.client = client;
    this.console = [];
    page.on('console', (m) => this.console.push(`${m.type()}: ${m.text()}`));
    page.on('pageerror', (e) => this.console.push(`pageerror: ${e.message}`));
  }

  static async open(browser, viewport = landscape) {
    const page = await browser.newPage();
    await page.emulate({ viewport, userAgent: phoneUA });
    // Records the page's orientation-lock requests (headless chromium has no screen to turn).
    await page.evaluateOnNewDocument(() => {
      window.dsLockRequests = [];
      if (screen.orientation && screen.orientation.lock) {
        const lock = screen.orientation.lock.bind(screen.orientation);
        screen.orientation.lock = (o) => { window.dsLockRequests.push(o); return lock(o); };
      }
    });
    const client = await page.createCDPSession();
    return new Phone(browser, page, client);
  }

  async probe(q) {
    return this.page.evaluate((q) => (window.Module && Module.dsProbe ? Module.dsProbe(q) : { ok: false, error: 'no probe yet' }), q);
  }
  async scene() {
    const s = await this.probe('scene');
    return s.ok ? s.scene : null;
  }
  async gameTime() {
    return (await this.probe('scene')).time;
  }
  // The waits are wall-clock: PHONE_TEST_SLACK (default 2) stretches them on a busy machine.
  async waitFor(what, test, seconds = 15) {
    const end = Date.now() + seconds * slack * 1000;
    for (;;) {
      const v = await test();
      if (v) return v;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await sleep(50);
    }
  }
  // A button that leads to another scene, tapped again if nothing happened (a tap that landed while
  // the screen was still changing, as a player sees and does).
  async tapTo(ref, scene, tries = 3) {
    for (let i = 1; ; ++i) {
      await this.tap(ref);
      try {
        return await this.waitScene(scene, 8);
      } catch (e) {
        if (i >= tries || (await this.scene()) === scene) throw e;
      }
    }
  }
  // A player closes an advert that comes up on the way (the game waits for it).
  async waitScene(name, seconds = 20) {
    return this.waitFor(`scene "${name}"`, async () => {
      if ((await this.scene()) === name) return true;
      await this.closeCard();
      return false;
    }, seconds);
  }
  async active(ref) {
    const r = await this.probe('rect ' + ref);
    return r.ok && r.active;
  }
  async waitActive(ref, seconds = 10, want = true) {
    return this.waitFor(`${ref} ${want ? 'shown' : 'hidden'}`, async () => (await this.active(ref)) === want, seconds);
  }
  // Waits for game time (unscaled seconds of frames), so that holds last as long whatever the fps.
  async waitGame(seconds) {
    const t0 = await this.gameTime();
    await this.waitFor(`${seconds} s of game time`, async () => (await this.gameTime()) - t0 >= seconds, seconds * 20 + 10);
  }
  // The middle of a control in CSS pixels (the probe answers in the canvas's pixels).
  async where(ref) {
    const r = await this.probe('rect ' + ref);
    if (!r.ok) throw new Error(`${ref}: ${r.error}`);
    const k = await this.page.evaluate(() => Module.canvas.width / Module.canvas.clientWidth);
    return { x: (r.x + r.w / 2) / k, y: (r.y + r.h / 2) / k, active: r.active };
  }
  // A finger put down (a handle to move and lift it); several can be down at once.
  async finger(p) {
    return this.page.touchscreen.touchStart(p.x, p.y);
  }
  async tapAt(p) {
    const f = await this.finger(p);
    await sleep(60);
    await f.end();
    await sleep(60);
  }
  // An advert card up: closed as a player does, by tapping its close mark until it goes (it may
  // count down first). True when one was closed.
  async closeCard(seconds = 20) {
    let c = await this.probe('card');
    if (!c.up) return false;
    const end = Date.now() + seconds * slack * 1000;
    while (c.up) {
      if (Date.now() > end) throw new Error('the advert card would not close');
      if (c.close) {
        const k = await this.page.evaluate(() => Module.canvas.width / Module.canvas.clientWidth);
        await this.tapAt({ x: (c.close.x + c.close.w / 2) / k, y: (c.close.y + c.close.h / 2) / k });
      }
      await sleep(250);
      c = await this.probe('card');
    }
    return true;
  }
  async tap(ref) {
    await this.closeCard();
    await this.waitActive(ref);
    await this.tapAt(await this.where(ref));
  }
  async screenshot(name) {
    if (!shots) return;
    await this.page.screenshot({ path: path.join(shots, name + '.png') });
  }
  glErrors() {
    return this.console.filter((l) => /GL_INVALID|GL error|WebGL: |INVALID_ENUM|INVALID_OPERATION|INVALID_VALUE/.test(l));
  }
}

// The walking stick: a finger down in the middle of its area, dragged up (and aside) and held
// until `until` says so or the game time runs out.
async function walk(phone, { dx = 0, dy = -1 } = {}, until, seconds = 6) {
  const a = await phone.where('Canvas/Hud/Controls/Area');
  const f = await phone.finger(a);
  for (let i = 1; i <= 5; ++i) {
    await f.move(a.x + dx * 16 * i, a.y + dy * 16 * i);
    await sleep(16);
  }
  const t0 = await phone.gameTime();
  let done = false;
  while (!done && (await phone.gameTime()) - t0 < seconds) done = await until();
  await f.end();
  return done;
}

async function openGame(phone, query = '') {
  const t0 = Date.now();
  await phone.page.goto(`${base}?probe=1${process.env.PHONE_TEST_QUERY || ''}${query}`, { waitUntil: 'domcontentloaded' });
  await phone.page.waitForFunction('window.dsStarted', { timeout: 60000 });
  const ms = Math.round(await phone.page.evaluate(() => window.dsStarted));  // since the navigation began
  return { ms, wall: Date.now() - t0 };
}

async function fps(phone, seconds = 4) {
  const a = await phone.probe('scene');
  const t0 = Date.now();
  await sleep(seconds * 1000);
  const b = await phone.probe('scene');
  return (b.frames - a.frames) / ((Date.now() - t0) / 1000);
}

// --- the checks ----------------------------------------------------------------------------------
async function wardenLevelOneByTouch(phone) {
  await phone.tapTo('Canvas/Play', 'TrafficLevelSelection');
  await phone.tapTo('@TrafficLevelSelection.levels/0/0', 'TrafficGamePlayMain');
  await phone.closeCard();
  await phone.tap('CutsceneCanvas/Skip');
  await phone.waitActive('Canvas/Hud/Controls/Area');
  figures.push(`fps in TrafficGamePlayMain at ${await renderSize(phone)}: ${(await fps(phone)).toFixed(1)}`);
  await phone.screenshot('warden-level1');
  const booth = await walk(phone, {}, () => phone.active('@TrafficGameManager.Actionbtn'), 5);
  if (!booth) throw new Error('the booth\'s action button never showed');
  await phone.tap('@TrafficGameManager.Actionbtn');
  await phone.tap('@TrafficGameManager.CustomizationPanel/Back');
  await phone.waitActive('Canvas/Hud/Controls/Area');
  // Past the booth the button goes; at the bike it is back.
  let left = false;
  const bike = await walk(phone, {}, async () => {
    const on = await phone.active('@TrafficGameManager.Actionbtn');
    if (!on) left = true;
    return left && on;
  }, 6);
  if (!bike) throw new Error('the bike\'s action button never showed');
  await phone.tap('@TrafficGameManager.Actionbtn');
  await phone.tap('CutsceneCanvas/Skip');
  await phone.waitActive('Canvas/Hud/CarControls/Gas');
  // The ride, steered as a player steers by sight: one finger holds the gas throughout, the other
  // takes Left or Right whenever the bike's heading strays from the next point of the way to the
  // station (north to the centre street, east along it, into the car park): two fingers at once.
  await ride(phone, 'PoliceBike', [[-20.6, -8], [6, -3], [16, -3], [29, 3], [34, 10]],
             () => phone.active('@TrafficGameManager.GetOffBikeBtn'));
  await phone.waitActive('@TrafficGameManager.GameWinPanel', 8);
  await sleep(1500);
  await phone.screenshot('warden-won');
  await phone.closeCard();
}

async function ride(phone, vehicle, way, arrived, seconds = 45) {
  const at = async (ref) => phone.where(ref);
  const steer = { left: await at('Canvas/Hud/CarControls/Left'), right: await at('Canvas/Hud/CarControls/Right') };
  const gasAt = await at('Canvas/Hud/CarControls/Gas');
  const brakeAt = await at('Canvas/Hud/CarControls/Brake');
  let gas = await phone.finger(gasAt);
  let side = null, steering = null, next = 0;
  const t0 = await phone.gameTime();
  let best = Infinity, bestAt = t0;
  try {
    while (!(await arrived())) {
      const now = await phone.gameTime();
      if (now - t0 > seconds) throw new Error(`${vehicle} did not arrive (way point ${next})`);
      const p = await phone.probe('pose ' + vehicle);
      const [wx, wz] = way[Math.min(next, way.length - 1)];
      const dx = wx - p.x, dz = wz - p.z;
      // Held up (a car in the way, a kerb): as a rider would, let go of the gas, back off on the
      // brake for a moment, then ride on.
      if (Math.hypot(dx, dz) < best - 0.5) { best = Math.hypot(dx, dz); bestAt = now; }
      if (now - bestAt > 4) {
        if (steering) await steering.end();
        steering = null; side = null;
        await gas.end();
        const brake = await phone.finger(brakeAt);
        const back = await phone.gameTime();
        while ((await phone.gameTime()) - back < 1.5) await sleep(20);
        await brake.end();
        gas = await phone.finger(gasAt);
        best = Infinity; bestAt = await phone.gameTime();
        continue;
      }
      // A point reached, or passed close by (it is behind), gives way to the next. A way point is
      // only a direction to ride in: at full gas the bike turns wider than a few metres, and a
      // rider who keeps aiming at a point passed 6 m off circles it instead of riding on.
      const dist = Math.hypot(dx, dz);
      if (next < way.length - 1 && (dist < 8 || (dist < 14 && p.fx * dx + p.fz * dz < 0))) { ++next; best = Infinity; bestAt = now; continue; }
      // Positive: the point lies to the right of the heading.
      const turn = (p.fz * dx - p.fx * dz) / (Math.hypot(dx, dz) || 1);
      if (process.env.PHONE_TEST_DEBUG) console.log(`ride: at ${p.x.toFixed(1)},${p.z.toFixed(1)} heading ${p.fx.toFixed(2)},${p.fz.toFixed(2)} to ${next} turn ${turn.toFixed(2)}`);
      const want = turn > 0.08 ? 'right' : turn < -0.08 ? 'left' : null;
      if (want !== side) {
        // The steering finger changes button; the gas finger stays down.
        if (steering) await steering.end();
        steering = want ? await phone.finger(steer[want]) : null;
        side = want;
      }
      await sleep(20);
    }
  } finally {
    if (steering) await steering.end();
    await gas.end();
  }
}

// The father turns with the camera: a finger put down on the right of the screen and moved turns
// it, and keeps turning it while it rests there; lifting it stops the turn.
async function turnFinger(phone, dir) {
  const w = await phone.page.evaluate(() => [innerWidth, innerHeight]);
  const p = { x: w[0] * 0.78, y: w[1] * 0.45 };
  const f = await phone.finger(p);
  await f.move(p.x + dir * 6, p.y);
  return f;
}

// Walks the father through way points: the Forward button held by one finger, the other turning
// the camera whenever his heading strays (two fingers at once), until `arrived` says so.
async function fatherWalk(phone, way, arrived, seconds = 30) {
  // Which way a finger to the right turns him: seen once, from his heading.
  const h0 = await phone.probe('pose Father');
  let f = await turnFinger(phone, 1);
  await phone.waitGame(0.4);
  await f.end();
  const h1 = await phone.probe('pose Father');
  const sense = (h0.fz * h1.fx - h0.fx * h1.fz) >= 0 ? 1 : -1;  // + : a finger to the right turns him right
  const forward = await phone.where('Canvas/WalkControls/Forward');
  let walker = null, turning = null, side = 0, next = 0;
  const t0 = await phone.gameTime();
  try {
    while (!(await arrived())) {
      if ((await phone.gameTime()) - t0 > seconds) throw new Error(`the father did not arrive (way point ${next})`);
      const p = await phone.probe('pose Father');
      const [wx, wz] = way[Math.min(next, way.length - 1)];
      const dx = wx - p.x, dz = wz - p.z, dist = Math.hypot(dx, dz);
      if (next < way.length - 1 && dist < 0.8) { ++next; continue; }
      const turn = (p.fz * dx - p.fx * dz) / (dist || 1);
      const ahead = p.fx * dx + p.fz * dz;
      if (process.env.PHONE_TEST_DEBUG) console.log(`walk: at ${p.x.toFixed(2)},${p.z.toFixed(2)} heading ${p.fx.toFixed(2)},${p.fz.toFixed(2)} to ${next} (${wx.toFixed(1)},${wz.toFixed(1)}) turn ${turn.toFixed(2)}`);
      const want = ahead < 0 ? (turn >= 0 ? 1 : -1) : turn > 0.1 ? 1 : turn < -0.1 ? -1 : 0;
      if (want !== side) {
        if (turning) await turning.end();
        turning = want ? await turnFinger(phone, want * sense) : null;
        side = want;
      }
      // Far off the way he turns on the spot first, as a player does in a narrow room.
      const walkNow = ahead > 0 && Math.abs(turn) < 0.4;
      if (walkNow && !walker) walker = await phone.finger(forward);
      if (!walkNow && walker) { await walker.end(); walker = null; }
      await sleep(20);
    }
  } finally {
    if (turning) await turning.end();
    if (walker) await walker.end();
  }
}

async function renderSize(phone) {
  const canvas = await phone.page.evaluate(() => `${Module.canvas.width} x ${Module.canvas.height}`);
  const said = phone.console.map((l) => /the 3D draws at (\d+ x \d+)/.exec(l)).filter(Boolean).pop();
  return said ? `${canvas} (3D ${said[1]})` : canvas;
}

async function main() {
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: launchArgs });
  let phone;
  try {
    phone = await Phone.open(browser);
    const run = async (name, fn) => {
      if (only && !only.some((o) => name.includes(o))) return false;
      try {
        const detail = await fn();
        return check(name, true, detail);
      } catch (e) {
        await phone.screenshot('failed-' + name.replace(/\W+/g, '-')).catch(() => {});
        return check(name, false, e.message);
      }
    };

    await run('the page opens and the splash draws', async () => {
      const t = await openGame(phone);
      figures.push(`page open to the splash's first frame: ${t.ms} ms`);
      const s = await phone.scene();
      if (s !== 'Splash') throw new Error(`scene is ${s}`);
      await phone.screenshot('splash');
      return `${t.ms} ms`;
    });
    await run('first run: the settings panel is done by touch', async () => {
      await phone.waitScene('Main Menu', 15);
      await phone.waitActive('@MainMenu.fstSettingPanel');
      await phone.screenshot('first-run');
      await phone.tap('@MainMenu.fstSettingPanel/Box/Done');
      await phone.waitActive('@MainMenu.fstSettingPanel', 5, false);
      if ((await phone.probe('store CheckLanguage')).value !== 1) throw new Error('CheckLanguage was not saved');
      if (await phone.active('@MainMenu.inhouse')) await phone.tap('@MainMenu.inhouse/Box/Close');
    });
    await run('the first touch takes the page fullscreen and asks for landscape', async () => {
      const s = await phone.page.evaluate(() => ({ full: !!document.fullscreenElement, locks: window.dsLockRequests }));
      if (!s.full) throw new Error('not fullscreen after the first touch');
      if (!s.locks.includes('landscape')) throw new Error(`orientation locks asked: ${JSON.stringify(s.locks)}`);
    });
    await run('the first Warden level won by touch (stick dragged, buttons tapped, two fingers on the bike)', async () => {
      await wardenLevelOneByTouch(phone);
      await phone.waitFor('TUnlockedLevel 1', async () => (await phone.probe('store TUnlockedLevel')).value === 1, 5);
      // The win reaches IndexedDB before anything else happens.
      await phone.waitFor('the store copied', () => phone.page.evaluate(() => !Module.dsStoreSyncing()), 10);
    });
    await run('a reload keeps the progress', async () => {
      await openGame(phone);
      await phone.waitScene('Main Menu', 15);
      const unlocked = (await phone.probe('store TUnlockedLevel')).value;
      const cash = (await phone.probe('store Cash')).value;
      if (unlocked !== 1) throw new Error(`TUnlockedLevel is ${unlocked} after the reload`);
      if (await phone.active('@MainMenu.fstSettingPanel')) throw new Error('the first-run panel came back');
      return `TUnlockedLevel 1, Cash ${cash}`;
    });
    await run('the Family mode opened and its first level won by touch (two fingers: walk and turn)', async () => {
      // The menu's in-house panel, shown from the second start on, is closed as a player would.
      await phone.waitActive('@MainMenu.inhouse', 5).catch(() => {});
      if (await phone.active('@MainMenu.inhouse')) await phone.tap('@MainMenu.inhouse/Box/Close');
      await phone.tapTo('Canvas/Modes', 'ModeSelection');
      await phone.tap('@ModeSelection.video');
      await phone.waitFor('the Family mode opened', async () => (await phone.probe('store epv')).value === 1, 5);
      await phone.closeCard();
      await phone.tapTo('@ModeSelection.EP2', 'Customization');
      await phone.tapTo('Canvas/Next', 'LevelSelection');
      await phone.tapTo('@LevelSelection.levels/0/0', 'Game Play');
      await phone.closeCard();
      // The walk control comes with the countdown.
      await phone.waitFor('the countdown', async () => (await phone.probe('rect @GameManager.timerText')).active, 15);
      await sleep(500);
      await phone.waitGame(5.5);
      figures.push(`fps in Game Play at ${await renderSize(phone)}: ${(await fps(phone)).toFixed(1)}`);
      await phone.screenshot('family-level1');
      const start = await phone.probe('pose Father');
      // Into the daughter's room (she asks for her book), then back and west to the table.
      const fwd = await phone.finger(await phone.where('Canvas/WalkControls/Forward'));
      await phone.waitGame(1);
      await fwd.end();
      await phone.waitActive('@GameManager.Baloon3', 5);
      const book = await phone.probe('pose @GameManager.levels/0/1');
      await fatherWalk(phone, [[start.x, start.z], [book.x, book.z]], () => phone.active('@GameManager.ActionBtn'));
      await phone.tap('@GameManager.ActionBtn');
      await phone.waitActive('@GameManager.gameWinDailog', 10);
      await sleep(800);
      await phone.closeCard();
      await phone.screenshot('family-won');
      const u = (await phone.probe('store UnlockedLevel')).value;
      if (u !== 1) throw new Error(`UnlockedLevel is ${u}`);
    });
    await run('the page hidden pauses the level, shown again it waits for the player', async () => {
      await phone.tap('@GameManager.nextbtn');
      await phone.waitFor('the second level', async () => (await phone.probe('store CurentLevel')).value === 1 &&
        (await phone.scene()) === 'Game Play' && (await phone.active('@GameManager.levels/1')), 20);
      await phone.closeCard();
      await phone.waitGame(6);
      // Another tab in front: the game's page is hidden, as when the player switches apps.
      const other = await phone.browser.newPage();
      await other.bringToFront();
      await phone.waitFor('the page hidden', () => phone.page.evaluate(() => document.hidden), 5);
      const hidden = await phone.probe('scene');
      const paused = await phone.active('@GameManager.pauseDailog');
      await phone.page.bringToFront();
      await other.close();
      await phone.waitFor('the page shown', () => phone.page.evaluate(() => !document.hidden), 5);
      await sleep(500);
      const shown = await phone.probe('scene');
      if (hidden.timeScale !== 0 || !paused) throw new Error(`hidden: time scale ${hidden.timeScale}, pause panel ${paused}`);
      if (shown.timeScale !== 0 || !(await phone.active('@GameManager.pauseDailog'))) throw new Error('the level ran on when shown');
      if (shown.frames <= hidden.frames) throw new Error('no frames after the page came back');
      await phone.screenshot('family-paused');
      await phone.tap('@GameManager.pauseDailog/Box/Resume');
      await phone.waitFor('the level resumed', async () => (await phone.probe('scene')).timeScale === 1, 10);
    });
    await run('the browser\'s back button is the back key and stays in the game', async () => {
      const before = phone.page.url();
      await phone.page.goBack({ timeout: 3000 }).catch(() => {});
      await sleep(800);
      if (phone.page.url() !== before) throw new Error(`left for ${phone.page.url()}`);
      if ((await phone.scene()) !== 'Game Play') throw new Error('the game went away');
      await phone.waitActive('@GameManager.pauseDailog', 5).catch(() => { throw new Error('back did not pause the level'); });
    });
    await run('the browser refusing to keep the progress is said once and the game goes on in memory', async () => {
      // IndexedDB over its quota: the writes go in, then the browser aborts the copy at its commit.
      await phone.page.evaluate(() => {
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (...args) {
          const req = put.apply(this, args);
          const tx = this.transaction;
          req.addEventListener('success', () => { try { tx.abort(); } catch (e) { /* already over */ } });
          return req;
        };
      });
      const refusals = () => phone.console.filter((l) => /refused to keep the saved progress/.test(l)).length;
      const skip = async () => {
        await phone.tap('@GameManager.pauseDailog/Box/Resume').catch(() => {});
        await phone.waitFor('the level running', async () => (await phone.probe('scene')).timeScale === 1, 10);
        const level = (await phone.probe('store CurentLevel')).value;
        await phone.tap('Canvas/Skip');
        await phone.waitActive('@GameManager.skipSureDailog', 5);
        await phone.tap('@GameManager.skipSureDailog/Box/Yes');
        await phone.closeCard();
        // An advert may come up on the way: closed as a player does.
        await phone.waitFor('the next level', async () => !(await phone.closeCard()) &&
          (await phone.probe('store CurentLevel')).value === level + 1 && (await phone.scene()) === 'Game Play' &&
          (await phone.active('@GameManager.levels/' + (level + 1))), 20);
      };
      await skip();
      await phone.waitFor('the refusal said', async () => refusals() > 0, 10);
      const note = await phone.page.evaluate(() => {
        const n = document.getElementById('note');
        return getComputedStyle(n).display !== 'none' ? n.textContent : '';
      });
      if (!/cannot be saved/.test(note)) throw new Error(`the page says "${note}"`);
      await phone.screenshot('store-refused');
      await skip();  // and on: the second level skipped too, kept in memory, not said again
      const f0 = (await phone.probe('scene')).frames;
      await sleep(1000);
      if ((await phone.probe('scene')).frames <= f0) throw new Error('the game stopped');
      if (refusals() !== 1) throw new Error(`said ${refusals()} times`);
      return note.slice(0, 48) + '…';
    });
    await run('no GL error in the console', async () => {
      const errs = phone.glErrors();
      if (errs.length) throw new Error(errs.slice(0, 3).join(' | '));
    });
    await run('the interface takes the full density, the 3D keeps within the pixel budget', async () => {
      const c = await phone.page.evaluate(() => ({ w: Module.canvas.width, h: Module.canvas.height,
        cw: Module.canvas.clientWidth, budget: Module.dsPixelBudget }));
      if (c.w !== c.cw * landscape.deviceScaleFactor) throw new Error(`canvas ${c.w} x ${c.h} for ${c.cw} points`);
      const said = phone.console.map((l) => /the 3D draws at (\d+) x (\d+)/.exec(l)).filter(Boolean).pop();
      if (!said) throw new Error('the game never said it drew the 3D smaller');
      const [w, h] = [Number(said[1]), Number(said[2])];
      if (w * h > c.budget * 1.02) throw new Error(`the 3D at ${w} x ${h} is over the budget of ${c.budget}`);
      if (Math.abs(w / h - c.w / c.h) > 0.01) throw new Error(`the 3D at ${w} x ${h} is not the screen's shape`);
      return `interface ${c.w} x ${c.h}, 3D ${w} x ${h}`;
    });
    await run('a phone held upright shows the turn-your-phone screen', async () => {
      const up = await Phone.open(browser, portrait);
      await up.page.goto(base, { waitUntil: 'load' });
      const shown = await up.page.evaluate(() => getComputedStyle(document.getElementById('turn')).display !== 'none');
      const text = await up.page.evaluate(() => document.getElementById('turn-text').textContent);
      await up.screenshot('portrait');
      await up.page.emulate({ viewport: landscape, userAgent: phoneUA });
      const gone = await up.page.evaluate(() => getComputedStyle(document.getElementById('turn')).display === 'none');
      await up.page.close();
      if (!shown) throw new Error('not shown in portrait');
      if (!gone) throw new Error('still shown in landscape');
      return text;
    });
    await run('the browser finds the page installable', async () => {
      await phone.waitFor('the service worker', () => phone.page.evaluate(async () =>
        !!(navigator.serviceWorker && (await navigator.serviceWorker.getRegistration()))), 15);
      const { installabilityErrors } = await phone.client.send('Page.getInstallabilityErrors');
      const manifest = await phone.client.send('Page.getAppManifest');
      if (manifest.errors && manifest.errors.length) throw new Error('manifest: ' + JSON.stringify(manifest.errors));
      if (installabilityErrors.length) throw new Error(JSON.stringify(installabilityErrors));
    });
  } finally {
    await browser.close();
  }
  for (const f of figures) console.log('figure: ' + f);
  const failed = results.filter((r) => !r.ok).length;
  console.log(`summary: ${results.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  console.log('summary: 0 passed, 1 failed');
  process.exit(1);
});
