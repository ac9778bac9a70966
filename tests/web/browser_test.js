// The web build in a real browser: Debian's chromium, headless, driven by playwright-core,
// loading the page from the web build's folder served on 127.0.0.1.
//
//   DUNMARROW_WEB_SITE=DIR DUNMARROW_NATIVE_BIN=DIR DUNMARROW_WORLDS=DIR DUNMARROW_WEB_WORK=DIR \
//     node --test tests/web/browser_test.js
//
// DUNMARROW_WEB_SITE is the folder scripts/build-web.sh writes; DUNMARROW_NATIVE_BIN holds
// the Linux build's dunmarrow-replay and the default pictures; DUNMARROW_WORLDS holds
// seed7/ (a world of another seed) and seed7-420/ (the same pictures with their colour
// sampled 4:2:0). What is checked, each with no page error and no console error:
//   1. the window appears, centred, with its rounded shape (the page shows through the
//      cut-away corners) and the same skin and lamps as the replay tool's window image;
//   2. the view changes from sample to sample; the banners show and are gone about 9 s
//      after the start; the meter reads 44 to 48 passes a second; with no key held the sky
//      stands at the panorama's first column;
//   3. holding Left scrolls the sky by whole 9-column steps; a click on Night turns the
//      lamps and the sky;
//   4. a left drag of the emblem moves the window by the pointer's offset; a right drag of
//      the emblem and a left drag elsewhere do not move it;
//   5. Esc ends the flight and the page says so; "Fly again" flies again; the page's
//      close button ends a flight too;
//   6. a missing picture, an unfit one, a cut one and one the browser cannot decode each
//      stop the start with their one-line message; pictures whose Exif metadata asks for
//      a turn (orientations 3, 6 and 8, on the square maps or on the other pictures) fly as
//      the Linux replay tool flies them, unturned;
//   7. test mode (on the SIMD build, which chromium validates): the flight of
//      tests/wine/flight.txt ended by Esc draws, every 10 passes,
//      a canvas equal to the Linux replay tool's window image at the same pass; then the
//      pictures of another seed dropped on the page restart the flight, which equals the
//      replay's on those pictures, and so does the same world with 4:2:0 colour, chosen
//      with the page's file picker;
//   8. on a phone (390 x 844, touch, device scale 3) the window shows whole, scaled, with
//      the pad clear of it and the page naming the touch controls; fingers on the pad
//      hold the keys, several at once; a tap on Night lights its lamp; End ends the flight;
//   9. at 1280 x 800 the window shows at 1x, at 2x on request (clicks and the drag exact
//      there), kept for the next visit, and as large as fits; a resize places it again;
//  10. a mocked gamepad plugged in during the flight steers with its d-pad and stick, lets
//      go when unplugged, and ends the flight with Back;
//  11. fullscreen shows the window alone, scaled to fit; Esc and the page's button leave
//      it and the flight goes on;
//  12. "Save picture" downloads a PNG equal to the canvas; "Record" for 2 s a WebM clip
//      that Chromium plays, about 2 s long;
//  13. the page loads the build made with WebAssembly SIMD where the browser validates
//      SIMD and the plain build where it does not, and flies on either.
'use strict';

const assert = require('node:assert/strict');
const {after, before, describe, test} = require('node:test');
const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const {chromium} = require('playwright-core');

const {serve, fileIn} = require('../../scripts/serve-web.js');
const {clearedToBlack, readJpeg, readPng} = require('./images.js');
const {testFlight, BUTTON_MIDDLES} = require('./flight.js');

const SITE = required('DUNMARROW_WEB_SITE');
const NATIVE = required('DUNMARROW_NATIVE_BIN');
const WORLDS = required('DUNMARROW_WORLDS');
const WORK = required('DUNMARROW_WEB_WORK');

const WIN_W = 500, WIN_H = 420;
const VIEW_X = 10, VIEW_Y = 50, VIEW_W = 480, VIEW_H = 360;
const LAMP_PIXELS = [[112, 12], [124, 25], [135, 39], [234, 12], [245, 25]];
const LAMP_ON = 224, LAMP_OFF = 64;
const INITIAL_LAMPS = [LAMP_ON, LAMP_OFF, LAMP_OFF, LAMP_ON, LAMP_ON];
const NIGHT_LAMPS = [LAMP_OFF, LAMP_ON, LAMP_OFF, LAMP_ON, LAMP_ON];
const BAND_TOP = 192, BAND_BOTTOM = 250, BAND_LEFT = 70, BAND_COLUMNS = 359;
const SKY_PERIOD = 960, TURN_STEP = 9;
const MAX_PASSES_PER_SECOND = 1000 / 21;
const SKY_SHOWN = 0.5;  // share of the view's top rows that must show the panorama
const PICTURES = ['interface.jpg', 'altitude.jpg', 'texture.jpg', 'skyn.jpg', 'skyd.jpg', 'banner1.jpg', 'banner2.jpg'];
const FLIGHT = fs.readFileSync(path.join(__dirname, '..', 'wine', 'flight.txt'), 'utf8') + '400 hold esc\n';
const STOPS = Array.from({length: 39}, (_, i) => 10 * (i + 1));  // at 400 Esc ends the flight

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (see the head of ${__filename})`);
  return value;
}

// Columns [first, last) of row y inside the window's rounded shape; null outside.
function regionSpan(y) {
  if (y < 0 || y >= WIN_H - 1) return null;
  const fromEdge = Math.min(y, WIN_H - 2 - y);
  const inset = [5, 4, 2, 2, 1][fromEdge] || 0;
  return [inset, WIN_W - 1 - inset];
}

const close = (p, q, tolerance) => p && q && [0, 1, 2].every((k) => Math.abs(p[k] - q[k]) <= tolerance);
const grey = (level) => [level, level, level];
const pixel = (image, x, y) => Array.from(image.rgba.subarray(4 * (y * image.width + x), 4 * (y * image.width + x) + 4));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(condition, timeoutMs, intervalMs = 50) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value || Date.now() > end) return value;
    await sleep(intervalMs);
  }
}

// ---- The server, the browser, a page ---------------------------------------------------------

// A JPEG of 360 x 58 pixels that is all header: no tables, no picture data to speak of.
const HEADER_ONLY = Buffer.from([0xff, 0xd8, 0xff, 0xc0, 0, 17, 8, 0, 58, 1, 104, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0,
                                 0xff, 0xda, 0, 12, 3, 1, 0, 2, 0, 3, 0, 0, 0x3f, 0, 0x12, 0x34, 0xff, 0xd9]);

// The default pictures, `which` of them ('maps': the square height and colour maps;
// 'others': the skin, the skies and the banners) with an Exif segment after the
// start-of-image marker that asks viewers to turn them by `orientation` (3: half a turn,
// 6: a quarter clockwise, 8: a quarter counter-clockwise), written into
// WORK/turned-ORIENTATION-WHICH/.
const ORIENTATIONS = [3, 6, 8];
const MAPS = ['altitude.jpg', 'texture.jpg'];
const turnedWorld = (orientation, which) => path.join(WORK, `turned-${orientation}-${which}`);

function writeTurnedWorld(orientation, which) {
  const exif = Buffer.from([0xff, 0xe1, 0, 34, ...Buffer.from('Exif\0\0', 'latin1'),
                            0x4d, 0x4d, 0, 0x2a, 0, 0, 0, 8,                // big-endian TIFF, first IFD at 8
                            0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0,  // Orientation, SHORT
                            0, 0, 0, 0]);                                    // no next IFD
  fs.mkdirSync(turnedWorld(orientation, which), {recursive: true});
  for (const name of PICTURES) {
    const jpeg = fs.readFileSync(path.join(NATIVE, name));
    const turned = MAPS.includes(name) === (which === 'maps');
    fs.writeFileSync(path.join(turnedWorld(orientation, which), name),
                     turned ? Buffer.concat([jpeg.subarray(0, 2), exif, jpeg.subarray(2)]) : jpeg);
  }
}

// The site, and beside it copies of its folder with one picture each made bad: missing/
// has no second banner, unfit/ has the day sky (960 x 300, not square) for its height
// map, cut/ half a colour map, broken/ a first banner the browser cannot decode, several/
// the day sky for its height map and no second banner either; and turned-3-maps/, turned-3-others/, ... with pictures asking to be turned.
function route(requestPath) {
  const copy = /^\/(missing|unfit|cut|broken|several|turned-[368]-(?:maps|others))(\/.*)$/.exec(requestPath);
  if (!copy) return fileIn(SITE, requestPath);
  const [, folder, file] = copy;
  if (folder.startsWith('turned-') && PICTURES.includes(file.slice(1))) return path.join(WORK, folder, file);
  if ((folder === 'missing' || folder === 'several') && file === '/banner2.jpg') return null;
  if ((folder === 'unfit' || folder === 'several') && file === '/altitude.jpg') return path.join(SITE, 'skyd.jpg');
  if (folder === 'cut' && file === '/texture.jpg') {
    const texture = fs.readFileSync(path.join(SITE, 'texture.jpg'));
    return texture.subarray(0, texture.length >> 1);
  }
  if (folder === 'broken' && file === '/banner1.jpg') return HEADER_ONLY;
  return fileIn(SITE, file);
}

let server, base, browser;
const pictures = {};

before(async () => {
  ({server, url: base} = await serve(route));
  const executablePath = process.env.DUNMARROW_CHROMIUM ||
      execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
  browser = await chromium.launch({
    executablePath,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', '--disable-quic', '--disable-background-timer-throttling',
           '--disable-renderer-backgrounding'],
  });
  for (const name of ['skyd', 'skyn', 'banner1', 'banner2']) pictures[name] = readJpeg(path.join(SITE, name + '.jpg'));
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// A new page on `address`, with the problems it reports: page errors, console errors
// (those `expected` allows aside) and failed requests.
async function open(address, {init, expected = () => false, device = {viewport: {width: 1000, height: 700}}} = {}) {
  const context = await browser.newContext(device);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error' && !expected(message)) problems.push(`console error: ${message.text()}`);
  });
  if (init) await page.addInitScript(init);  // runs before the page's own scripts
  await page.goto(new URL(address, base).href);
  return {page, context, problems};
}

async function done({context, problems}) {
  await context.close();
  assert.deepEqual(problems, [], 'no page error and no console error');
}

async function windowPlace(page) {
  return page.$eval('#window', (c) => ({x: c.offsetLeft, y: c.offsetTop, shown: !c.hidden, width: c.width,
                                        height: c.height}));
}

// The canvas's pixels (clear pixels taken as black), top-down RGBA; with `rows`, a list of
// [first, last) row ranges, only those rows (the others stay 0): reading the whole canvas
// over and over would slow the page the tests watch.
async function canvas(page, rows = [[0, WIN_H]]) {
  const data = await page.evaluate((ranges) => {
    const c = document.getElementById('window');
    const context = c.getContext('2d');
    return ranges.map(([first, last]) => {
      const d = context.getImageData(0, first, c.width, last - first).data;
      for (let i = 0; i < d.length; i += 4) if (d[i + 3] === 0) d[i] = d[i + 1] = d[i + 2] = 0;
      let text = '';
      for (let i = 0; i < d.length; i += 0x8000) text += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
      return btoa(text);
    });
  }, rows);
  const rgba = Buffer.alloc(WIN_W * WIN_H * 4);
  rows.forEach(([first], k) => Buffer.from(data[k], 'base64').copy(rgba, 4 * WIN_W * first));
  return {width: WIN_W, height: WIN_H, rgba, taken: Date.now()};
}

// FNV-1a (32 bits) of the canvas's pixels, clear pixels taken as black.
async function canvasHash(page) {
  return page.evaluate(() => {
    const c = document.getElementById('window');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let h = 0x811c9dc5;
    for (let i = 0; i < d.length; i += 4) {
      const clear = d[i + 3] === 0;
      for (let k = 0; k < 4; k++) h = Math.imul(h ^ (clear && k < 3 ? 0 : d[i + k]), 0x01000193) >>> 0;
    }
    return h;
  });
}

function hashOf(image) {
  let h = 0x811c9dc5;
  for (const b of image.rgba) h = Math.imul(h ^ b, 0x01000193) >>> 0;
  return h;
}

async function notice(page) {
  return page.$eval('#notice', (n) => (n.hidden ? null : document.getElementById('notice-text').textContent));
}

// ---- What the window shows -----------------------------------------------------------------

const lamps = (shot) => LAMP_PIXELS.map(([x, y]) => pixel(shot, x, y));
const lampsAre = (shot, levels) => lamps(shot).every((p, i) => close(p, grey(levels[i]), 2));

// Share of sampled pixels of the view's top rows that show the panorama from column
// `offset` on (a mountain may cover a few of them).
function skyMatch(shot, sky, offset, rows = null, step = 3) {
  let good = 0, total = 0;
  for (const r of rows || Array.from({length: 20}, (_, i) => 2 * i)) {
    for (let c = 0; c < VIEW_W; c += step) {
      total += 1;
      if (close(pixel(shot, VIEW_X + c, VIEW_Y + r), pixel(sky, (offset + c) % SKY_PERIOD, r), 2)) good += 1;
    }
  }
  return good / total;
}

// [panorama column at the view's left edge, match share] that fits best.
function skyOffset(shot, sky) {
  let coarse = 0, best = -1;
  for (let f = 0; f < SKY_PERIOD; f++) {
    const share = skyMatch(shot, sky, f, [3, 17, 31], 24);
    if (share > best) [best, coarse] = [share, f];
  }
  let found = [coarse, -1];
  for (let d = -12; d <= 12; d++) {
    const f = (coarse + d + SKY_PERIOD) % SKY_PERIOD;
    const share = skyMatch(shot, sky, f);
    if (share > found[1]) found = [f, share];
  }
  return found;
}

// Mean colour difference between the banner band and a banner picture.
function bandDifference(shot, banner) {
  let total = 0, count = 0;
  for (let y = BAND_TOP; y < BAND_BOTTOM; y += 2) {
    const row = banner.height - BAND_BOTTOM + y;
    for (let j = 0; j < BAND_COLUMNS; j += 2) {
      const p = pixel(shot, BAND_LEFT + j, y), q = pixel(banner, j, row);
      total += Math.abs(p[0] - q[0]) + Math.abs(p[1] - q[1]) + Math.abs(p[2] - q[2]);
      count += 3;
    }
  }
  return total / count;
}

// Passes a second that bar i shows (two per pixel of height), and whether the rest of
// the bar is its dark background.
function meterBar(shot, i) {
  const x = 432 + 2 * i;
  let value = 0, y = 40;
  while (y >= 14 && close(pixel(shot, x, y), grey(192), 2)) {
    value += 1;
    y -= 1;
  }
  let background = true;
  for (let yy = 14; yy <= y; yy++) background = background && close(pixel(shot, x, yy), grey(64), 2);
  return [2 * value, background];
}

function terrainRows(shot) {
  return shot.rgba.subarray(4 * WIN_W * (VIEW_Y + VIEW_H - 60), 4 * WIN_W * (VIEW_Y + VIEW_H));
}

// The window image the Linux replay tool writes for the first pass of the default flight.
function replayWindow(world, script, passes, dump, out) {
  fs.rmSync(out, {recursive: true, force: true});
  const scriptFile = out + '.txt';
  fs.writeFileSync(scriptFile, script);
  execFileSync(path.join(NATIVE, 'dunmarrow-replay'),
               ['--passes', String(passes), '--pictures', world, '--script', scriptFile, '--dump', dump, '--window',
                '--out', out]);
  return out;
}

async function flyingWindow(page) {
  return until(async () => {
    const place = await windowPlace(page);
    if (!place.shown) return null;
    const shot = await canvas(page);
    return lampsAre(shot, INITIAL_LAMPS) ? [place, shot] : null;
  }, 15000);
}

// ---- The tests ---------------------------------------------------------------------------------

describe('the page in chromium', () => {
  test('the window appears centred, with its rounded shape, skin and lamps', async () => {
    const opened = await open('index.html');
    const {page} = opened;
    const found = await flyingWindow(page);
    assert.ok(found, 'the window shows with the lamps of Day, Half columns and Waves lit');
    const [place, shot] = found;
    assert.equal(await page.title(), 'Dunmarrow Demo');
    assert.deepEqual([place.width, place.height], [WIN_W, WIN_H]);
    const viewport = page.viewportSize();
    assert.ok(Math.abs(place.x - (viewport.width - WIN_W) / 2) <= 1 && Math.abs(place.y - (viewport.height - WIN_H) / 2) <= 1,
              `the window is centred in the page (at ${place.x}, ${place.y})`);

    // Skin and lamps, away from the view and the meter, equal the replay's window image.
    const replay = replayWindow(NATIVE, '', 1, '1', path.join(WORK, 'first-pass'));
    const image = clearedToBlack(readPng(fs.readFileSync(path.join(replay, 'window-000001.png'))));
    let compared = 0, differing = 0;
    for (let y = 0; y < WIN_H; y++) {
      for (let x = 0; x < WIN_W; x++) {
        const inView = x >= VIEW_X && x < VIEW_X + VIEW_W && y >= VIEW_Y && y < VIEW_Y + VIEW_H;
        const inMeter = x >= 432 && x <= 486 && y >= 13 && y <= 40;
        if (inView || inMeter) continue;
        compared += 1;
        if (!close(pixel(shot, x, y), pixel(image, x, y), 0) || pixel(shot, x, y)[3] !== pixel(image, x, y)[3]) {
          differing += 1;
        }
      }
    }
    assert.ok(compared > 20000 && differing === 0, `${differing} of ${compared} skin pixels differ from the replay's`);

    // On the screen the page shows through the cut-away corners.
    await page.addStyleTag({content: 'body { background: #ff00ff !important; }'});
    const screen = readPng(await page.screenshot({clip: {x: place.x, y: place.y, width: WIN_W, height: WIN_H}}));
    let outsideWrong = 0, insideWrong = 0;
    for (let y = 0; y < WIN_H; y++) {
      const span = regionSpan(y);
      for (let x = 0; x < WIN_W; x++) {
        const inside = span && x >= span[0] && x < span[1];
        if (!inside && !close(pixel(screen, x, y), [255, 0, 255], 0)) outsideWrong += 1;
      }
      if (span) for (const x of [span[0], span[1] - 1]) if (close(pixel(screen, x, y), [255, 0, 255], 24)) insideWrong += 1;
    }
    assert.equal(outsideWrong, 0, 'every pixel outside the rounded shape shows the page');
    assert.equal(insideWrong, 0, 'the first and last pixel of each row of the shape are the window\'s');
    await done(opened);
  });

  test('the view moves, the banners come and go, the meter counts 44 to 48 passes a second', async () => {
    const opened = await open('index.html');
    const {page} = opened;
    assert.ok(await flyingWindow(page), 'the window shows');
    const appeared = Date.now();
    const closest = [Infinity, Infinity];
    let previous = null, pairs = 0, changes = 0, skySteady = true, late = null;
    // The meter's rows, the view's top rows (the sky), the banner band and the bottom rows.
    const watched = [[13, 41], [VIEW_Y, VIEW_Y + 40], [BAND_TOP, BAND_BOTTOM], [VIEW_Y + VIEW_H - 60, VIEW_Y + VIEW_H]];
    while (Date.now() < appeared + 20000) {
      const shot = await canvas(page, watched);
      const t = (shot.taken - appeared) / 1000;
      const differences = [bandDifference(shot, pictures.banner1), bandDifference(shot, pictures.banner2)];
      differences.forEach((d, k) => { closest[k] = Math.min(closest[k], d); });
      if (previous) {
        pairs += 1;
        if (!terrainRows(shot).equals(terrainRows(previous))) changes += 1;
      }
      if (pairs <= 3) skySteady = skySteady && skyMatch(shot, pictures.skyd, 0) > SKY_SHOWN;
      previous = shot;
      if (t >= 9 && Math.min(...differences) > 30) {
        late = [t, shot];
        break;
      }
      await sleep(200);
    }
    assert.ok(pairs >= 5 && changes === pairs, `the view changes from each sample to the next (${changes} of ${pairs})`);
    assert.ok(skySteady, 'with no key held the sky stands at the panorama\'s first column, at (10, 50)');
    assert.ok(closest[0] < 6 && closest[1] < 6, `each banner shows almost unmixed at its peak (${closest.map((d) => d.toFixed(1))})`);
    assert.ok(late && late[0] < 12, `no banner is left about 9 s after the start (${late ? late[0].toFixed(1) + ' s' : 'still there at 20 s'})`);

    // The meter, after three seconds in which nothing but the page runs: its last counts
    // are of full-pace seconds, and none before them (while the test looked on) is far off.
    await sleep(3300);
    const meter = await canvas(page, [[13, 41]]);
    const bars = Array.from({length: 28}, (_, i) => meterBar(meter, i));
    const counts = bars.map(([value]) => value);
    const measured = counts.filter((value) => value > 2);
    assert.ok(bars.every(([, background]) => background), 'every meter bar is drawn over its dark background');
    assert.ok(measured.length >= 10 && measured.slice(-3).every((value) => value >= 44 && value <= 48) &&
              measured.every((value) => value >= 36 && value <= 48),
              `the meter reads 44 to 48 passes a second (bars ${counts.join(' ')})`);
    await done(opened);
  });

  test('holding Left scrolls the sky, a click on Night turns the lamps and the sky', async () => {
    const opened = await open('index.html');
    const {page} = opened;
    const [place] = await flyingWindow(page);
    const sky = pictures.skyd;
    const [before, shareBefore] = skyOffset(await canvas(page), sky);
    const pressed = Date.now();
    await page.keyboard.down('ArrowLeft');
    await sleep(1000);
    await page.keyboard.up('ArrowLeft');
    const held = (Date.now() - pressed) / 1000;
    const settled = await until(async () => {
      const a = skyOffset(await canvas(page), sky);
      await sleep(100);
      const b = skyOffset(await canvas(page), sky);
      return a[0] === b[0] && a[1] > SKY_SHOWN ? a : null;
    }, 5000);
    assert.ok(settled, 'the sky stands still again once the key is up');
    const moved = (before - settled[0] + SKY_PERIOD) % SKY_PERIOD;
    const steps = moved / TURN_STEP;
    assert.ok(shareBefore > SKY_SHOWN && Number.isInteger(steps) && steps >= 1 && steps <= MAX_PASSES_PER_SECOND * held + 2,
              `holding Left for ${held.toFixed(1)} s scrolls the sky by whole turns of 9 columns (${before} -> ${settled[0]})`);

    const [nx, ny] = BUTTON_MIDDLES[1];
    await page.mouse.click(place.x + nx, place.y + ny);
    assert.ok(await until(async () => lampsAre(await canvas(page), NIGHT_LAMPS), 5000),
              'after a click on Night the Night lamp is light and the Day lamp dark');
    const night = await until(async () => {
      const shot = await canvas(page);
      return skyMatch(shot, pictures.skyn, settled[0]) > SKY_SHOWN ? shot : null;
    }, 5000);
    assert.ok(night && skyMatch(night, sky, settled[0]) < 0.2, 'after a click on Night the view shows the night sky');
    await done(opened);
  });

  test('a left drag of the emblem moves the window by the pointer\'s offset; other drags do not', async () => {
    const opened = await open('index.html');
    const {page} = opened;
    assert.ok(await flyingWindow(page), 'the window shows');
    const drag = async (from, by, button) => {
      const start = await windowPlace(page);
      const x = start.x + from[0], y = start.y + from[1];
      await page.mouse.move(x, y);
      await page.mouse.down({button});
      for (let k = 1; k <= 10; k++) {
        await page.mouse.move(x + (by[0] * k) / 10, y + (by[1] * k) / 10);
        await sleep(30);
      }
      await page.mouse.up({button});
      return start;
    };
    const start = await drag([40, 25], [100, -50], 'left');
    const moved = await until(async () => {
      const now = await windowPlace(page);
      return now.x === start.x + 100 && now.y === start.y - 50 ? now : null;
    }, 5000);
    assert.ok(moved, 'a left drag of the emblem moves the window 100 right and 50 up, as the pointer went');
    for (const [what, from, button] of [['a right drag of the emblem', [40, 25], 'right'],
                                        ['a left drag in the view', [250, 250], 'left']]) {
      const before = await drag(from, [-60, 40], button);
      await sleep(500);
      const after = await windowPlace(page);
      assert.deepEqual([after.x, after.y], [before.x, before.y], `${what} does not move the window`);
    }
    await done(opened);
  });

  test('Esc ends the flight, the page says so and flies again; its close button ends one too', async () => {
    const opened = await open('index.html');
    const {page} = opened;
    assert.ok(await flyingWindow(page), 'the window shows');
    await page.keyboard.down('Escape');  // held for a while, as a hand holds it: the keys are polled
    await sleep(100);
    await page.keyboard.up('Escape');
    const ended = await until(() => notice(page), 2000);
    assert.equal(ended, 'The flight has ended: Esc was pressed.');
    assert.equal((await windowPlace(page)).shown, false, 'the window is gone');
    await page.click('#again');
    assert.ok(await flyingWindow(page), '"Fly again" flies again, from the start');
    await page.click('#close');
    assert.equal(await until(() => notice(page), 2000), 'The flight was closed.');
    await done(opened);
  });

  test('a missing, unfit, cut or undecodable picture stops the start with its message', async () => {
    const cases = [
      ['missing/', `Dunmarrow cannot start: banner2.jpg (in ${base}missing): file not found`],
      ['unfit/', `Dunmarrow cannot start: altitude.jpg (in ${base}unfit): height map is 960 x 300; ` +
                 'it must be square with a power-of-two side of at least 4'],
      ['cut/', `Dunmarrow cannot start: texture.jpg (in ${base}cut): damaged JPEG data: ` +
               'the picture data ends before its end marker'],
      ['broken/', `Dunmarrow cannot start: banner1.jpg (in ${base}broken): damaged JPEG data: ` +
                  'the browser cannot decode it'],
      // Every fault, one line each, in the order the pictures are read.
      ['several/', `Dunmarrow cannot start: altitude.jpg (in ${base}several): height map is 960 x 300; ` +
                   `it must be square with a power-of-two side of at least 4\nbanner2.jpg (in ${base}several): ` +
                   'file not found'],
    ];
    for (const [folder, message] of cases) {
      // The browser itself reports the missing file's 404 on the console: that one is expected.
      const opened = await open(folder + 'index.html', {
        expected: (m) => /status of 404/.test(m.text()) && /\/(missing|several)\/banner2\.jpg$/.test(m.location().url),
      });
      assert.equal(await until(() => notice(opened.page), 10000), message);
      assert.equal((await windowPlace(opened.page)).shown, false, 'no window is shown');
      await done(opened);
    }
  });
});

describe('the page\'s choice of program', () => {
  test('the page loads the SIMD build where the browser validates SIMD, the plain build elsewhere', async () => {
    // Without SIMD as a browser without it answers: WebAssembly.validate says no (the
    // loader's check is the only caller). Either way exactly one program is fetched, no
    // request fails, and the window flies.
    const noSimd = () => { WebAssembly.validate = () => false; };
    for (const [what, init, program] of [['with SIMD', null, 'dunmarrow-simd'], ['without SIMD', noSimd, 'dunmarrow']]) {
      const context = await browser.newContext({viewport: {width: 1000, height: 700}});
      const page = await context.newPage();
      const fetched = [], failed = [], problems = [];
      page.on('request', (r) => fetched.push(path.basename(new URL(r.url()).pathname)));
      page.on('requestfailed', (r) => failed.push(r.url()));
      page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
      if (init) await page.addInitScript(init);
      await page.goto(new URL('index.html', base).href);
      assert.ok(await flyingWindow(page), `${what}: the window flies`);
      const programs = fetched.filter((name) => /^dunmarrow(-simd)?\.(js|wasm)$/.test(name)).sort();
      assert.deepEqual(programs, [`${program}.js`, `${program}.wasm`], `${what}: the page fetches ${program} alone`);
      assert.deepEqual(failed, [], `${what}: no request fails`);
      assert.deepEqual(problems, [], `${what}: no page error`);
      await context.close();
    }
  });
});

describe('the page\'s test mode against the Linux replay tool', () => {
  // Pass 10 shows the skin, the day sky, both maps and a banner; pass 20, after a click
  // on Night, the night sky.
  const turnScript = '11 click 1\n', turnStops = [10, 20];
  for (const [orientation, which] of ORIENTATIONS.flatMap((o) => [[o, 'maps'], [o, 'others']])) {
    test(`${which === 'maps' ? 'square maps' : 'the other pictures'} whose Exif orientation is ${orientation} ` +
         'fly unturned, as on Linux', async () => {
      writeTurnedWorld(orientation, which);
      const dumps = replayWindow(turnedWorld(orientation, which), turnScript, 20, turnStops.join(','),
                                 path.join(WORK, `turned-${orientation}-${which}-replay`));
      const run = await open(`turned-${orientation}-${which}/index.html?test`,
                             {init: `window.dunmarrowTestFlight = ${JSON.stringify(testFlight(turnScript, turnStops))};`});
      for (const stop of turnStops) {
        // A start that stops at a fault never reaches the pass: wait for it a while only.
        const pass = await run.page.evaluate(() => Promise.race([window.dunmarrowTest.stop(),
                                                                 new Promise((r) => setTimeout(() => r(null), 15000))]));
        assert.equal(pass, stop, `the flight waits at pass ${stop} (the page says: ${await notice(run.page)})`);
        const expected = clearedToBlack(readPng(fs.readFileSync(path.join(dumps, `window-${String(stop).padStart(6, '0')}.png`))));
        assert.equal(await canvasHash(run.page), hashOf(expected),
                     `at pass ${stop} the canvas equals the replay's window image`);
        await run.page.evaluate(() => window.dunmarrowTest.resume());
      }
      await done(run);
    });
  }

  test('the flight, and worlds dropped on the page or chosen, draw the replay\'s window images at the same passes', async () => {
    const flight = testFlight(FLIGHT, STOPS);
    const run = await open('index.html?test', {init: `window.dunmarrowTestFlight = ${JSON.stringify(flight)};`});
    const {page} = run;
    const worlds = [['the default world', NATIVE, null], ['a world of seed 7, dropped', path.join(WORLDS, 'seed7'), drop],
                    ['the same world with 4:2:0 colour, chosen with the page\'s button', path.join(WORLDS, 'seed7-420'),
                     choose]];
    for (const [k, [what, world, bring]] of worlds.entries()) {
      if (bring) await bring(page, world);
      const dumps = replayWindow(world, FLIGHT, 400, STOPS.join(','), path.join(WORK, `test-mode-${k}`));
      for (const stop of STOPS) {
        const pass = await page.evaluate(() => window.dunmarrowTest.stop());
        assert.equal(pass, stop, `${what}: the flight waits at pass ${stop}`);
        const expected = clearedToBlack(readPng(fs.readFileSync(path.join(dumps, `window-${String(stop).padStart(6, '0')}.png`))));
        if (await canvasHash(page) !== hashOf(expected)) {
          const shown = await canvas(page);
          let differing = 0, first = null;
          for (let i = 0; i < expected.rgba.length; i++) {
            if (shown.rgba[i] !== expected.rgba[i]) {
              differing += 1;
              if (first === null) first = i;
            }
          }
          const p = first >> 2;
          assert.fail(`${what}: at pass ${stop} ${differing} bytes of the canvas differ from the replay's window image, ` +
                      `the first at (${p % WIN_W}, ${Math.floor(p / WIN_W)}): ${shown.rgba.subarray(first & ~3, (first & ~3) + 4).join(',')} ` +
                      `instead of ${expected.rgba.subarray(first & ~3, (first & ~3) + 4).join(',')}`);
        }
        await page.evaluate(() => window.dunmarrowTest.resume());
      }
      assert.equal(await until(() => notice(page), 5000), 'The flight has ended: Esc was pressed.',
                   `${what}: Esc at pass 400 ends the flight`);
    }
    await done(run);
  });
});

// Drops the seven pictures of `world` on the page, as a user would drag them there.
async function drop(page, world) {
  const files = PICTURES.map((name) => ({name, data: fs.readFileSync(path.join(world, name)).toString('base64')}));
  const transfer = await page.evaluateHandle((list) => {
    const t = new DataTransfer();
    for (const f of list) {
      const bytes = Uint8Array.from(atob(f.data), (c) => c.charCodeAt(0));
      t.items.add(new File([bytes], f.name, {type: 'image/jpeg'}));
    }
    return t;
  }, files);
  await page.dispatchEvent('body', 'drop', {dataTransfer: transfer});
}

// Chooses the seven pictures of `world` with the page's file picker.
async function choose(page, world) {
  await page.setInputFiles('#picker', PICTURES.map((name) => path.join(world, name)));
}

// ---- Screens, hands and keepsakes ----------------------------------------------------------

const PHONE = {viewport: {width: 390, height: 844}, isMobile: true, hasTouch: true, deviceScaleFactor: 3};

// Where the window shows on the screen, in screen pixels.
async function shownRect(page, selector = '#window') {
  return page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};
  });
}
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
const screenPoint = (rect, [x, y]) => [rect.left + ((x + 0.5) * rect.width) / WIN_W, rect.top + ((y + 0.5) * rect.height) / WIN_H];

// The panorama column at the view's left edge once the sky stands still.
async function steadySky(page) {
  const found = await until(async () => {
    const a = skyOffset(await canvas(page), pictures.skyd);
    await sleep(150);
    const b = skyOffset(await canvas(page), pictures.skyd);
    return a[0] === b[0] && a[1] > SKY_SHOWN ? a[0] : null;
  }, 5000);
  assert.ok(found !== null, 'the sky stands still');
  return found;
}

// Runs `hold` (an input held for a while) and returns by how many whole turns of 9 columns
// the sky went left (negative: right), and how long it was held.
async function turnsWhile(page, hold) {
  const before = await steadySky(page);
  const pressed = Date.now();
  await hold();
  const seconds = (Date.now() - pressed) / 1000;
  const after = await steadySky(page);
  let moved = (before - after + SKY_PERIOD) % SKY_PERIOD;
  if (moved > SKY_PERIOD / 2) moved -= SKY_PERIOD;
  assert.ok(Number.isInteger(moved / TURN_STEP) && Math.abs(moved / TURN_STEP) <= MAX_PASSES_PER_SECOND * seconds + 2,
            `the sky moved by whole turns of 9 columns (${before} -> ${after})`);
  return moved / TURN_STEP;
}

// Fingers on the touch screen, through the browser's own touch input: `points` are all the
// fingers down after the call ([] lifts them all).
async function touch(cdp, points) {
  const touchPoints = points.map(([x, y], id) => ({x, y, id}));
  await cdp.send('Input.dispatchTouchEvent', {type: points.length ? 'touchStart' : 'touchEnd', touchPoints});
}
async function padPoint(page, label) {
  const r = await shownRect(page, `#pad button[aria-label="${label}"]`);
  return [r.left + r.width / 2, r.top + r.height / 2];
}

describe('the page on every screen and in every hand', () => {
  test('on a phone the whole window shows above the pad, whose buttons steer and end the flight', async () => {
    const opened = await open('index.html', {device: PHONE});
    const {page, context} = opened;
    assert.ok(await flyingWindow(page), 'the window shows');
    const shown = await shownRect(page);
    const padRect = await shownRect(page, '#pad');
    assert.ok(shown.left >= 0 && shown.top >= 0 && shown.right <= 390 && shown.bottom <= 844 && shown.width < WIN_W &&
              Math.abs(shown.width / shown.height - WIN_W / WIN_H) < 0.01,
              `the window shows whole on the screen, scaled to fit (${JSON.stringify(shown)})`);
    assert.ok(padRect.height > 0 && !overlap(shown, padRect), 'the pad shows, clear of the window');
    const words = await page.$eval('header p', (p) => p.textContent);
    assert.ok(/pad/.test(words) && !/Arrows|Esc/.test(words), `the page names the touch controls: ${words}`);

    const cdp = await context.newCDPSession(page);
    const [left, right, end] = [await padPoint(page, 'Turn left'), await padPoint(page, 'Turn right'),
                                await padPoint(page, 'End the flight')];
    const held = async (points, ms) => {
      await touch(cdp, points);
      await sleep(ms);
      await touch(cdp, []);
    };
    assert.equal(await turnsWhile(page, () => held([left, right], 800)), 0,
                 'two fingers on left and right: both count, and cancel');
    assert.ok(await turnsWhile(page, () => held([left], 1000)) >= 5, 'a finger held on left turns the view left');

    const [nx, ny] = screenPoint(shown, BUTTON_MIDDLES[1]);
    await page.touchscreen.tap(nx, ny);
    assert.ok(await until(async () => lampsAre(await canvas(page), NIGHT_LAMPS), 5000), 'a tap on Night lights its lamp');

    const start = await windowPlace(page);
    const [ex, ey] = screenPoint(shown, [40, 25]);
    await touch(cdp, [[ex, ey]]);
    for (let k = 1; k <= 10; k++) {
      await cdp.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: [{x: ex + 6 * k, y: ey + 2 * k, id: 0}]});
      await sleep(30);
    }
    await touch(cdp, []);
    assert.ok(await until(async () => {
      const now = await windowPlace(page);
      return now.x === start.x + 60 && now.y === start.y + 20;
    }, 5000), 'a finger dragging the emblem moves the window as the finger went');
    assert.deepEqual(await shownRect(page, '#pad'), padRect, 'the window dragged partly off the screen: the page keeps its scale');

    await held([end], 200);
    assert.equal(await until(() => notice(page), 2000), 'The flight has ended: End was pressed on the pad.');
    assert.equal((await windowPlace(page)).shown, false, 'the window is gone');
    await done(opened);
  });

  test('a large screen shows 1x, or 2x or as large as fits on request, kept for the next visit; a resize places it again',
       async () => {
    const opened = await open('index.html', {device: {viewport: {width: 1280, height: 800}}});
    const {page} = opened;
    assert.ok(await flyingWindow(page), 'the window shows');
    const centred = async (viewport, width) => {
      const r = await shownRect(page);
      return Math.abs(r.width - width) < 0.01 && Math.abs(r.left - Math.round((viewport.width - width) / 2)) <= 1 ? r : null;
    };
    assert.ok(await centred({width: 1280}, WIN_W), 'at 1x, centred');

    await page.click('#scale button[data-scale="2"]');
    const twice = await until(() => centred({width: 1280}, 2 * WIN_W), 2000);
    assert.ok(twice, 'at 2x, centred, on request');
    // At 2x a click on Night lands on Night, and the drag keeps the pointer's offset.
    const [nx, ny] = screenPoint(twice, BUTTON_MIDDLES[1]);
    await page.mouse.click(nx, ny);
    assert.ok(await until(async () => lampsAre(await canvas(page), NIGHT_LAMPS), 5000), 'a click on Night at 2x');
    const start = await windowPlace(page);
    const [ex, ey] = screenPoint(twice, [40, 25]);
    await page.mouse.move(ex, ey);
    await page.mouse.down();
    for (let k = 1; k <= 10; k++) {
      await page.mouse.move(ex + 10 * k, ey - 5 * k);
      await sleep(30);
    }
    await page.mouse.up();
    assert.ok(await until(async () => {
      const now = await windowPlace(page);
      return now.x === start.x + 100 && now.y === start.y - 50;
    }, 5000), 'a drag of the emblem at 2x moves the window as the pointer went');

    await page.reload();
    assert.ok(await flyingWindow(page) && await until(() => centred({width: 1280}, 2 * WIN_W), 2000),
              'the next visit shows 2x again');
    await page.click('#scale button[data-scale="fit"]');
    const fit = await until(async () => {
      const r = await shownRect(page);
      return r.width > WIN_W && r.width < 2 * WIN_W ? r : null;
    }, 2000);
    assert.ok(fit && fit.bottom <= 800 && fit.bottom >= 780 && fit.right <= 1280, `"Fit" fills the room (${JSON.stringify(fit)})`);
    assert.ok(await page.$eval('#window', (c) => c.classList.contains('smooth')), 'a scale that is not whole is smoothed');

    await page.click('#scale button[data-scale="1"]');
    for (const viewport of [{width: 700, height: 560}, {width: 1280, height: 800}]) {
      await page.setViewportSize(viewport);
      assert.ok(await until(() => centred(viewport, WIN_W), 2000), `resized to ${viewport.width} x ${viewport.height}: centred`);
    }
    await page.setViewportSize({width: 320, height: 600});
    const small = await until(async () => {
      const r = await shownRect(page);
      return r.width < 320 && r.left >= 0 && r.right <= 320 && r.bottom <= 600 ? r : null;
    }, 2000);
    assert.ok(small, 'resized to 320 x 600: scaled down to fit, whole on the screen');
    await done(opened);
  });

  test('a gamepad plugged in during the flight steers and ends it; unplugged, it lets go', async () => {
    const init = () => {
      const buttons = Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}));
      window.testGamepad = {id: 'test pad', index: 0, connected: false, mapping: 'standard', timestamp: 0, axes: [0, 0, 0, 0],
                            buttons};
      navigator.getGamepads = () => [window.testGamepad.connected ? window.testGamepad : null, null, null, null];
    };
    const opened = await open('index.html', {init});
    const {page} = opened;
    assert.ok(await flyingWindow(page), 'the window shows');
    const plug = (on) => page.evaluate((connected) => {
      window.testGamepad.connected = connected;
      dispatchEvent(new Event(connected ? 'gamepadconnected' : 'gamepaddisconnected'));
    }, on);
    const holding = (change, ms) => async () => {
      await page.evaluate(change, true);
      await sleep(ms);
      await page.evaluate(change, false);
    };
    const dpadLeft = (on) => { window.testGamepad.buttons[14].pressed = on; };
    assert.equal(await turnsWhile(page, holding(dpadLeft, 500)), 0, 'not plugged in: nothing');
    await plug(true);
    assert.ok(!(await page.$eval('#gamepad', (e) => e.hidden)), 'the page names the gamepad\'s controls');
    assert.ok(await turnsWhile(page, holding(dpadLeft, 1000)) >= 5, 'the d-pad\'s left turns the view left');
    const stickRight = (on) => { window.testGamepad.axes[0] = on ? 0.9 : 0; };
    assert.ok(await turnsWhile(page, holding(stickRight, 1000)) <= -5, 'the left stick pushed right turns it right');
    await page.evaluate(stickRight, true);
    await plug(false);
    assert.equal(await turnsWhile(page, () => sleep(500)), 0, 'unplugged with the stick pushed: the view stands');
    await page.evaluate(stickRight, false);
    await plug(true);
    await holding((on) => { window.testGamepad.buttons[8].pressed = on; }, 200)();
    assert.equal(await until(() => notice(page), 2000), 'The flight has ended: Back was pressed on the gamepad.');
    await done(opened);
  });

  test('fullscreen shows the window alone, scaled to fit; Esc and the button leave it and the flight goes on', async () => {
    const opened = await open('index.html');
    const {page} = opened;
    assert.ok(await flyingWindow(page), 'the window shows');
    for (const leave of [() => page.keyboard.press('Escape', {delay: 100}), () => page.click('#leave')]) {
      await page.click('#fullscreen');
      assert.ok(await until(() => page.evaluate(() => document.fullscreenElement !== null), 3000), 'fullscreen');
      const viewport = await page.evaluate(() => [innerWidth, innerHeight]);
      const r = await until(async () => {
        const now = await shownRect(page);
        return now.width > WIN_W ? now : null;
      }, 2000);
      assert.ok(r && r.bottom <= viewport[1] && Math.abs(r.left + r.width / 2 - viewport[0] / 2) <= 1,
                `the window shows centred, scaled to fit (${JSON.stringify(r)} in ${viewport})`);
      assert.ok(await page.$eval('header', (h) => getComputedStyle(h).display === 'none'), 'the header is not shown');
      await leave();
      assert.ok(await until(() => page.evaluate(() => document.fullscreenElement === null), 3000), 'fullscreen is left');
      await sleep(500);
      assert.equal(await notice(page), null, 'the flight goes on');
      assert.ok((await windowPlace(page)).shown && (await shownRect(page)).width === WIN_W, 'the window, at 1x again');
    }
    await done(opened);
  });

  test('"Save picture" downloads the canvas as a PNG; "Record" for 2 s downloads a WebM clip of about 2 s', async () => {
    const opened = await open('index.html');
    const {page} = opened;
    assert.ok(await flyingWindow(page), 'the window shows');
    const downloaded = async (action) => {
      const [download] = await Promise.all([page.waitForEvent('download'), action()]);
      return [download.suggestedFilename(), fs.readFileSync(await download.path())];
    };
    let shown = null;
    const [pictureName, picture] = await downloaded(async () => {
      // The canvas as it stands when the button is pressed, read in the same turn.
      shown = Buffer.from(await page.evaluate(() => {
        document.getElementById('save').click();
        const c = document.getElementById('window');
        return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
      }));
    });
    const png = readPng(picture);
    assert.match(pictureName, /^dunmarrow-\d{8}-\d{6}\.png$/);
    assert.ok(png.width === WIN_W && png.height === WIN_H && png.rgba.equals(shown), 'the PNG holds the canvas\'s pixels');
    assert.equal(pixel(png, 0, 0)[3], 0, 'its cut-away corners are clear');

    await page.click('#record');
    await sleep(2000);
    const counter = await page.$eval('#elapsed', (e) => (e.hidden ? null : e.textContent));
    assert.ok(/0:0[12]$/.test(counter), `the time recorded shows (${counter})`);
    const [clipName, clip] = await downloaded(() => page.click('#record'));
    assert.match(clipName, /^dunmarrow-\d{8}-\d{6}\.webm$/);
    const played = await page.evaluate(async (bytes) => {
      const video = document.createElement('video');
      video.muted = true;
      video.src = URL.createObjectURL(new Blob([Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0))], {type: 'video/webm'}));
      await new Promise((resolve, reject) => { video.onloadedmetadata = resolve; video.onerror = () => reject(video.error); });
      // A recorded clip tells its length only once the end was looked for.
      video.currentTime = 1e9;
      await new Promise((resolve) => { video.onseeked = resolve; });
      return {width: video.videoWidth, height: video.videoHeight, duration: video.duration};
    }, clip.toString('base64'));
    assert.ok(played.width === WIN_W && played.height === WIN_H && played.duration > 1.6 && played.duration < 2.6,
              `Chromium plays the clip: ${JSON.stringify(played)}`);
    await done(opened);
  });
});

// ---- Worlds made on the page -------------------------------------------------------------

// The files of a zip that stores them as they are: name to bytes.
function storedFiles(zip) {
  const files = new Map();
  for (let at = 0; zip.readUInt32LE(at) === 0x04034b50;) {
    assert.equal(zip.readUInt16LE(at + 8), 0, 'the zip stores its files as they are');
    const size = zip.readUInt32LE(at + 18);
    const nameLength = zip.readUInt16LE(at + 26);
    const extra = zip.readUInt16LE(at + 28);
    const name = zip.subarray(at + 30, at + 30 + nameLength).toString();
    const start = at + 30 + nameLength + extra;
    files.set(name, zip.subarray(start, start + size));
    at = start + size;
  }
  return files;
}

// The pictures of the world the page flew last, as the worker made them.
async function madeWorld(page) {
  const files = await page.evaluate(async () => {
    const made = window.dunmarrowWorlds.last;
    const out = {};
    for (const [name, blob] of made.files) {
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      out[name] = btoa(text);
    }
    return out;
  });
  return new Map(Object.entries(files).map(([name, data]) => [name, Buffer.from(data, 'base64')]));
}

describe('worlds made on the page', () => {
  const LINKED_PASSES = [10, 60];
  const linked = (seed, size) => {
    const folder = path.join(WORK, `linked-${seed}-${size}`);
    if (!fs.existsSync(path.join(folder, 'banner2.jpg'))) {
      execFileSync(path.join(NATIVE, 'dunmarrow-worldgen'), ['--seed', String(seed), '--size', String(size), '--out', folder]);
    }
    return folder;
  };

  test('a link makes its world in the worker with the Linux generator\'s bytes and flies it as the replay does; ' +
       '"Download world" saves the seven pictures', async () => {
    const world = linked(7, 256);
    const script = '1-30 hold left\n40 click 1\n';
    const flight = testFlight(script, LINKED_PASSES);
    const run = await open('index.html?test#seed=7&size=256', {init: `window.dunmarrowTestFlight = ${JSON.stringify(flight)};`});
    const {page} = run;
    const dumps = replayWindow(world, script, 60, LINKED_PASSES.join(','), path.join(WORK, 'linked-replay'));
    for (const stop of LINKED_PASSES) {
      assert.equal(await page.evaluate(() => window.dunmarrowTest.stop()), stop, `the flight waits at pass ${stop}`);
      const expected = clearedToBlack(readPng(fs.readFileSync(path.join(dumps, `window-${String(stop).padStart(6, '0')}.png`))));
      assert.equal(await canvasHash(page), hashOf(expected), `at pass ${stop} the canvas is the replay's window image`);
      await page.evaluate(() => window.dunmarrowTest.resume());
    }
    const made = await madeWorld(page);
    for (const name of PICTURES) {
      assert.ok(made.get(name).equals(fs.readFileSync(path.join(world, name))), `${name} is the Linux generator's`);
    }
    await page.click('#worlds summary');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-world')]);
    assert.equal(download.suggestedFilename(), 'dunmarrow-world-7-256.zip');
    const zipped = storedFiles(fs.readFileSync(await download.path()));
    assert.deepEqual([...zipped.keys()], PICTURES, 'the zip holds the seven pictures');
    for (const name of PICTURES) assert.ok(zipped.get(name).equals(made.get(name)), `the zip's ${name} is the world's`);
    await done(run);
  });

  test('"New world" makes its world, puts it in the address and flies it; "Default world" goes back; bad addresses get a line',
       async () => {
    const run = await open('index.html');
    const {page} = run;
    await flyingWindow(page);
    await page.click('#worlds summary');
    await page.fill('#world-seed', '11');
    await page.selectOption('#world-size', '64');
    await page.click('#new-world');
    assert.equal(await page.evaluate(() => location.hash), '#seed=11&size=64', 'the address carries the world');
    const made = await until(() => page.evaluate(() => window.dunmarrowWorlds.last && window.dunmarrowWorlds.last.seed), 60000);
    assert.equal(made, 11, 'the world of seed 11 is made and flown');
    const world = linked(11, 64);
    const madeFiles = await madeWorld(page);
    assert.ok(madeFiles.get('altitude.jpg').equals(fs.readFileSync(path.join(world, 'altitude.jpg'))),
              'its height map is the Linux generator\'s');
    await page.click('#default-world');
    assert.equal(await page.evaluate(() => location.hash), '', 'the address carries no world');
    await flyingWindow(page);

    for (const [address, fault] of [['#seed=abc', 'seed "abc"'], ['#seed=7&size=100', 'size "100"'],
                                    ['#seed=99999999999', 'seed "99999999999"'], ['#size=64', 'names no seed']]) {
      await page.evaluate((a) => { location.hash = a; }, address);
      const line = await until(() => page.$eval('#world-note', (n) => (n.hidden ? null : n.textContent)), 5000);
      assert.ok(line && line.includes(fault) && line.endsWith('Flying the default world.'),
                `${address}: one line on the page (${line})`);
      await flyingWindow(page);
    }
    await done(run);
  });
});

describe('drops that forgive', () => {
  // Drops files on the page: [name, bytes] pairs.
  async function dropFiles(page, files) {
    const transfer = await page.evaluateHandle((list) => {
      const t = new DataTransfer();
      for (const f of list) t.items.add(new File([Uint8Array.from(atob(f.data), (c) => c.charCodeAt(0))], f.name));
      return t;
    }, files.map(([name, bytes]) => ({name, data: bytes.toString('base64')})));
    await page.dispatchEvent('body', 'drop', {dataTransfer: transfer});
  }
  const worldFile = (name) => fs.readFileSync(path.join(WORLDS, 'seed7', name));

  test('names in any case fly, other files are left out and named', async () => {
    const run = await open('index.html');
    const {page} = run;
    await flyingWindow(page);
    const files = PICTURES.map((name, i) => [i % 2 ? name.toUpperCase() : name.replace(/^./, (c) => c.toUpperCase()),
                                             worldFile(name)]);
    files.push(['notes.txt', Buffer.from('not a picture')], ['holiday.jpg', worldFile('skyd.jpg')]);
    await dropFiles(page, files);
    const line = await until(() => page.$eval('#world-note', (n) => (n.hidden ? null : n.textContent)), 5000);
    assert.equal(line, 'Left out 2 files that are not among the seven pictures: notes.txt, holiday.jpg.');
    await flyingWindow(page);
    assert.equal(await notice(page), null, 'the world of the seven flies');
    await done(run);
  });

  test('a drop that lacks pictures names every one, and offers the default world beside trying again', async () => {
    const run = await open('index.html');
    const {page} = run;
    await flyingWindow(page);
    await dropFiles(page, PICTURES.filter((name) => name !== 'skyd.jpg' && name !== 'banner2.jpg')
                                  .map((name) => [name, worldFile(name)]));
    const text = await until(() => notice(page), 15000);
    assert.ok(text && text.includes('skyd.jpg') && text.includes('banner2.jpg'), `both missing pictures are named: ${text}`);
    assert.equal(await page.$eval('#again', (b) => b.textContent), 'Try again');
    assert.equal(await page.$eval('#fly-default', (b) => b.hidden), false, '"Fly the default world" is offered');
    await page.click('#fly-default');
    await flyingWindow(page);
    assert.equal(await notice(page), null, 'the default world flies again');
    await done(run);
  });
});
