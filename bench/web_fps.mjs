// Frame rates of the web build in headless chromium (a CPU rasteriser: SwiftShader), as an
// emulated phone of 844 x 390 points at three pixels a point, in both gameplay scenes: everything at
// one pixel a point; the canvas capped at the budget (the interface scaled up by the browser with
// the 3D); the interface at full density with the 3D within the budget (the page's default); and
// everything at full density.
//   tests/web/phone_test.sh's server, or any: node bench/web_fps.mjs URL [SECONDS]
import puppeteer from '../tests/web/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js';

const base = process.argv[2];
const seconds = Number(process.argv[3] || 5);
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args });
const cases = [['one pixel a point', '&density=1&pixels=0'], ['canvas capped at the budget', '&density=1.909&pixels=0'],
  ['full-density UI, 3D in budget', ''], ['full density', '&pixels=0']];
for (const scene of ['TrafficGamePlayMain', 'Game Play']) {
  for (const [name, query] of cases) {
    const page = await browser.newPage();
    await page.emulate({ viewport: { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true } });
    const q = `?probe=1&scene=${encodeURIComponent(scene)}` + query;
    await page.goto(base + q);
    await page.waitForFunction('window.dsStarted && window.Module && Module.dsProbe', { timeout: 60000 });
    const first = Math.round(await page.evaluate(() => window.dsStarted));  // ms from navigation to the first frame
    await new Promise((r) => setTimeout(r, 3000));  // past the first frames and shader builds
    const a = await page.evaluate(() => Module.dsProbe('scene'));
    const t0 = Date.now();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const b = await page.evaluate(() => Module.dsProbe('scene'));
    const size = await page.evaluate(() => `${Module.canvas.width} x ${Module.canvas.height}`);
    console.log(`${scene.padEnd(20)} ${name.padEnd(30)} ${size.padEnd(12)} ${((b.frames - a.frames) / ((Date.now() - t0) / 1000)).toFixed(1)} fps, first frame ${first} ms`);
    await page.close();
  }
}
await browser.close();
