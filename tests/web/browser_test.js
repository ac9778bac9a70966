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
//   7. test mode: the flight of tests/wine/flight.txt ended by Esc draws, every 10
//      passes, a canvas equal to the Linux replay tool's window image at the same pass,
//      on the SIMD build (which chromium validates) and on the plain build; then the
//      pictures of another seed dropped on the page restart the flight, which equals the
//      replay's on those pictures, and so does the same world with 4:2:0 colour, chosen
//      with the page's file picker;
//   8. on a phone (390 x 844, touch, device scale 3) the window shows whole, as large as
//      fits, with the pad clear of it and the help naming the touch controls; fingers on
//      the pad hold the keys, several at once; a tap on Night lights its lamp, and so does
//      a tap on the page's own Night button; a tap on End asks for a second, which ends
//      the flight, and the pad goes; the emblem stays on the screen however far it is
//      dragged;
//   9. at 1280 x 800 the window shows at 1x, at 2x on request (clicks and the drag exact
//      there), kept for the next visit, and as large as fits; a resize places it again;
//  10. a mocked gamepad plugged in during the flight steers with its d-pad and stick, lets
//      go when unplugged, and ends the flight with Back;
//  11. fullscreen shows the window alone, scaled to fit; Esc and the page's button leave
//      it and the flight goes on;
//  12. "Save picture" downloads a PNG equal to the canvas, and F12 one too; "Record" for
//      2 s a WebM clip that Chromium plays, about 2 s long;
//  13. the page loads the build made with WebAssembly SIMD where the browser validates
//      SIMD and the plain build where it does not, and flies on either;
//  14. at 320 x 568, 390 x 844, 844 x 390, 568 x 320 and 768 x 1024 (touch) and 1280 x 800
//      (mouse), upright and sideways, the window is as large as its room allows and whole
//      on the screen, every control at least 44 x 44 CSS pixels, End apart from the
//      steering;
//  15. the address tells the truth: a dropped world takes the world out of the address
//      and says so, a reload flies the default world, "Download world" saves the dropped
//      pictures; a world made from a seed is in the address, a reload makes it again and
//      "Download world" saves the Linux generator's pictures;
//  16. installed and offline: after one visit the page, offline, opens and flies and
//      makes a new world; a changed site is taken at the next visit, whole, its old cache
//      deleted, but not while another page of the old version is open;
//  17. the Content-Security-Policy runs no inline script and no code made from a string,
//      and the page has its manifest with the program's icons.
//
// Where Chromium's own page process crashes (not the page's fault), a test says so and
// tries once more.
'use strict';

const assert = require('node:assert/strict');
const {after, before, describe, test: plainTest} = require('node:test');
const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const {chromium} = require('playwright-core');

const {serve, fileIn} = require('../../scripts/serve-web.js');
const {crashed, sleep, until} = require('./engines.js');
const {clearedToBlack, readJpeg, readPng} = require('./images.js');
const {testFlight} = require('./flight.js');
const {
  FACTS, PICTURES, WIN_W, WIN_H, VIEW, INITIAL_LAMPS, NIGHT_LAMPS, NIGHT, BAND, SKY_PERIOD, TURN_STEP, MAX_PASSES_PER_SECOND,
  SKY_SHOWN, PROBES, regionSpan, close, pixel, lampsAre, inView, inMeter, skyMatch, skyOffset, bandDifference,
  meterBar, terrainRows, hashOf, canvasHash: pageCanvasHash, canvasRows, imageOfRows,
} = require('./window_probes.js');

const SITE = required('DUNMARROW_WEB_SITE');
const NATIVE = required('DUNMARROW_NATIVE_BIN');
const WORLDS = required('DUNMARROW_WORLDS');
const WORK = required('DUNMARROW_WEB_WORK');
const REPLAY = path.join(NATIVE, 'dunmarrow-replay');

const FLIGHT = fs.readFileSync(path.join(__dirname, '..', 'wine', 'flight.txt'), 'utf8') + '400 hold esc\n';
const STOPS = Array.from({length: 39}, (_, i) => 10 * (i + 1));  // at 400 Esc ends the flight
const DESKTOP = {viewport: {width: 1280, height: 800}};

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (see the head of ${__filename})`);
  return value;
}


// A test that says so and runs once more when Chromium's own page process crashed under
// it; a second crash fails.
function test(name, ...rest) {
  const body = rest.pop();
  plainTest(name, ...rest, async (t) => {
    try {
      await body(t);
    } catch (error) {
      if (!crashed('chromium', error)) throw error;
      console.log(`# chromium's own process crashed (${String(error.message).split('\n')[0]}); trying once more`);
      await body(t);
    }
  });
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
//
// Also: flights/NAME.json, the test flights written into WORK/flights/; and the site as
// it is served while `changedSite` is set: index.html with a marker of the change, and
// the service worker of another version.
let changedSite = false;
const CHANGED_MARK = '<meta name="dunmarrow-test-change" content="changed">';
function route(requestPath) {
  if (requestPath.startsWith('/flights/')) return fileIn(path.join(WORK, 'flights'), requestPath.slice('/flights'.length));
  if (changedSite && (requestPath === '/index.html' || requestPath === '/')) {
    return Buffer.from(fs.readFileSync(path.join(SITE, 'index.html'), 'utf8').replace('<head>', `<head>\n${CHANGED_MARK}`));
  }
  if (changedSite && requestPath === '/dunmarrow-sw.js') {
    return Buffer.from(fs.readFileSync(path.join(SITE, 'dunmarrow-sw.js'), 'utf8')
      .replace(/^const VERSION = '([0-9a-f]+)';$/m, "const VERSION = '$1-changed';"));
  }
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
  // The skies and the banners by their roles.
  for (const {role, name} of FACTS.pictures) pictures[role] = readJpeg(path.join(SITE, name));
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// A new page on `address`, with the problems it reports: page errors, console errors
// (those `expected` allows aside) and failed requests. The page's service worker is
// kept out unless `offline` asks for it (tests of flights offline).
async function open(address, {init, expected = () => false, device = DESKTOP, offline = false, bypassCSP = false} = {}) {
  const context = await browser.newContext({...device, serviceWorkers: offline ? 'allow' : 'block', bypassCSP});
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
  return imageOfRows(rows, await page.evaluate(canvasRows, rows));
}

const canvasHash = (page) => page.evaluate(pageCanvasHash);

async function notice(page) {
  return page.$eval('#notice', (n) => (n.hidden ? null : document.getElementById('notice-text').textContent));
}

// A test flight of `passes` passes of `script`, waiting at `stops`, as the init script
// that hands it to the page's test mode.
const flightScript = (script, passes, stops) =>
  `window.dunmarrowTestFlight = ${JSON.stringify(testFlight(REPLAY, script, passes, stops))};`;

// The replay's window image at `stop`, clear pixels taken as black.
const replayImage = (dumps, stop) =>
  clearedToBlack(readPng(fs.readFileSync(path.join(dumps, `window-${String(stop).padStart(6, '0')}.png`))));

// The flight on `page` waits at each of `stops`, its canvas the replay's window image there.
async function sameAsReplay(page, dumps, stops, what) {
  await page.waitForFunction(() => window.dunmarrowTest);  // the test mode is a module the page loads
  for (const stop of stops) {
    const pass = await page.evaluate(() => Promise.race([window.dunmarrowTest.stop(),
                                                         new Promise((r) => setTimeout(() => r(null), 30000))]));
    assert.equal(pass, stop, `${what}: the flight waits at pass ${stop} (the page says: ${await notice(page)})`);
    const expected = replayImage(dumps, stop);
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
}

// A tool of the bar: on a small screen it sits in the menu, which opens first.
async function tool(page, selector) {
  if (await page.$eval('#menu-button', (b) => getComputedStyle(b).display !== 'none') &&
      await page.$eval('#bar', (b) => !b.classList.contains('open'))) {
    await page.click('#menu-button');
  }
  await page.click(selector);
}

// ---- What the window shows -----------------------------------------------------------------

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
    try {
      const place = await windowPlace(page);
      if (!place.shown) return null;
      const shot = await canvas(page);
      return lampsAre(shot, INITIAL_LAMPS) ? [place, shot] : null;
    } catch (error) {
      if (/context was destroyed|navigat/i.test(error.message)) return null;  // the page opens anew
      throw error;
    }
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
    const room = await shownRect(page, '#stage');
    assert.ok(Math.abs(place.x - (room.left + (room.width - WIN_W) / 2)) <= 1 &&
              Math.abs(place.y - (room.top + (room.height - WIN_H) / 2)) <= 1,
              `the window is centred in its room on the page (at ${place.x}, ${place.y} in ${JSON.stringify(room)})`);

    // Skin and lamps, away from the view and the meter, equal the replay's window image.
    const replay = replayWindow(NATIVE, '', 1, '1', path.join(WORK, 'first-pass'));
    const image = clearedToBlack(readPng(fs.readFileSync(path.join(replay, 'window-000001.png'))));
    let compared = 0, differing = 0;
    for (let y = 0; y < WIN_H; y++) {
      for (let x = 0; x < WIN_W; x++) {
        if (inView(x, y) || inMeter(x, y)) continue;
        compared += 1;
        if (!close(pixel(shot, x, y), pixel(image, x, y), 0) || pixel(shot, x, y)[3] !== pixel(image, x, y)[3]) {
          differing += 1;
        }
      }
    }
    assert.ok(compared > 20000 && differing === 0, `${differing} of ${compared} skin pixels differ from the replay's`);

    // On the screen the page shows through the cut-away corners.
    await page.evaluate(() => document.body.style.setProperty('background', '#ff00ff', 'important'));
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
    const watched = [[13, 41], [VIEW.y, VIEW.y + 40], [BAND.top, BAND.bottom], [VIEW.y + VIEW.height - 60, VIEW.y + VIEW.height]];
    while (Date.now() < appeared + 20000) {
      const shot = await canvas(page, watched);
      const t = (shot.taken - appeared) / 1000;
      const differences = [bandDifference(shot, pictures.banner1), bandDifference(shot, pictures.banner2)];
      differences.forEach((d, k) => { closest[k] = Math.min(closest[k], d); });
      if (previous) {
        pairs += 1;
        if (!terrainRows(shot).equals(terrainRows(previous))) changes += 1;
      }
      if (pairs <= 3) skySteady = skySteady && skyMatch(shot, pictures.daySky, 0) > SKY_SHOWN;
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
    const sky = pictures.daySky;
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

    await page.mouse.click(place.x + NIGHT[0], place.y + NIGHT[1]);
    assert.ok(await until(async () => lampsAre(await canvas(page), NIGHT_LAMPS), 5000),
              'after a click on Night the Night lamp is light and the Day lamp dark');
    const night = await until(async () => {
      const shot = await canvas(page);
      return skyMatch(shot, pictures.nightSky, settled[0]) > SKY_SHOWN ? shot : null;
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
    await tool(page, '#close');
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
      const context = await browser.newContext({...DESKTOP, serviceWorkers: 'block'});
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
      const run = await open(`turned-${orientation}-${which}/index.html?test`, {init: flightScript(turnScript, 20, turnStops)});
      await sameAsReplay(run.page, dumps, turnStops, `Exif orientation ${orientation} on the ${which}`);
      await done(run);
    });
  }

  test('the flight, and worlds dropped on the page or chosen, draw the replay\'s window images at the same passes, ' +
       'on the SIMD and the plain build', async () => {
    const init = flightScript(FLIGHT, 400, STOPS);
    const worlds = [['the default world', NATIVE, null], ['a world of seed 7, dropped', path.join(WORLDS, 'seed7'), drop],
                    ['the same world with 4:2:0 colour, chosen with the page\'s button', path.join(WORLDS, 'seed7-420'),
                     choose]];
    const dumps = worlds.map(([, world], k) => replayWindow(world, FLIGHT, 400, STOPS.join(','), path.join(WORK, `test-mode-${k}`)));
    for (const [address, build] of [['index.html?test', 'SIMD'], ['index.html?test&build=plain', 'plain']]) {
      const run = await open(address, {init});
      const {page} = run;
      for (const [k, [what, world, bring]] of worlds.entries()) {
        if (bring) await bring(page, world);
        await sameAsReplay(page, dumps[k], STOPS, `${build} build, ${what}`);
        assert.equal(await until(() => notice(page), 5000), 'The flight has ended: Esc was pressed.',
                     `${build} build, ${what}: Esc at pass 400 ends the flight`);
        if (build === 'plain') break;  // the plain build's drops are the SIMD build's
      }
      const programs = await page.evaluate(() => performance.getEntriesByType('resource')
        .map((r) => new URL(r.name).pathname.split('/').pop()).filter((n) => /^dunmarrow(-simd)?\.wasm$/.test(n)));
      assert.deepEqual(programs, [build === 'SIMD' ? 'dunmarrow-simd.wasm' : 'dunmarrow.wasm'], `the ${build} build flew`);
      await done(run);
    }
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
    const a = skyOffset(await canvas(page), pictures.daySky);
    await sleep(150);
    const b = skyOffset(await canvas(page), pictures.daySky);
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
async function centreOf(page, selector) {
  const r = await shownRect(page, selector);
  return [r.left + r.width / 2, r.top + r.height / 2];
}
const padPoint = (page, label) => centreOf(page, `#pad button[aria-label="${label}"]`);
const shown = (page, selector) => page.$eval(selector, (e) => getComputedStyle(e).display !== 'none' && !e.hidden &&
                                                         e.getBoundingClientRect().width > 0);

// The window is whole on the screen and as large as its room on the page allows (or, with
// `largest`, the largest scale it may take).
async function asLargeAsFits(page, largest = Infinity) {
  const [r, room, viewport] = [await shownRect(page), await shownRect(page, '#stage'),
                               await page.evaluate(() => [innerWidth, innerHeight])];
  const fit = Math.min(room.width / WIN_W, room.height / WIN_H, largest);
  return r.left >= -0.5 && r.top >= -0.5 && r.right <= viewport[0] + 0.5 && r.bottom <= viewport[1] + 0.5 &&
    Math.abs(r.width - WIN_W * fit) <= 1 && Math.abs(r.width / r.height - WIN_W / WIN_H) < 0.01 ? r : null;
}

describe('the page on every screen and in every hand', () => {
  test('on a phone the whole window shows above the pad, whose buttons steer; End asks for a second tap', async () => {
    const opened = await open('index.html', {device: PHONE});
    const {page, context} = opened;
    assert.ok(await flyingWindow(page), 'the window shows');
    const windowRect = await until(() => asLargeAsFits(page), 2000);
    assert.ok(windowRect, `the window shows whole on the screen, as large as fits (${JSON.stringify(await shownRect(page))})`);
    const padRect = await shownRect(page, '#pad');
    assert.ok(padRect.height > 0 && !overlap(windowRect, padRect), 'the pad shows, clear of the window');
    await tool(page, '#help-button');
    const words = await page.$eval('#touch-controls', (t) => (getComputedStyle(t).display === 'none' ? '' : t.textContent));
    assert.ok(/\u25C0/.test(words) && /End/.test(words) && /twice/.test(words), `the help names the touch controls: ${words}`);
    await page.click('#help-close');

    const cdp = await context.newCDPSession(page);
    const [left, right] = [await padPoint(page, 'Turn left'), await padPoint(page, 'Turn right')];
    const held = async (points, ms) => {
      await touch(cdp, points);
      await sleep(ms);
      await touch(cdp, []);
    };
    assert.equal(await turnsWhile(page, () => held([left, right], 800)), 0,
                 'two fingers on left and right: both count, and cancel');
    assert.ok(await turnsWhile(page, () => held([left], 1000)) >= 5, 'a finger held on left turns the view left');

    const [nx, ny] = screenPoint(windowRect, NIGHT);
    await page.touchscreen.tap(nx, ny);
    assert.ok(await until(async () => lampsAre(await canvas(page), NIGHT_LAMPS), 5000), 'a tap on Night lights its lamp');
    assert.equal(await page.$eval('#options button:nth-child(2)', (b) => [b.textContent, b.getAttribute('aria-pressed')].join()),
                 'Night,true', 'the page\'s own Night button shows its lamp');
    // The page's own Waves button: the window's Waves lamp goes out, as with a click on the window.
    await page.touchscreen.tap(...await centreOf(page, '#options button:nth-child(5)'));
    const wavesOff = NIGHT_LAMPS.map((level, i) => (i === PROBES.buttons.waves ? PROBES.lampLevels.off : level));
    assert.ok(await until(async () => lampsAre(await canvas(page), wavesOff), 5000), 'a tap on the page\'s Waves puts out its lamp');
    assert.equal(await page.$eval('#options button:nth-child(5)', (b) => b.getAttribute('aria-pressed')), 'false');

    const drag = async (by) => {
      const start = await windowPlace(page);
      const [ex, ey] = screenPoint(await shownRect(page), PROBES.dragStart);
      await touch(cdp, [[ex, ey]]);
      for (let k = 1; k <= 10; k++) {
        await cdp.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: [{x: ex + by[0] * k / 10, y: ey + by[1] * k / 10, id: 0}]});
        await sleep(30);
      }
      await touch(cdp, []);
      return start;
    };
    const start = await drag([60, 20]);
    assert.ok(await until(async () => {
      const now = await windowPlace(page);
      return now.x === start.x + 60 && now.y === start.y + 20;
    }, 5000), 'a finger dragging the emblem moves the window as the finger went');
    assert.deepEqual(await shownRect(page, '#pad'), padRect, 'the window dragged partly off the screen: the page keeps its scale');
    // However far it is dragged, the emblem stays on the screen.
    for (const by of [[-1000, 0], [0, 2000], [2000, -2000]]) {
      await drag(by);
      await sleep(300);
      const w = await shownRect(page);
      const s = w.width / WIN_W;
      const [ex, ey] = [w.left + PROBES.dragStart[0] * s, w.top + PROBES.dragStart[1] * s];
      assert.ok(ex >= 0 && ex <= 390 && ey >= 0 && ey <= 844, `dragged by ${by}: the emblem stays on the screen (${ex}, ${ey})`);
    }

    // End: a tap asks for a second; the second ends the flight, and the pad goes.
    const end = await centreOf(page, '#end');
    assert.ok(!overlap(await shownRect(page, '#end'), padRect), 'End stands apart from the steering');
    await held([end], 100);
    assert.equal(await page.$eval('#end', (b) => b.textContent), 'Tap again to end');
    await sleep(500);
    assert.equal(await notice(page), null, 'one tap on End does not end the flight');
    await held([end], 100);
    assert.equal(await until(() => notice(page), 2000), 'The flight has ended: End was pressed on the pad.');
    assert.equal((await windowPlace(page)).shown, false, 'the window is gone');
    assert.ok(!(await shown(page, '#pad')) && !(await shown(page, '#end')) && !(await shown(page, '#options')),
              'the pad, End and the options go with the flight');
    // A finger held on End ends the flight too.
    await page.click('#again');
    assert.ok(await flyingWindow(page), '"Fly again" flies again');
    await held([await centreOf(page, '#end')], 900);
    assert.equal(await until(() => notice(page), 2000), 'The flight has ended: End was pressed on the pad.');
    await done(opened);
  });

  test('a large screen shows 1x, or 2x or as large as fits on request, kept for the next visit; a resize places it again',
       async () => {
    const opened = await open('index.html');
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
    const [nx, ny] = screenPoint(twice, NIGHT);
    await page.mouse.click(nx, ny);
    assert.ok(await until(async () => lampsAre(await canvas(page), NIGHT_LAMPS), 5000), 'a click on Night at 2x');
    const start = await windowPlace(page);
    const [ex, ey] = screenPoint(twice, PROBES.dragStart);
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
    const room = await shownRect(page, '#stage');
    assert.ok(fit && Math.abs(fit.height - room.height) <= 1 && fit.top >= room.top - 0.5 && fit.right <= 1280,
              `"Fit" fills the room (${JSON.stringify(fit)} in ${JSON.stringify(room)})`);
    assert.ok(await page.$eval('#window', (c) => c.classList.contains('smooth')), 'a scale that is not whole is smoothed');

    await page.click('#scale button[data-scale="1"]');
    for (const viewport of [{width: 700, height: 560}, {width: 1280, height: 800}]) {
      await page.setViewportSize(viewport);
      assert.ok(await until(() => centred(viewport, WIN_W), 2000), `resized to ${viewport.width} x ${viewport.height}: centred`);
    }
    await page.setViewportSize({width: 320, height: 600});
    const small = await until(async () => {
      const r = await shownRect(page);
      return r.width <= 320 && r.left >= 0 && r.right <= 320 && r.bottom <= 600 ? r : null;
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
      assert.ok(await page.$eval('#bar', (h) => getComputedStyle(h).display === 'none'), 'the bar is not shown');
      await leave();
      assert.ok(await until(() => page.evaluate(() => document.fullscreenElement === null), 3000), 'fullscreen is left');
      await sleep(500);
      assert.equal(await notice(page), null, 'the flight goes on');
      assert.ok((await windowPlace(page)).shown && (await shownRect(page)).width === WIN_W, 'the window, at 1x again');
    }
    await done(opened);
  });

  test('"Save picture" and F12 download the canvas as a PNG; "Record" for 2 s downloads a WebM clip of about 2 s', async () => {
    // The clip is played from a blob: address, which the page's own policy allows no media from.
    const opened = await open('index.html', {bypassCSP: true});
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
    const [keptName, kept] = await downloaded(() => page.keyboard.press('F12'));
    assert.match(keptName, /^dunmarrow-\d{8}-\d{6}\.png$/, 'F12 keeps a picture of the window too');
    assert.deepEqual([readPng(kept).width, readPng(kept).height], [WIN_W, WIN_H]);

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

// The pictures of the world the page made last, as the worker made them.
async function madeWorld(page) {
  const files = await page.evaluate(async () => {
    const {madeLast} = await import(new URL('dunmarrow-worlds.js', location.href).href);
    const made = madeLast();
    if (!made) return null;
    const out = {seed: made.seed};
    for (const [name, blob] of made.files) {
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      out[name] = btoa(text);
    }
    return out;
  });
  if (!files) return null;
  const seed = files.seed;
  delete files.seed;
  return Object.assign(new Map(Object.entries(files).map(([name, data]) => [name, Buffer.from(data, 'base64')])), {seed});
}

// "Download world": the zip's name and its files.
async function downloadWorld(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), tool(page, '#download-world')]);
  return [download.suggestedFilename(), storedFiles(fs.readFileSync(await download.path()))];
}

// "New world" of `seed` and `size`, made.
async function newWorld(page, seed, size) {
  await tool(page, '#new-world-open');
  await page.fill('#world-seed', String(seed));
  await page.selectOption('#world-size', String(size));
  await page.click('#new-world');
}

const worldNote = (page) => page.$eval('#world-note', (n) => (n.hidden ? null : n.textContent));
const address = (page) => page.evaluate(() => location.hash);

const linked = (seed, size) => {
  const folder = path.join(WORK, `linked-${seed}-${size}`);
  if (!fs.existsSync(path.join(folder, 'banner2.jpg'))) {
    execFileSync(path.join(NATIVE, 'dunmarrow-worldgen'), ['--seed', String(seed), '--size', String(size), '--out', folder]);
  }
  return folder;
};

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

describe('worlds made on the page', () => {
  const LINKED_PASSES = [10, 60];

  test('a link makes its world in the worker with the Linux generator\'s bytes and flies it as the replay does; ' +
       '"Download world" saves the seven pictures', async () => {
    const world = linked(7, 256);
    const script = '1-30 hold left\n40 click 1\n';
    const run = await open('index.html?test#seed=7&size=256', {init: flightScript(script, 60, LINKED_PASSES)});
    const {page} = run;
    const dumps = replayWindow(world, script, 60, LINKED_PASSES.join(','), path.join(WORK, 'linked-replay'));
    await sameAsReplay(page, dumps, LINKED_PASSES, 'the world of seed 7, 256 x 256');
    const made = await madeWorld(page);
    for (const name of PICTURES) {
      assert.ok(made.get(name).equals(fs.readFileSync(path.join(world, name))), `${name} is the Linux generator's`);
    }
    const [name, zipped] = await downloadWorld(page);
    assert.equal(name, 'dunmarrow-world-7-256.zip');
    assert.deepEqual([...zipped.keys()], PICTURES, 'the zip holds the seven pictures');
    for (const picture of PICTURES) assert.ok(zipped.get(picture).equals(made.get(picture)), `the zip's ${picture} is the world's`);
    await done(run);
  });

  test('"New world" makes its world, puts it in the address and flies it; "Default world" goes back; bad addresses get a line',
       async () => {
    const run = await open('index.html');
    const {page} = run;
    await flyingWindow(page);
    await newWorld(page, 11, 64);
    assert.equal(await address(page), '#seed=11&size=64', 'the address carries the world');
    const made = await until(() => madeWorld(page), 60000, 200);
    assert.equal(made && made.seed, 11, 'the world of seed 11 is made and flown');
    const world = linked(11, 64);
    assert.ok(made.get('altitude.jpg').equals(fs.readFileSync(path.join(world, 'altitude.jpg'))),
              'its height map is the Linux generator\'s');
    await tool(page, '#default-world');
    assert.equal(await address(page), '', 'the address carries no world');
    await flyingWindow(page);

    for (const [hash, fault] of [['#seed=abc', 'seed "abc"'], ['#seed=7&size=100', 'size "100"'],
                                 ['#seed=99999999999', 'seed "99999999999"'], ['#size=64', 'names no seed']]) {
      await page.evaluate((a) => { location.hash = a; }, hash);
      const line = await until(() => worldNote(page), 5000);
      assert.ok(line && line.includes(fault) && line.endsWith('Flying the default world.'), `${hash}: one line on the page (${line})`);
      await flyingWindow(page);
    }
    await done(run);
  });
});

describe('a link that tells the truth', () => {
  test('a dropped world takes the world out of the address and says so; a reload flies the default world; ' +
       '"Download world" saves the dropped pictures', async () => {
    const run = await open('index.html?test#seed=11&size=64', {init: flightScript('', 100000, [10])});
    const {page} = run;
    await page.waitForFunction(() => window.dunmarrowTest);
    assert.equal(await page.evaluate(() => window.dunmarrowTest.stop()), 10, 'the world of the address flies');
    await page.evaluate(() => window.dunmarrowTest.resume());
    await dropFiles(page, PICTURES.map((name) => [name.toUpperCase(), worldFile(name)]));
    const dumps = replayWindow(path.join(WORLDS, 'seed7'), '', 30, '10,30', path.join(WORK, 'truth-dropped'));
    await sameAsReplay(page, dumps, [10], 'the dropped world');
    assert.equal(await address(page), '', 'the address carries no world');
    assert.match(await worldNote(page), /your own pictures.*"Download world" saves it/, 'the page says how to share it');
    const [name, zipped] = await downloadWorld(page);
    assert.equal(name, 'dunmarrow-world-yours.zip');
    assert.deepEqual([...zipped.keys()], PICTURES, 'the zip holds the seven pictures by their names');
    for (const picture of PICTURES) assert.ok(zipped.get(picture).equals(worldFile(picture)), `the zip's ${picture} is the one dropped`);

    await page.reload();
    const defaults = replayWindow(NATIVE, '', 30, '10,30', path.join(WORK, 'truth-default'));
    await sameAsReplay(page, defaults, [10], 'after a reload');
    const [defaultName, defaultZip] = await downloadWorld(page);
    assert.equal(defaultName, 'dunmarrow-world-default.zip');
    for (const picture of PICTURES) {
      assert.ok(defaultZip.get(picture).equals(fs.readFileSync(path.join(SITE, picture))), `the default world's ${picture}`);
    }
    await done(run);
  });

  test('a world made from a seed is in the address; a reload makes it again, byte for byte', async () => {
    const run = await open('index.html');
    const {page} = run;
    await flyingWindow(page);
    await newWorld(page, 12, 64);
    assert.equal((await until(() => madeWorld(page), 60000, 200)).seed, 12);
    await page.reload();
    assert.equal(await address(page), '#seed=12&size=64', 'the address still carries the world');
    const again = await until(() => madeWorld(page), 60000, 200);
    const world = linked(12, 64);
    const [name, zipped] = await downloadWorld(page);
    assert.equal(name, 'dunmarrow-world-12-64.zip');
    for (const picture of PICTURES) {
      assert.ok(again.get(picture).equals(fs.readFileSync(path.join(world, picture))) &&
                zipped.get(picture).equals(again.get(picture)), `after the reload ${picture} is the Linux generator's`);
    }
    await done(run);
  });
});

describe('drops that forgive', () => {
  test('names in any case fly, other files are left out and named', async () => {
    const run = await open('index.html');
    const {page} = run;
    await flyingWindow(page);
    const files = PICTURES.map((name, i) => [i % 2 ? name.toUpperCase() : name.replace(/^./, (c) => c.toUpperCase()),
                                             worldFile(name)]);
    files.push(['notes.txt', Buffer.from('not a picture')], ['holiday.jpg', worldFile('skyd.jpg')]);
    await dropFiles(page, files);
    const line = await until(() => worldNote(page), 5000);
    assert.ok(line.startsWith('Left out 2 files that are not among the seven pictures: notes.txt, holiday.jpg.'), line);
    await flyingWindow(page);
    assert.equal(await notice(page), null, 'the world of the seven flies');
    await done(run);
  });

  test('a drop that lacks pictures names every one; "Try again" opens the chooser, beside the default world', async () => {
    const run = await open('index.html');
    const {page} = run;
    await flyingWindow(page);
    await dropFiles(page, PICTURES.filter((name) => name !== 'skyd.jpg' && name !== 'banner2.jpg')
                                  .map((name) => [name, worldFile(name)]));
    const text = await until(() => notice(page), 15000);
    assert.ok(text && text.includes('skyd.jpg') && text.includes('banner2.jpg'), `both missing pictures are named: ${text}`);
    assert.equal(await page.$eval('#again', (b) => b.textContent), 'Try again');
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#again')]);
    assert.ok(chooser.isMultiple(), '"Try again" opens the chooser for several files');
    await chooser.setFiles(PICTURES.map((name) => path.join(WORLDS, 'seed7', name)));
    await flyingWindow(page);
    assert.equal(await notice(page), null, 'the pictures chosen fly');
    assert.equal(await address(page), '', 'and the address carries no world');

    await dropFiles(page, [['altitude.jpg', worldFile('altitude.jpg')]]);
    assert.ok(await until(() => notice(page), 15000));
    assert.equal(await page.$eval('#fly-default', (b) => b.hidden), false, '"Fly the default world" is offered');
    await page.click('#fly-default');
    await flyingWindow(page);
    assert.equal(await notice(page), null, 'the default world flies again');
    await done(run);
  });
});

// ---- Every size, upright and sideways -------------------------------------------------------

const TOUCH = (width, height) => ({viewport: {width, height}, isMobile: true, hasTouch: true, deviceScaleFactor: 2});
const SIZES = [['a small phone', TOUCH(320, 568)], ['a phone', TOUCH(390, 844)], ['a phone held sideways', TOUCH(844, 390)],
               ['a small phone held sideways', TOUCH(568, 320)], ['a tablet', TOUCH(768, 1024)], ['a desktop', DESKTOP]];

// Every control the page shows, with its size: [what, width, height].
const controls = (page) => page.evaluate(() => Array.from(document.querySelectorAll('button, select, input, [role="button"]'))
  .filter((e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden')
  .map((e) => {
    const r = e.getBoundingClientRect();
    return [e.id || e.getAttribute('aria-label') || e.textContent.trim(), r.width, r.height];
  }));

describe('the page at every size', () => {
  for (const [what, device] of SIZES) {
    test(`on ${what} (${device.viewport.width} x ${device.viewport.height}) the window is as large as fits, ` +
         'every control a finger\'s size', async () => {
      const run = await open('index.html', {device});
      const {page} = run;
      assert.ok(await flyingWindow(page), 'the window flies');
      // With a mouse the window shows at 1x where that fits (the Size buttons choose more).
      const fitted = await until(() => (device.isMobile ? asLargeAsFits(page) : asLargeAsFits(page, 1)), 3000);
      const room = await shownRect(page, '#stage');
      assert.ok(fitted, `the window is whole on the screen and as large as its room allows (${JSON.stringify(await shownRect(page))} ` +
                        `in ${JSON.stringify(room)})`);
      // The room is what the page leaves: at most the bar, the notes, the options and the pad.
      const {width, height} = device.viewport;
      if (device.isMobile) {
        const limit = fitted.width >= width - 1 ? 'width' : 'height';
        assert.ok(limit === 'width' || room.height >= height - (width < height ? 250 : 8),
                  `the window takes the screen's ${limit} (${JSON.stringify(room)})`);
      }
      const small = (await controls(page)).filter(([, w, h]) => w < 44 || h < 44);
      assert.deepEqual(small, [], 'every control shown is at least 44 x 44');
      if (device.isMobile && width < 1024) {
        assert.ok(await shown(page, '#menu-button') && !(await shown(page, '#save')), 'the bar\'s tools are in the menu');
        await page.click('#menu-button');
        const menu = (await controls(page)).filter(([, w, h]) => w < 44 || h < 44);
        assert.deepEqual(menu, [], 'every control of the open menu is at least 44 x 44');
        await page.click('#menu-button');
      }
      assert.equal((await page.$$('#options button')).length, 5, 'the window\'s five options have buttons of the page');
      // Fullscreen where it makes the window larger: not upright on a narrow screen, where
      // the window is as wide as the screen already.
      assert.equal(await shown(page, '#fullscreen'), !(width < height && width < 1024),
                   'fullscreen is offered where it helps');
      if (device.isMobile) {
        const end = await shownRect(page, '#end');
        for (const label of ['Turn left', 'Turn right', 'Faster', 'Slower']) {
          const r = await shownRect(page, `#pad button[aria-label="${label}"]`);
          const gap = Math.max(r.left - end.right, end.left - r.right, r.top - end.bottom, end.top - r.bottom);
          assert.ok(gap >= 40, `End stands apart from ${label} (${gap} px)`);
        }
      }
      if (process.env.DUNMARROW_SCREENSHOTS) {
        await page.screenshot({path: path.join(process.env.DUNMARROW_SCREENSHOTS,
                                               `page-${width}x${height}.png`), scale: 'css'});
      }
      await done(run);
    });
  }
});

// ---- Installed and offline ---------------------------------------------------------------------

// The page's service worker keeps the site: the page is controlled by it, its cache whole.
async function keptOffline(page) {
  return until(() => page.evaluate(async () => {
    if (!navigator.serviceWorker.controller) return null;
    const names = await caches.keys();
    const kept = names.length === 1 ? (await (await caches.open(names[0])).keys()).length : 0;
    return kept > 20 ? names : null;
  }), 60000, 250);
}

describe('installed and offline', () => {
  test('the manifest names the app and its icons; the policy runs no inline script and no code made from a string',
       async () => {
    const run = await open('index.html', {expected: (m) => /Content Security Policy|Content-Security-Policy/.test(m.text())});
    const {page} = run;
    await flyingWindow(page);
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      return (await fetch(link.href)).json();
    });
    assert.equal(manifest.name, 'Dunmarrow');
    assert.equal(manifest.display, 'standalone');
    assert.equal(manifest.orientation, 'any');
    const icons = manifest.icons.map((icon) => `${icon.sizes} ${icon.purpose}`).sort();
    assert.deepEqual(icons, ['192x192 any', '512x512 any', '512x512 maskable']);
    for (const icon of manifest.icons) {
      const png = readPng(fs.readFileSync(path.join(SITE, icon.src)));
      assert.equal(`${png.width}x${png.height}`, icon.sizes, `${icon.src} is ${icon.sizes}`);
      const corner = pixel(png, 0, 0)[3];
      assert.equal(corner, icon.purpose === 'maskable' ? 255 : 0, `${icon.src}: ${icon.purpose === 'maskable' ? 'no' : 'a'} clear corner`);
    }
    // (The test's own code runs as the browser's tools run it, which the policy lets be:
    // the inline script and the timer's string are the page's own to run, or not.)
    const blocked = await page.evaluate(async () => {
      const script = document.createElement('script');
      script.textContent = 'window.inlineRan = true;';
      document.body.append(script);
      setTimeout('window.stringRan = true;', 0);
      await new Promise((r) => setTimeout(r, 200));
      return {inline: window.inlineRan === true, made: window.stringRan === true};
    });
    assert.deepEqual(blocked, {inline: false, made: false}, 'no inline script and no code made from a string runs');
    await done(run);
  });

  test('after one visit the page opens, flies and makes a world offline; a changed site is taken at the next visit, ' +
       'whole, and not while another page of the old one is open', async () => {
    changedSite = false;
    const run = await open('index.html', {offline: true});
    const {page, context} = run;
    assert.ok(await flyingWindow(page), 'the page flies');
    const [firstCache] = await keptOffline(page) || [];
    assert.ok(firstCache, 'the site is kept in one cache');

    await context.setOffline(true);
    await page.reload();
    assert.ok(await flyingWindow(page), 'offline, a reload flies');
    await newWorld(page, 11, 64);
    const made = await until(() => madeWorld(page), 60000, 200);
    assert.ok(made && made.get('altitude.jpg').equals(fs.readFileSync(path.join(linked(11, 64), 'altitude.jpg'))),
              'offline, "New world" makes the Linux generator\'s world');
    await context.setOffline(false);

    // A second page of the old version stays open: the new one waits.
    const other = await context.newPage();
    await other.goto(new URL('index.html', base).href);
    changedSite = true;
    await page.goto(new URL('index.html', base).href);
    assert.ok(await flyingWindow(page), 'the page flies');
    assert.equal(await page.$('meta[name="dunmarrow-test-change"]'), null, 'with another page open, the old version stays');
    assert.ok((await page.evaluate(() => caches.keys())).includes(firstCache), 'and so does its cache');

    await other.close();
    await page.goto(new URL('index.html', base).href);
    assert.ok(await until(() => page.$('meta[name="dunmarrow-test-change"]').catch(() => null), 30000),
              'the next visit takes the changed site');
    await page.waitForLoadState();
    assert.ok(await flyingWindow(page), 'and flies');
    const caches = await keptOffline(page);
    assert.ok(caches && caches[0] !== firstCache && caches[0].endsWith('-changed'), `one cache, the new version's (${caches})`);
    changedSite = false;
    await done(run);
  });
});
