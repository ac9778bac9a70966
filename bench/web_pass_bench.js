// The WebAssembly builds' pass against the Linux build's fast pass, side by side in one
// run (scripts/bench-web.sh builds what it needs and calls this):
//
//   node web_pass_bench.js NATIVE_BIN WASM_BIN WASM_SIMD_BIN WORLD_8192 [ROUNDS]
//
// A pass of the replay tool with full columns and the water's animation off (clicked at
// pass 1), by day, by night and with the spotlight (clicked at pass 1 too), on the
// default world (512 x 512) and on a world of 8192 x 8192 cells: one full-column frame
// and the pass's own few steps. Each build (Linux, WebAssembly under node with the plain
// twins, WebAssembly under node with SIMD) is timed whole for 400 and for 2400 passes;
// the difference over 2000 passes is the time of a pass, past the start and the banners.
// Every case runs once per round, the rounds one after another; the medians are printed
// with their ratios to the Linux build's.
'use strict';

const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [NATIVE, WASM, WASM_SIMD, WORLD_8192, ROUNDS = '3'] = process.argv.slice(2);
const SHORT = 400, LONG = 2400;
const LIGHTINGS = [['day', 0], ['night', 1], ['spotlight', 2]];

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

function timed(command, args) {
  const start = process.hrtime.bigint();
  execFileSync(command, args, {stdio: 'ignore'});
  return Number(process.hrtime.bigint() - start) / 1e6;
}

function main() {
  if (!NATIVE || !WASM || !WASM_SIMD || !WORLD_8192) {
    console.error('usage: node web_pass_bench.js NATIVE_BIN WASM_BIN WASM_SIMD_BIN WORLD_8192 [ROUNDS]');
    process.exit(2);
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'dunmarrow-web-pass-'));
  const builds = [
    ['linux', (args) => timed(path.join(NATIVE, 'dunmarrow-replay'), args)],
    ['wasm', (args) => timed(process.execPath, [path.join(WASM, 'dunmarrow-replay.js'), ...args])],
    ['wasm-simd', (args) => timed(process.execPath, [path.join(WASM_SIMD, 'dunmarrow-replay.js'), ...args])],
  ];
  const cases = [];
  for (const [map, pictures] of [['512', NATIVE], ['8192', WORLD_8192]]) {
    for (const [lighting, button] of LIGHTINGS) {
      const script = path.join(work, `${lighting}.txt`);
      fs.writeFileSync(script, `1 click 3\n1 click 4\n1 click ${button}\n`);
      cases.push({name: `${lighting} ${map}`, pictures, script, times: builds.map(() => [])});
    }
  }
  const args = (c, passes) => ['--passes', String(passes), '--pictures', c.pictures, '--script', c.script,
                               '--dump', 'none'];
  for (let round = 0; round < Number(ROUNDS); round++) {
    for (const c of cases) {
      builds.forEach(([, run], b) => {
        const short = run(args(c, SHORT));
        const long = run(args(c, LONG));
        c.times[b].push(((long - short) / (LONG - SHORT)) * 1000);
      });
    }
  }
  console.log(`median of ${ROUNDS} rounds, microseconds a pass (ratio to linux)`);
  console.log(['case'.padEnd(16), ...builds.map(([name]) => name.padStart(18))].join(''));
  for (const c of cases) {
    const m = c.times.map(median);
    console.log([c.name.padEnd(16), ...m.map((t) => `${t.toFixed(0)} (${(t / m[0]).toFixed(2)}x)`.padStart(18))].join(''));
  }
}

main();
