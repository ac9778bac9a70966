// The page in every browser engine the tests drive (tests/web/engines.js): Firefox ESR and
// WebKitGTK as well as Chromium, which tests/web/browser_test.js tests at length.
//
//   DUNMARROW_WEB_SITE=DIR DUNMARROW_NATIVE_BIN=DIR DUNMARROW_WORLDS=DIR DUNMARROW_WEB_WORK=DIR \
//     [DUNMARROW_ENGINES=firefox,webkit] node --test tests/web/engines_test.js
//
// The folders are browser_test.js's. In each engine:
//   1. the test mode's flight of tests/wine/flight.txt ended by Esc draws, every 10
//      passes, a canvas equal to the Linux replay tool's window image at the same pass,
//      on the build with WebAssembly SIMD and on the plain build;
//   2. holding Left turns the sky by whole steps; a click on the window's Night lights
//      its lamp;
//   3. "New world" of a 64 x 64 world makes the Linux generator's pictures byte for
//      byte;
//   4. a drop that lacks two pictures names both, and "Try again" opens the chooser.
// Where the engine's own process crashes (not the page), the test says so and tries
// once more with the engine started again; a second crash fails.
'use strict';

const assert = require('node:assert/strict');
const {after, before, describe, test} = require('node:test');
const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');

const {crashed, launch, sleep, until} = require('./engines.js');
const {testFlight} = require('./flight.js');
const {clearedToBlack, readJpeg, readPng} = require('./images.js');
const probes = require('./window_probes.js');
const {PICTURES} = probes;
const {serve, fileIn} = require('../../scripts/serve-web.js');

const required = (name) => process.env[name] || assert.fail(`${name} is not set (see the head of ${__filename})`);
const SITE = required('DUNMARROW_WEB_SITE');
const NATIVE = required('DUNMARROW_NATIVE_BIN');
const WORLDS = required('DUNMARROW_WORLDS');
const WORK = required('DUNMARROW_WEB_WORK');
const ENGINES = (process.env.DUNMARROW_ENGINES || 'firefox,webkit').split(',').filter(Boolean);
const FLIGHT = fs.readFileSync(path.join(__dirname, '..', 'wine', 'flight.txt'), 'utf8') + '400 hold esc\n';
const FLIGHT_PASSES = 400;
const STOPS = Array.from({length: 39}, (_, i) => 10 * (i + 1));
const SIZE = {width: 1280, height: 860};

const work = path.join(WORK, 'engines');
fs.rmSync(work, {recursive: true, force: true});
fs.mkdirSync(path.join(work, 'flights'), {recursive: true});

// The site, and the test flights written under flights/.
function route(requestPath) {
  if (requestPath.startsWith('/flights/')) return fileIn(path.join(work, 'flights'), requestPath.slice('/flights'.length));
  return fileIn(SITE, requestPath);
}

let server, base, sky;
before(async () => {
  ({server, url: base} = await serve(route));
  sky = readJpeg(path.join(SITE, 'skyd.jpg'));
});
after(() => server && server.close());

// The canvas's rows of `ranges` as an image.
async function canvas(tab, ranges = [[0, probes.WIN_H]]) {
  return probes.imageOfRows(ranges, await tab.evaluate(probes.canvasRows, ranges));
}

async function flying(tab) {
  return until(async () => {
    const shown = await tab.evaluate(() => !document.getElementById('window').hidden);
    return shown && probes.lampsAre(await canvas(tab), probes.INITIAL_LAMPS);
  }, 20000);
}

async function noticeText(tab) {
  return tab.evaluate(() => {
    const notice = document.getElementById('notice');
    const message = document.getElementById('message');
    return !notice.hidden ? document.getElementById('notice-text').textContent
      : !message.hidden ? document.getElementById('message-text').textContent : null;
  });
}

// The panorama column at the view's left edge once the sky stands still.
async function steadySky(tab) {
  return until(async () => {
    const ranges = [[probes.VIEW.y, probes.VIEW.y + 40]];
    const a = probes.skyOffset(await canvas(tab, ranges), sky);
    await sleep(150);
    const b = probes.skyOffset(await canvas(tab, ranges), sky);
    return a[0] === b[0] && a[1] > probes.SKY_SHOWN ? a[0] : null;
  }, 8000);
}

for (const name of ENGINES) {
  describe(`the page in ${name}`, () => {
    let engine = null;
    before(async () => { engine = await launch(name, work); });
    after(async () => engine && engine.close());

    // Runs `body(open)` with a function that opens tabs, closing them after; once more on
    // an engine started again when the engine itself crashed.
    async function inEngine(body) {
      for (let attempt = 1; ; attempt++) {
        const tabs = [];
        try {
          return await body(async (address, size = SIZE) => {
            const tab = await engine.open(new URL(address, base).href, size);
            tabs.push(tab);
            return tab;
          });
        } catch (error) {
          if (!crashed(name, error) || attempt === 2) throw error;
          console.log(`# ${name}'s own process crashed (${String(error.message).split('\n')[0]}); trying once more`);
          try { await engine.close(); } catch (e) { /* already gone */ }
          engine = await launch(name, work);
          continue;
        } finally {
          for (const tab of tabs) {
            try { await tab.close(); } catch (e) { /* gone with the engine */ }
          }
        }
      }
    }

    test('the test mode\'s flight draws the Linux replay\'s window images, with SIMD and without', {timeout: 300000},
         async () => {
      const flightFile = path.join(work, 'flights', 'flight.json');
      fs.writeFileSync(flightFile, JSON.stringify(testFlight(path.join(NATIVE, 'dunmarrow-replay'), FLIGHT,
                                                             FLIGHT_PASSES, STOPS)));
      const dumps = path.join(work, 'replay');
      execFileSync(path.join(NATIVE, 'dunmarrow-replay'),
                   ['--passes', String(FLIGHT_PASSES), '--script', path.join(__dirname, '..', 'wine', 'flight.txt'),
                    '--dump', STOPS.join(','), '--window', '--out', dumps]);
      const expected = STOPS.map((stop) => probes.hashOf(clearedToBlack(readPng(fs.readFileSync(
        path.join(dumps, `window-${String(stop).padStart(6, '0')}.png`))))));
      for (const [build, program] of [['', 'dunmarrow-simd.wasm'], ['&build=plain', 'dunmarrow.wasm']]) {
        await inEngine(async (open) => {
          const tab = await open(`index.html?test=flights/flight.json${build}`);
          for (const [k, stop] of STOPS.entries()) {
            const pass = await tab.evaluate(async () => {
              for (let k = 0; k < 600 && !window.dunmarrowTest; k++) await new Promise((r) => setTimeout(r, 50));
              return Promise.race([window.dunmarrowTest.stop(), new Promise((r) => setTimeout(() => r(null), 30000))]);
            });
            assert.equal(pass, stop, `${program}: the flight waits at pass ${stop} (the page says: ${await noticeText(tab)})`);
            assert.equal(await tab.evaluate(probes.canvasHash), expected[k],
                         `${program}: at pass ${stop} the canvas equals the replay's window image`);
            await tab.evaluate(() => window.dunmarrowTest.resume());
          }
          const fetched = await tab.evaluate(() => performance.getEntriesByType('resource')
            .map((r) => new URL(r.name).pathname.split('/').pop()).filter((n) => /^dunmarrow(-simd)?\.wasm$/.test(n)));
          assert.deepEqual(fetched, [program], `the page took ${program}`);
          assert.equal(await until(() => noticeText(tab), 10000), 'The flight has ended: Esc was pressed.');
        });
      }
    });

    test('holding Left turns the sky by whole steps; a click on Night lights its lamp', {timeout: 120000}, async () => {
      await inEngine(async (open) => {
        const tab = await open('index.html');
        assert.ok(await flying(tab), 'the window flies');
        const before = await steadySky(tab);
        assert.notEqual(before, null, 'the sky stands still');
        await tab.evaluate(() => document.getElementById('window').focus && window.focus());
        const pressed = Date.now();
        await tab.key('ArrowLeft', true);
        await sleep(1000);
        await tab.key('ArrowLeft', false);
        const seconds = (Date.now() - pressed) / 1000;
        const afterwards = await steadySky(tab);
        const steps = ((before - afterwards + probes.SKY_PERIOD) % probes.SKY_PERIOD) / probes.TURN_STEP;
        assert.ok(Number.isInteger(steps) && steps >= 1 && steps <= probes.MAX_PASSES_PER_SECOND * seconds + 2,
                  `holding Left for ${seconds.toFixed(1)} s turns the sky by whole steps (${before} -> ${afterwards})`);

        const shown = await tab.evaluate(() => {
          const r = document.getElementById('window').getBoundingClientRect();
          return [r.left, r.top, r.width];
        });
        const s = shown[2] / probes.WIN_W;
        await tab.clickAt(shown[0] + (probes.NIGHT[0] + 0.5) * s, shown[1] + (probes.NIGHT[1] + 0.5) * s);
        assert.ok(await until(async () => probes.lampsAre(await canvas(tab, [[0, 50]]), probes.NIGHT_LAMPS), 5000),
                  'a click on Night lights its lamp and puts out Day\'s');
      });
    });

    test('"New world" of 64 x 64 makes the Linux generator\'s pictures', {timeout: 120000}, async () => {
      const world = path.join(work, 'seed-11-64');
      execFileSync(path.join(NATIVE, 'dunmarrow-worldgen'), ['--seed', '11', '--size', '64', '--out', world]);
      await inEngine(async (open) => {
        const tab = await open('index.html');
        assert.ok(await flying(tab), 'the window flies');
        await tab.click('#new-world-open');
        await tab.evaluate(() => {
          document.getElementById('world-seed').value = '11';
          document.getElementById('world-size').value = '64';
        });
        await tab.click('#new-world');
        const made = await until(() => tab.evaluate(async () => {
          const {madeLast} = await import(new URL('dunmarrow-worlds.js', location.href).href);
          const world = madeLast();
          if (!world) return null;
          const files = {};
          for (const [name, blob] of world.files) {
            const bytes = new Uint8Array(await blob.arrayBuffer());
            let text = '';
            for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
            files[name] = btoa(text);
          }
          return {seed: world.seed, address: location.hash, files};
        }), 60000, 500);
        assert.ok(made, 'the world is made');
        assert.equal(made.address, '#seed=11&size=64', 'the address carries it');
        for (const name of PICTURES) {
          assert.ok(Buffer.from(made.files[name], 'base64').equals(fs.readFileSync(path.join(world, name))),
                    `${name} is the Linux generator's`);
        }
      });
    });

    test('a drop that lacks two pictures names both; "Try again" opens the chooser', {timeout: 120000}, async () => {
      const files = PICTURES.filter((n) => n !== 'skyd.jpg' && n !== 'banner2.jpg')
        .map((n) => ({name: n, data: fs.readFileSync(path.join(WORLDS, 'seed7', n)).toString('base64')}));
      await inEngine(async (open) => {
        const tab = await open('index.html');
        assert.ok(await flying(tab), 'the window flies');
        await tab.evaluate((list) => {
          const transfer = new DataTransfer();
          for (const f of list) {
            transfer.items.add(new File([Uint8Array.from(atob(f.data), (c) => c.charCodeAt(0))], f.name, {type: 'image/jpeg'}));
          }
          // A drop event that carries the files (WebKit's DragEvent takes no DataTransfer of
          // the page's making).
          const drop = new Event('drop', {bubbles: true, cancelable: true});
          Object.defineProperty(drop, 'dataTransfer', {value: transfer});
          document.body.dispatchEvent(drop);
        }, files);
        const text = await until(() => noticeText(tab), 20000);
        assert.ok(text && /skyd\.jpg/.test(text) && /banner2\.jpg/.test(text), `both missing pictures are named: ${text}`);
        const chooser = await tab.evaluate(() => new Promise((resolve) => {
          const picker = document.getElementById('picker');
          picker.addEventListener('click', (e) => {
            e.preventDefault();
            resolve(true);
          }, {once: true});
          const again = document.getElementById(document.getElementById('notice').hidden ? 'message-again' : 'again');
          again.click();
          setTimeout(() => resolve(false), 2000);
        }));
        assert.ok(chooser, '"Try again" opens the chooser');
      });
    });
  });
}
