// The speed of the world generator on every build, side by side in one run
// (scripts/bench-worldgen.sh builds what it needs and calls this):
//
//   node worldgen_bench.js NATIVE_BIN WASM_BIN SITE SIZE ROUNDS [WINE_EXE]
//
// One world of SIZE x SIZE made by the Linux program, by the same program built to
// WebAssembly under node, by the page's generator in a Web Worker in chromium (the
// worker the page starts, timed from its start to the pictures handed back), and, given
// WINE_EXE (with WINEPREFIX and DISPLAY set), by the Windows program under wine. Every
// case runs once per round, the rounds one after another; the medians are printed with
// their ratios to the Linux program's, and for the worker the longest time between two
// reports of its progress.
'use strict';

const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {chromium} = require('playwright-core');
const {serve, fileIn} = require('../../scripts/serve-web.js');

const [NATIVE, WASM, SITE, SIZE = '1024', ROUNDS = '3', WINE_EXE] = process.argv.slice(2);
const SEED = 7;
const FONTS = '/usr/share/fonts/truetype/dejavu';

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

function timed(program, args) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'dunmarrow-worldgen-bench-'));
  const start = process.hrtime.bigint();
  execFileSync(program, [...args, '--seed', String(SEED), '--size', SIZE, '--out', path.join(out, 'world')],
               {stdio: 'ignore'});
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  fs.rmSync(out, {recursive: true, force: true});
  return ms;
}

async function main() {
  if (!NATIVE || !WASM || !SITE) {
    console.error('usage: node worldgen_bench.js NATIVE_BIN WASM_BIN SITE [SIZE] [ROUNDS] [WINE_EXE]');
    process.exit(2);
  }
  // A page that only starts the page's worker and records when its reports come.
  const harness = Buffer.from(`<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,"><script>
    window.run = (seed, size) => new Promise((resolve, reject) => {
      const started = performance.now();
      const reports = [started];
      const worker = new Worker('dunmarrow-worldgen-worker.js', {type: 'module'});
      worker.onmessage = (e) => {
        reports.push(performance.now());
        if (e.data.progress !== undefined) return;
        worker.terminate();
        if (e.data.fault) reject(new Error(e.data.fault));
        let gap = 0;
        for (let i = 1; i < reports.length; i++) gap = Math.max(gap, reports[i] - reports[i - 1]);
        resolve([performance.now() - started, gap]);
      };
      worker.postMessage({seed, size});
    });</script>`);
  const {server, url} = await serve((p) => (p === '/harness.html' ? harness : fileIn(SITE, p)));
  const browser = await chromium.launch({
    executablePath: process.env.DUNMARROW_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim(),
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  const page = await browser.newPage();
  await page.goto(`${url}harness.html`);

  const gaps = [];
  const cases = {
    'Linux program': () => timed(path.join(NATIVE, 'dunmarrow-worldgen'), []),
    'WebAssembly under node': () => timed(process.execPath, [path.join(WASM, 'dunmarrow-worldgen.js'),
                                                             '--font', `${FONTS}/DejaVuSans.ttf`,
                                                             '--bold-font', `${FONTS}/DejaVuSans-Bold.ttf`]),
    "the page's worker in chromium": async () => {
      const [ms, gap] = await page.evaluate(([seed, size]) => window.run(seed, size), [SEED, Number(SIZE)]);
      gaps.push(gap);
      return ms;
    },
  };
  if (WINE_EXE) cases['Windows program under wine'] = () => timed(process.env.DUNMARROW_WINE || '/usr/lib/wine/wine64', [WINE_EXE]);
  const times = Object.fromEntries(Object.keys(cases).map((name) => [name, []]));
  for (let round = 0; round < Number(ROUNDS); round++) {
    for (const [name, measure] of Object.entries(cases)) times[name].push(await measure());
  }
  await browser.close();
  server.close();

  const linux = median(times['Linux program']);
  console.log(`A world of ${SIZE} x ${SIZE} (seed ${SEED}), medians of ${ROUNDS} rounds:`);
  for (const [name, values] of Object.entries(times)) {
    const ms = median(values);
    console.log(`  ${name.padEnd(32)} ${(ms / 1000).toFixed(2).padStart(7)} s   ${(ms / linux).toFixed(2)} x the Linux program's`);
  }
  console.log(`  the worker's longest time between two progress reports: ${(Math.max(...gaps) / 1000).toFixed(2)} s`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
