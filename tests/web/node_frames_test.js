// The programs built to WebAssembly, run by node, against the Linux build's: the replay
// tool writes the same frames and states, byte for byte, and window images of the same
// pixels, and the checks of
// tests/wine/crosscheck.cpp find the same decoded pictures and the same singles; both
// programs answer --help, --version and the command lines they refuse alike.
//
//   DUNMARROW_NATIVE_BIN=DIR DUNMARROW_WASM_BIN=DIR DUNMARROW_WORLDS=DIR DUNMARROW_WEB_WORK=DIR \
//     node --test tests/web/node_frames_test.js
//
// DUNMARROW_NATIVE_BIN holds the Linux build's dunmarrow-replay and dunmarrow-crosscheck
// and the default pictures, DUNMARROW_WASM_BIN the same programs built to WebAssembly
// (dunmarrow-replay.js, dunmarrow-crosscheck.js), DUNMARROW_WORLDS the worlds seed7/ and
// seed7-420/ (4:2:0 colour). Under node the WebAssembly build decodes with libjpeg-turbo
// compiled to WebAssembly (the npm package @cwasm/jpeg-turbo), the Linux build's own
// decoder library, so both builds are given the same pictures: the default ones.
'use strict';

const assert = require('node:assert/strict');
const {test} = require('node:test');
const {execFileSync, spawnSync} = require('child_process');
const fs = require('fs');
const path = require('path');

const NATIVE = required('DUNMARROW_NATIVE_BIN');
const WASM = required('DUNMARROW_WASM_BIN');
const WORLDS = required('DUNMARROW_WORLDS');
const WORK = required('DUNMARROW_WEB_WORK');
const FLIGHT = fs.readFileSync(path.join(__dirname, '..', 'wine', 'flight.txt'), 'utf8') + '400 hold esc\n';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (see the head of ${__filename})`);
  return value;
}

const BUILDS = ['linux', 'wasm'];

// A window image's pixels, as the Linux build's check reads them with libpng: its size
// and a hash of its decoded RGBA rows.
function windowPixels(file) {
  return execFileSync(path.join(NATIVE, 'dunmarrow-crosscheck'), ['pixels', file], {encoding: 'utf8'}).split(' ').slice(1).join(' ');
}

// Runs a program of one build; its standard output.
function run(build, program, args) {
  const options = {encoding: 'utf8', maxBuffer: 1 << 28, stdio: ['ignore', 'pipe', 'pipe']};
  return build === 'linux' ? execFileSync(path.join(NATIVE, program), args, options)
                           : execFileSync(process.execPath, [path.join(WASM, program + '.js'), ...args], options);
}

// Runs a program of one build to its end, whatever its status: [status, stdout, stderr].
function outcome(build, program, args) {
  const [file, words] = build === 'linux' ? [path.join(NATIVE, program), args]
                                          : [process.execPath, [path.join(WASM, program + '.js'), ...args]];
  const r = spawnSync(file, words, {encoding: 'utf8', maxBuffer: 1 << 24, stdio: ['ignore', 'pipe', 'pipe']});
  return [r.status, r.stdout, r.stderr];
}

// The same program and arguments on both builds: [Linux output, WebAssembly output].
const both = (program, args) => BUILDS.map((build) => run(build, program, args));

const worlds = () => [['the default world', NATIVE], ['a world of seed 7', path.join(WORLDS, 'seed7')],
                      ['the same world with 4:2:0 colour', path.join(WORLDS, 'seed7-420')]];

test('both builds decode the pictures to the same bytes', () => {
  for (const [what, world] of worlds()) {
    const files = fs.readdirSync(world).filter((f) => f.endsWith('.jpg')).sort().map((f) => path.join(world, f));
    assert.equal(files.length, 7, `${what}: seven pictures`);
    const [linux, wasm] = both('dunmarrow-crosscheck', ['hash', ...files]);
    assert.equal(wasm, linux, `${what}: the hashes of the decoded pictures`);
  }
});

test('the replay of a flight with every key and button writes the same dumps on both builds', () => {
  const script = path.join(WORK, 'flight.txt');
  fs.writeFileSync(script, FLIGHT);
  for (const [k, [what, world]] of worlds().entries()) {
    const out = BUILDS.map((build) => path.join(WORK, `node-${build}-${k}`));
    const dump = k === 0 ? 'every:10' : 'every:50';
    const said = BUILDS.map((build, b) => {
      fs.rmSync(out[b], {recursive: true, force: true});
      return run(build, 'dunmarrow-replay', ['--passes', '400', '--pictures', world, '--script', script, '--dump', dump,
                                             '--window', '--out', out[b]]);
    });
    assert.deepEqual(said, ['ended by esc at pass 400\n', 'ended by esc at pass 400\n'], `${what}: both end by Esc`);
    const names = fs.readdirSync(out[0]).sort();
    assert.deepEqual(fs.readdirSync(out[1]).sort(), names, `${what}: the same dumps`);
    assert.ok(names.length >= 24, `${what}: frames, states and window images of every dumped pass`);
    // Frames and states byte for byte; the window images by their decoded pixels, since
    // each build's PNG encoder lays out its file its own way.
    const same = (n) => n.endsWith('.png')
      ? windowPixels(path.join(out[0], n)) === windowPixels(path.join(out[1], n))
      : fs.readFileSync(path.join(out[0], n)).equals(fs.readFileSync(path.join(out[1], n)));
    const differing = names.filter((n) => !same(n));
    assert.deepEqual(differing, [], `${what}: every frame and state byte for byte, every window image pixel for pixel`);
  }
});

test('a missing picture stops both builds with the same line and status 1', () => {
  const world = path.join(WORK, 'without-skyn');
  fs.rmSync(world, {recursive: true, force: true});
  fs.mkdirSync(world);
  for (const f of fs.readdirSync(NATIVE).filter((f) => f.endsWith('.jpg') && f !== 'skyn.jpg')) {
    fs.copyFileSync(path.join(NATIVE, f), path.join(world, f));
  }
  const outcomes = BUILDS.map((build) => {
    try {
      run(build, 'dunmarrow-replay', ['--passes', '10', '--pictures', world, '--dump', 'none']);
      return 'no fault';
    } catch (e) {
      return [e.status, e.stdout, e.stderr.toString()];
    }
  });
  const line = `dunmarrow-replay: cannot start: skyn.jpg (in ${world}): file not found\n`;
  assert.deepEqual(outcomes, [[1, '', line], [1, '', line]]);
});

// A JPEG that is all header (as tests/hostile_pictures_test.cpp makes them): start of
// image, a frame header claiming width x height, a start of scan, two bytes of data and
// the end of image.
function claimingJpeg(width, height, {components = 3, precision = 8} = {}) {
  const b = [0xff, 0xd8, 0xff, 0xc0, 0, 8 + 3 * components, precision, height >> 8, height & 0xff, width >> 8,
             width & 0xff, components];
  for (let c = 1; c <= components; c++) b.push(c, 0x11, 0);
  b.push(0xff, 0xda, 0, 6 + 2 * components, components);
  for (let c = 1; c <= components; c++) b.push(c, 0);
  b.push(0, 0x3f, 0, 0x12, 0x34, 0xff, 0xd9);
  return Buffer.from(b);
}

test('both builds refuse broken and hostile pictures, in the same words where the words are the program\'s', () => {
  const dir = path.join(WORK, 'hostile');
  fs.rmSync(dir, {recursive: true, force: true});
  fs.mkdirSync(dir);
  const texture = fs.readFileSync(path.join(NATIVE, 'texture.jpg'));
  const cases = {
    'huge.jpg': claimingJpeg(65535, 65535),
    'wide.jpg': claimingJpeg(16385, 8),
    'cmyk.jpg': claimingJpeg(64, 64, {components: 4}),
    'twelve-bit.jpg': claimingJpeg(64, 64, {precision: 12}),
    'no-tables.jpg': claimingJpeg(64, 64),
    'cut.jpg': texture.subarray(0, texture.length >> 1),
    'png.jpg': Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    'empty.jpg': Buffer.alloc(0),
  };
  for (const [name, bytes] of Object.entries(cases)) fs.writeFileSync(path.join(dir, name), bytes);
  fs.mkdirSync(path.join(dir, 'folder.jpg'));
  const files = [...Object.keys(cases), 'folder.jpg', 'absent.jpg'].map((name) => path.join(dir, name));
  // "NAME fault: WHAT" for each (the checks' exit status is 1 when a picture fails).
  const said = BUILDS.map((build) => {
    try {
      run(build, 'dunmarrow-crosscheck', ['hash', ...files]);
      return null;
    } catch (e) {
      return e.status === 1 ? e.stdout.trim().split('\n') : null;
    }
  });
  assert.ok(said[0] && said[1], 'both builds refuse pictures with status 1');
  assert.equal(said[1].length, files.length);
  said[1].forEach((line, i) => {
    assert.match(line, / fault: /, `the WebAssembly build refuses ${path.basename(files[i])}`);
    if (line.includes('damaged JPEG data: ') || said[0][i].includes('damaged JPEG data: ')) {
      // The decoders' own reasons differ: both say the data is damaged.
      assert.match(line, / fault: damaged JPEG data: ./);
      assert.match(said[0][i], / fault: damaged JPEG data: ./);
    } else {
      assert.equal(line, said[0][i]);
    }
  });
});

test('the cosines and sines the program takes round to the same singles on both builds', (t) => {
  // Per angle: what, n, cosine and sine as doubles, then as singles (the caster steps by
  // the singles; the wave table and the banner's weight take the sine as a double).
  const [linux, wasm] = both('dunmarrow-crosscheck', ['trig', '0', '400000']).map((text) => text.trim().split('\n'));
  assert.equal(wasm.length, linux.length);
  const doublesApart = {};
  let singlesApart = 0;
  for (let i = 0; i < linux.length; i++) {
    const a = linux[i].split(' '), b = wasm[i].split(' ');
    if (a[2] !== b[2] || a[3] !== b[3]) doublesApart[a[0]] = (doublesApart[a[0]] || 0) + 1;
    if (a[4] !== b[4] || a[5] !== b[5]) singlesApart += 1;
  }
  t.diagnostic(`of ${linux.length} angles, last bits apart in the doubles: ` +
               `${Object.entries(doublesApart).map(([k, n]) => `${k} ${n}`).join(', ') || 'none'}`);
  assert.equal(singlesApart, 0, 'no angle whose single-precision cosine or sine differs');
});

test('both builds answer help, version and refusals in the same words with the same status', () => {
  const absent = path.join(WORK, 'absent-script.txt');
  const cases = {
    'dunmarrow-replay': [['--help'], ['-h'], ['--version'], ['--version', '--passes', '0'], [], ['--bogus'],
                         ['--passes', '5', 'extra'], ['--passes'], ['--passes', 'x'], ['--passes', '5', '--threads', '0'],
                         ['--passes', '10', '--dump', '11'], ['--passes', '10', '--dump', 'every:0'],
                         ['--passes', '2', '--script', absent]],
    'dunmarrow-crosscheck': [[], ['nonsense'], ['trig', '5', '1']],
  };
  for (const [program, list] of Object.entries(cases)) {
    for (const args of list) {
      const [linux, wasm] = BUILDS.map((build) => outcome(build, program, args));
      const what = `${program} ${args.join(' ')}`;
      assert.notEqual(linux[0], 1, `${what}: the Linux build answers with 0 or 2`);
      assert.deepEqual(wasm, linux, `${what}: the WebAssembly build's status, standard output and error`);
    }
  }
});
