// The page at a phone's speed: Chromium's processor slowed 4 and 6 times (DevTools'
// Emulation.setCPUThrottlingRate on the page), with and without a world being made in
// the generator's worker beside the flight. For each case, measured side by side in one
// run, medians of ROUNDS rounds:
//
//   - the page's own pass (frame, canvas update and yield): the page's test mode runs the
//     flight as fast as it can, and the time from pass SHORT to pass LONG over their
//     difference is the time of a pass;
//   - the passes a second of a real flight, as the program's own meter counts them: the
//     last full seconds' bars, after a few seconds of flight.
//
//   node tests/web/phone_speed.js NATIVE_BIN SITE [ROUNDS]     (scripts/bench-web-phone.sh)
//
// The worker is not slowed with the page (the throttling is the page's alone): on a phone
// it would share the slow processor, so the world is made on a second core here.
'use strict';

const {execFileSync} = require('child_process');
const path = require('path');
const {chromium} = require('playwright-core');

const [NATIVE, SITE, ROUNDS = '3'] = process.argv.slice(2);
process.env.DUNMARROW_NATIVE_BIN = NATIVE;  // the world's facts, for the probes

const {serve, fileRoute} = require('../../scripts/serve-web.js');
const {testFlight} = require('./flight.js');
const {METER, canvasRows, imageOfRows, meterBar} = require('./window_probes.js');
const SHORT = 200, LONG = 700;
const RATES = [1, 4, 6];
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A world of 2048 x 2048 made in the page's own worker, started in the page.
function makeWorld() {
  const worker = new Worker(new URL('dunmarrow-worldgen-worker.js', location.href), {type: 'module'});
  worker.postMessage({seed: 5, size: 2048});
  window.benchWorker = worker;
}

async function main() {
  if (!NATIVE || !SITE) {
    console.error('usage: node phone_speed.js NATIVE_BIN SITE [ROUNDS]');
    process.exit(2);
  }
  const {server, url} = await serve(fileRoute(SITE));
  const browser = await chromium.launch({
    executablePath: process.env.DUNMARROW_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim(),
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run', '--disable-background-timer-throttling', '--disable-renderer-backgrounding'],
  });
  const flight = testFlight(path.join(NATIVE, 'dunmarrow-replay'), '', LONG, [SHORT, LONG]);

  async function page(rate, world, address) {
    const context = await browser.newContext({viewport: {width: 390, height: 844}, isMobile: true, hasTouch: true,
                                              deviceScaleFactor: 3, serviceWorkers: 'block'});
    const p = await context.newPage();
    await p.addInitScript(`window.dunmarrowTestFlight = ${JSON.stringify(flight)};`);
    const cdp = await context.newCDPSession(p);
    await cdp.send('Emulation.setCPUThrottlingRate', {rate});
    await p.goto(url + address);
    if (world) await p.evaluate(makeWorld);
    return {p, context};
  }

  async function pagePass(rate, world) {
    const {p, context} = await page(rate, world, 'index.html?test');
    await p.waitForFunction(() => window.dunmarrowTest);
    const times = [];
    for (let k = 0; k < 2; k++) {
      await p.evaluate(() => window.dunmarrowTest.stop());
      times.push(await p.evaluate(() => performance.now()));
      await p.evaluate(() => window.dunmarrowTest.resume());
    }
    await context.close();
    return (times[1] - times[0]) / (LONG - SHORT);
  }

  async function passesPerSecond(rate, world) {
    const {p, context} = await page(rate, world, 'index.html');
    await sleep(6000);
    const rows = [[METER.topY, METER.baseY + 1]];
    const meter = imageOfRows(rows, await p.evaluate(canvasRows, rows));
    await context.close();
    const bars = Array.from({length: METER.bars}, (_, i) => meterBar(meter, i)[0]).filter((value) => value > 0);
    return median(bars.slice(-3));
  }

  const results = {};
  for (let round = 0; round < Number(ROUNDS); round++) {
    for (const rate of RATES) {
      for (const world of [false, true]) {
        const key = `${rate}x${world ? ', a world being made' : ''}`;
        const r = results[key] || (results[key] = {pass: [], perSecond: []});
        r.pass.push(await pagePass(rate, world));
        r.perSecond.push(await passesPerSecond(rate, world));
      }
    }
  }
  await browser.close();
  server.close();
  console.log('| Processor | The page\'s pass | Passes a second (the meter) |');
  console.log('|---|---|---|');
  for (const [key, r] of Object.entries(results)) {
    console.log(`| ${key} | ${(median(r.pass) * 1000).toFixed(0)} us | ${median(r.perSecond)} |`);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
