// The speed of the WebAssembly build against the Linux build, side by side in one run
// (scripts/bench-web.sh builds what it needs and calls this):
//
//   node bench.js NATIVE_BIN WASM_BIN SITE [ROUNDS]
//
// A pass of the replay tool on the default world, with half columns and the water's
// animation off (both clicked at pass 1): one full-column day frame and the pass's own
// few steps. The same program runs natively, under node, and on a page in chromium; each
// is timed whole for 400 and for 2400 passes, and the difference over 2000 passes is
// the time of a pass, past the start and the banners. Besides, the page's own pass in
// test mode: the same frame, the canvas updated and the browser given its turn. Every
// case runs once per round, the rounds one after another; the medians are printed, and
// their ratios to the Linux build's.
'use strict';

const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {chromium} = require('playwright-core');
const {serve, fileIn} = require('../../scripts/serve-web.js');
const {testFlight} = require('./flight.js');

const [NATIVE, WASM, SITE, ROUNDS = '5'] = process.argv.slice(2);
const SCRIPT = '1 click 3\n1 click 4\n';
const SHORT = 400, LONG = 2400;

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

function timed(program, args) {
  const start = process.hrtime.bigint();
  execFileSync(program, args, {stdio: 'ignore'});
  return Number(process.hrtime.bigint() - start) / 1e6;
}

async function main() {
  if (!NATIVE || !WASM || !SITE) {
    console.error('usage: node bench.js NATIVE_BIN WASM_BIN SITE [ROUNDS]');
    process.exit(2);
  }
  const scriptFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'dunmarrow-bench-')), 'flight.txt');
  fs.writeFileSync(scriptFile, SCRIPT);
  const replayArgs = (passes, pictures) => ['--passes', String(passes), '--pictures', pictures, '--script', scriptFile,
                                            '--dump', 'none'];

  // The replay tool's page: its arguments in the query, the script in its memory.
  const page = (passes) => Buffer.from(`<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,"><script>
    var Module = {
      arguments: ${JSON.stringify(replayArgs(passes, '.').map((a) => (a === scriptFile ? '/flight.txt' : a)))},
      preRun: [() => { FS.writeFile('/flight.txt', ${JSON.stringify(SCRIPT)}); window.started = performance.now(); }],
      // A program for a page never returns from its main: its closing line tells the end.
      print: (line) => { window.ended = [performance.now() - window.started, /completed/.test(line) ? 0 : 1]; },
    };</script><script src="dunmarrow-replay-web.js"></script>`);
  const route = (p) => {
    const m = /^\/replay-(\d+)\.html$/.exec(p);
    if (m) return page(Number(m[1]));
    if (p.startsWith('/dunmarrow-replay-web.')) return fileIn(WASM, p);
    return fileIn(SITE, p);
  };
  const {server, url} = await serve(route);
  const browser = await chromium.launch({
    executablePath: process.env.DUNMARROW_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim(),
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });

  async function inChromium(passes) {
    const p = await browser.newPage();
    await p.goto(`${url}replay-${passes}.html`);
    await p.waitForFunction(() => window.ended, null, {timeout: 120000, polling: 50});
    const [ms, code] = await p.evaluate(() => window.ended);
    await p.close();
    if (code !== 0) throw new Error('the replay tool in chromium did not complete its passes');
    return ms;
  }

  // The page in test mode, stopped at both ends of the measured passes.
  async function pagePass() {
    const flight = testFlight(path.join(NATIVE, 'dunmarrow-replay'), SCRIPT, LONG, [SHORT, LONG]);
    const p = await browser.newPage();
    await p.addInitScript(`window.dunmarrowTestFlight = ${JSON.stringify(flight)};`);
    await p.goto(`${url}index.html?test`);
    const times = [];
    for (let k = 0; k < 2; k++) {
      await p.evaluate(() => window.dunmarrowTest.stop());
      times.push(await p.evaluate(() => performance.now()));
      await p.evaluate(() => window.dunmarrowTest.resume());
    }
    await p.close();
    return (times[1] - times[0]) / (LONG - SHORT);
  }

  const cases = {
    'Linux build': () => [timed(path.join(NATIVE, 'dunmarrow-replay'), replayArgs(SHORT, NATIVE)),
                          timed(path.join(NATIVE, 'dunmarrow-replay'), replayArgs(LONG, NATIVE))],
    'WebAssembly under node': () => [
      timed(process.execPath, [path.join(WASM, 'dunmarrow-replay.js'), ...replayArgs(SHORT, NATIVE)]),
      timed(process.execPath, [path.join(WASM, 'dunmarrow-replay.js'), ...replayArgs(LONG, NATIVE)])],
    'WebAssembly in chromium': async () => [await inChromium(SHORT), await inChromium(LONG)],
  };
  const perPass = Object.fromEntries(Object.keys(cases).map((name) => [name, []]));
  const pagePasses = [];
  for (let round = 0; round < Number(ROUNDS); round++) {
    for (const [name, measure] of Object.entries(cases)) {
      const [short, long] = await measure();
      perPass[name].push((long - short) / (LONG - SHORT));
    }
    pagePasses.push(await pagePass());
  }
  await browser.close();
  server.close();
  fs.rmSync(path.dirname(scriptFile), {recursive: true, force: true});

  const linux = median(perPass['Linux build']);
  console.log(`A pass with a full-column day frame, default world, medians of ${ROUNDS} rounds:`);
  for (const [name, values] of Object.entries(perPass)) {
    const ms = median(values);
    console.log(`  ${name.padEnd(36)} ${(ms * 1000).toFixed(0).padStart(6)} us   ${(ms / linux).toFixed(2)} x the Linux build's`);
  }
  const ms = median(pagePasses);
  console.log(`  ${'the page\'s pass in chromium'.padEnd(36)} ${(ms * 1000).toFixed(0).padStart(6)} us   ` +
              `${(ms / linux).toFixed(2)} x (canvas and yield included; a pass may last 21 ms)`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
