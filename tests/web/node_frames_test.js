// The programs built to WebAssembly, with SIMD and without, run by node, against the
// Linux build's: the replay tool writes the same frames and states, byte for byte, and
// window images of the same pixels, and the checks of tests/wine/crosscheck.cpp find the
// same decoded pictures and the same singles; every build's programs answer --help,
// --version and the command lines they refuse alike. The SIMD build casts the terrain
// with its four-lane kind, the other with the plain twins.
//
//   DUNMARROW_NATIVE_BIN=DIR DUNMARROW_WASM_BIN=DIR DUNMARROW_WASM_SIMD_BIN=DIR DUNMARROW_WORLDS=DIR \
//     DUNMARROW_WEB_WORK=DIR node --test tests/web/node_frames_test.js
//
// DUNMARROW_NATIVE_BIN holds the Linux build's dunmarrow-replay and dunmarrow-crosscheck
// and the default pictures, DUNMARROW_WASM_BIN the same programs built to WebAssembly
// (dunmarrow-replay.js, dunmarrow-crosscheck.js), DUNMARROW_WASM_SIMD_BIN the same built
// with WebAssembly SIMD, DUNMARROW_WORLDS the worlds seed7/ and
// seed7-420/ (4:2:0 colour). Under node the WebAssembly build decodes with libjpeg-turbo
// compiled to WebAssembly (the npm package @cwasm/jpeg-turbo), the Linux build's own
// decoder library, so every build is given the same pictures: the default ones.
'use strict';

const assert = require('node:assert/strict');
const {test} = require('node:test');
const {execFileSync, spawnSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const url = require('url');

const NATIVE = required('DUNMARROW_NATIVE_BIN');
const WASM = {wasm: required('DUNMARROW_WASM_BIN'), 'wasm-simd': required('DUNMARROW_WASM_SIMD_BIN')};
const WORLDS = required('DUNMARROW_WORLDS');
const WORK = required('DUNMARROW_WEB_WORK');
const FLIGHT = fs.readFileSync(path.join(__dirname, '..', 'wine', 'flight.txt'), 'utf8') + '400 hold esc\n';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (see the head of ${__filename})`);
  return value;
}

const BUILDS = ['linux', 'wasm', 'wasm-simd'];

// The world's facts as the Linux build wrote them beside its programs (cmake/WorldFacts.cmake).
const FACTS = JSON.parse(fs.readFileSync(path.join(NATIVE, 'dunmarrow-facts.json'), 'utf8'));
const pictureOf = (role) => FACTS.pictures.find((p) => p.role === role).name;

// A window image's pixels, as the Linux build's check reads them with libpng: its size
// and a hash of its decoded RGBA rows.
function windowPixels(file) {
  return execFileSync(path.join(NATIVE, 'dunmarrow-crosscheck'), ['pixels', file], {encoding: 'utf8'}).split(' ').slice(1).join(' ');
}

// Runs a program of one build; its standard output.
function run(build, program, args) {
  const options = {encoding: 'utf8', maxBuffer: 1 << 28, stdio: ['ignore', 'pipe', 'pipe']};
  return build === 'linux' ? execFileSync(path.join(NATIVE, program), args, options)
                           : execFileSync(process.execPath, [path.join(WASM[build], program + '.js'), ...args], options);
}

// The same program and arguments on every build: [Linux output, the WebAssembly builds'].
const each = (program, args) => BUILDS.map((build) => run(build, program, args));

// Runs a program of one build to its end, whatever its status: [status, stdout, stderr].
function outcome(build, program, args) {
  const [file, words] = build === 'linux' ? [path.join(NATIVE, program), args]
                                          : [process.execPath, [path.join(WASM[build], program + '.js'), ...args]];
  const r = spawnSync(file, words, {encoding: 'utf8', maxBuffer: 1 << 24, stdio: ['ignore', 'pipe', 'pipe']});
  return [r.status, r.stdout, r.stderr];
}

const worlds = () => [['the default world', NATIVE], ['a world of seed 7', path.join(WORLDS, 'seed7')],
                      ['the same world with 4:2:0 colour', path.join(WORLDS, 'seed7-420')]];

test('every build wrote the same world\'s facts, and the module says what the JSON file says', async () => {
  // Each build's compiler made the facts from src/base/world.h: g++ for the Linux build,
  // em++ for the WebAssembly builds.
  for (const build of BUILDS.slice(1)) {
    assert.deepEqual(JSON.parse(fs.readFileSync(path.join(WASM[build], 'dunmarrow-facts.json'), 'utf8')), FACTS,
                     `${build}: the JSON file`);
    const module = await import(url.pathToFileURL(path.join(WASM[build], 'dunmarrow-facts.js')).href);
    assert.deepEqual({...module}, FACTS, `${build}: the module's exports`);
  }
});

test('every build decodes the pictures to the same bytes', () => {
  for (const [what, world] of worlds()) {
    const files = FACTS.pictureNames.map((f) => path.join(world, f));
    const [linux, ...web] = each('dunmarrow-crosscheck', ['hash', ...files]);
    web.forEach((hashes, b) => assert.equal(hashes, linux, `${what}, ${BUILDS[b + 1]}: the hashes of the decoded pictures`));
  }
});

test('the replay of a flight with every key and button writes the same dumps on every build', () => {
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
    assert.deepEqual(said, BUILDS.map(() => 'ended by esc at pass 400\n'), `${what}: every build ends by Esc`);
    const names = fs.readdirSync(out[0]).sort();
    assert.ok(names.length >= 24, `${what}: frames, states and window images of every dumped pass`);
    for (let b = 1; b < BUILDS.length; b++) {
      assert.deepEqual(fs.readdirSync(out[b]).sort(), names, `${what}, ${BUILDS[b]}: the same dumps`);
    // Frames and states byte for byte; the window images by their decoded pixels, since
    // each build's PNG encoder lays out its file its own way.
      const same = (n) => n.endsWith('.png')
        ? windowPixels(path.join(out[0], n)) === windowPixels(path.join(out[b], n))
        : fs.readFileSync(path.join(out[0], n)).equals(fs.readFileSync(path.join(out[b], n)));
      const differing = names.filter((n) => !same(n));
      assert.deepEqual(differing, [],
                       `${what}, ${BUILDS[b]}: every frame and state byte for byte, every window image pixel for pixel`);
    }
  }
});

test('the fast cast draws its plain twins\' bytes in both WebAssembly builds', () => {
  // tests/fast_paths_test.cpp: in the SIMD build its flights hold the one-column and the
  // four-lane kinds to the plain twins (and a case checks that the four-lane kind is the
  // one it runs); in the other build no fast kind runs. A failing case ends the program
  // with status 1, which run() throws on.
  for (const build of BUILDS.slice(1)) {
    const said = run(build, 'dunmarrow-fast-paths', []);
    assert.match(said, /\[  PASSED  \] \d+ tests?\./, `${build}: the cases of the fast paths pass`);
    assert.doesNotMatch(said, /FAILED/, `${build}: no case fails`);
  }
});

test('a missing picture stops every build with the same line and status 1', () => {
  const nightSky = pictureOf('nightSky');
  const world = path.join(WORK, 'without-night-sky');
  fs.rmSync(world, {recursive: true, force: true});
  fs.mkdirSync(world);
  for (const f of FACTS.pictureNames.filter((f) => f !== nightSky)) {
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
  const line = `dunmarrow-replay: cannot start: ${nightSky} (in ${world}): file not found\n`;
  assert.deepEqual(outcomes, BUILDS.map(() => [1, '', line]));
});

// A JPEG that is all header (as tests/hostile_pictures_test.cpp makes them): start of
// image, a frame header claiming width x height, a start of scan, two bytes of data and
// the end of image.
function claimingJpeg(width, height, {components = 3, precision = 8, frame = 0xc0, adobeTransform} = {}) {
  const b = [0xff, 0xd8];
  // An Adobe segment, whose colour transform tells CMYK (0) from YCCK (2).
  if (adobeTransform !== undefined) b.push(0xff, 0xee, 0, 14, ...Buffer.from('Adobe'), 0, 100, 0, 0, 0, 0, adobeTransform);
  b.push(0xff, frame, 0, 8 + 3 * components, precision, height >> 8, height & 0xff, width >> 8, width & 0xff,
         components);
  for (let c = 1; c <= components; c++) b.push(c, 0x11, 0);
  b.push(0xff, 0xda, 0, 6 + 2 * components, components);
  for (let c = 1; c <= components; c++) b.push(c, 0);
  b.push(0, 0x3f, 0, 0x12, 0x34, 0xff, 0xd9);
  return Buffer.from(b);
}

// An arithmetic-coded progressive frame header (SOF10) claiming 8192 x 2760 in three
// components, then the 44 scans of successive approximation that once took 4 s to decode
// (as tests/hostile_pictures_test.cpp makes them), `bulk` bytes of data in the last one.
function successiveApproximation44(bulk) {
  const b = [0xff, 0xd8, 0xff, 0xca, 0, 17, 8, 2760 >> 8, 2760 & 0xff, 8192 >> 8, 0, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0];
  const scans = Array(11).fill([[1, 2, 3], 0, 0]);
  for (let c = 1; c <= 3; c++) for (let k = 0; k < 11; k++) scans.push([[c], 1, 63]);
  for (const [components, first, last] of scans) {
    b.push(0xff, 0xda, 0, 6 + 2 * components.length, components.length);
    for (const c of components) b.push(c, 0);
    b.push(first, last, 0, 0x12, 0x34);
  }
  return Buffer.concat([Buffer.from(b), Buffer.alloc(bulk, 0x55), Buffer.from([0xff, 0xd9])]);
}

test('a picture carrying 100 MB of colour profile decodes on every build to the same bytes', () => {
  const dir = path.join(WORK, 'profile');
  fs.rmSync(dir, {recursive: true, force: true});
  fs.mkdirSync(dir);
  const texture = fs.readFileSync(path.join(NATIVE, 'texture.jpg'));
  const segment = Buffer.concat([Buffer.from([0xff, 0xe2, 0xff, 0xff]), Buffer.alloc(0xfffd, 0x20)]);
  const file = path.join(dir, 'texture.jpg');
  fs.writeFileSync(file, Buffer.concat([texture.subarray(0, 2), ...Array(1600).fill(segment), texture.subarray(2)]));
  const [linux, ...web] = each('dunmarrow-crosscheck', ['hash', file]);
  assert.doesNotMatch(linux, / fault: /);
  for (const wasm of web) assert.equal(wasm, linux);
});

test('every build refuses broken and hostile pictures, in the same words where the words are the program\'s', () => {
  const dir = path.join(WORK, 'hostile');
  fs.rmSync(dir, {recursive: true, force: true});
  fs.mkdirSync(dir);
  const texture = fs.readFileSync(path.join(NATIVE, 'texture.jpg'));
  const cases = {
    'huge.jpg': claimingJpeg(65535, 65535),
    'wide.jpg': claimingJpeg(16385, 8),
    'cmyk.jpg': claimingJpeg(64, 64, {components: 4}),
    'ycck.jpg': claimingJpeg(64, 64, {components: 4, adobeTransform: 2}),
    'twelve-bit.jpg': claimingJpeg(64, 64, {precision: 12}),
    'lossless.jpg': claimingJpeg(64, 64, {frame: 0xc3}),
    // 2.6 million empty comments: refused for the work of its markers.
    'comments.jpg': Buffer.concat([texture.subarray(0, 2), Buffer.alloc(4 * 2600000, Buffer.from([0xff, 0xfe, 0, 2])),
                                   texture.subarray(2)]),
    'no-tables.jpg': claimingJpeg(64, 64),
    'cut.jpg': texture.subarray(0, texture.length >> 1),
    'png.jpg': Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    'empty.jpg': Buffer.alloc(0),
    'arithmetic.jpg': successiveApproximation44(11350000),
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
  assert.ok(said.every((lines) => lines), 'every build refuses pictures with status 1');
  for (let b = 1; b < BUILDS.length; b++) {
    assert.equal(said[b].length, files.length);
    said[b].forEach((line, i) => {
      assert.match(line, / fault: /, `the ${BUILDS[b]} build refuses ${path.basename(files[i])}`);
      if (line.includes('damaged JPEG data: ') || said[0][i].includes('damaged JPEG data: ')) {
        // The decoders' own reasons differ: both say the data is damaged.
        assert.match(line, / fault: damaged JPEG data: ./);
        assert.match(said[0][i], / fault: damaged JPEG data: ./);
      } else {
        assert.equal(line, said[0][i]);
      }
    });
  }
  // Refused from its headers, for the work of its arithmetic decoding, not decoded; the
  // kinds the viewer does not take, told as what they are.
  const words = (name) => said.map((lines) => lines[files.indexOf(path.join(dir, name))]);
  for (const line of words('arithmetic.jpg')) {
    assert.match(line, /in 44 scans of \d+ bytes, more work to decode than the viewer accepts/);
  }
  for (const line of words('ycck.jpg')) assert.match(line, / fault: neither a greyscale nor a colour JPEG \(YCCK /);
  for (const line of words('twelve-bit.jpg')) assert.match(line, / fault: a 12-bit JPEG, a kind of picture /);
  for (const line of words('lossless.jpg')) assert.match(line, / fault: a lossless JPEG, a kind of picture /);
  for (const line of words('comments.jpg')) assert.match(line, / with \d+ markers in \d+ bytes, more work to decode/);
});

test('the cosines and sines the program takes round to the same singles on every build', (t) => {
  // Per angle: what, n, cosine and sine as doubles, then as singles (the caster steps by
  // the singles; the wave table and the banner's weight take the sine as a double).
  const [linux, ...web] = each('dunmarrow-crosscheck', ['trig', '0', '400000']).map((text) => text.trim().split('\n'));
  web.forEach((wasm, w) => {
    const build = BUILDS[w + 1];
    assert.equal(wasm.length, linux.length);
    const doublesApart = {};
    let singlesApart = 0;
    for (let i = 0; i < linux.length; i++) {
      const a = linux[i].split(' '), b = wasm[i].split(' ');
      if (a[2] !== b[2] || a[3] !== b[3]) doublesApart[a[0]] = (doublesApart[a[0]] || 0) + 1;
      if (a[4] !== b[4] || a[5] !== b[5]) singlesApart += 1;
    }
    t.diagnostic(`${build}: of ${linux.length} angles, last bits apart in the doubles: ` +
                 `${Object.entries(doublesApart).map(([k, n]) => `${k} ${n}`).join(', ') || 'none'}`);
    assert.equal(singlesApart, 0, `${build}: no angle whose single-precision cosine or sine differs`);
  });
});

test('every build answers help, version and refusals in the same words with the same status', () => {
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
      const [linux, ...web] = BUILDS.map((build) => outcome(build, program, args));
      const what = `${program} ${args.join(' ')}`;
      assert.notEqual(linux[0], 1, `${what}: the Linux build answers with 0 or 2`);
      web.forEach((wasm, w) => assert.deepEqual(wasm, linux, `${what}: the ${BUILDS[w + 1]} build's status, standard output and error`));
    }
  }
});
