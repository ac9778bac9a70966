// The world generator in a Web Worker of its own, so that the page and a flight already
// running stay responsive while a world is made. It runs the generator's own program
// (dunmarrow-worldgen-page.js, the same C++ as the Linux dunmarrow-worldgen, built to
// WebAssembly) once, with the fonts the page ships beside it, and hands back the seven
// pictures it wrote. One worker makes one world; the page starts a new one for the next.
//
//   page -> worker: {seed, size}
//   worker -> page: {progress: 0..1} as the generator reports it, then
//                   {files: [{name, bytes}, ...]} or {fault: 'one line'}
'use strict';

const FONTS = ['DejaVuSans.ttf', 'DejaVuSans-Bold.ttf'];
const PICTURES = ['interface.jpg', 'altitude.jpg', 'texture.jpg', 'skyn.jpg', 'skyd.jpg', 'banner1.jpg', 'banner2.jpg'];

self.onmessage = async (message) => {
  const {seed, size} = message.data;
  let fonts;
  try {
    fonts = await Promise.all(FONTS.map(async (name) => {
      const response = await fetch(name);
      if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
      return new Uint8Array(await response.arrayBuffer());
    }));
  } catch (e) {
    postMessage({fault: `the generator's fonts cannot be read (${e.message})`});
    return;
  }
  const errors = [];
  self.Module = {
    noInitialRun: true,
    // The generator's --progress lines: "progress P" with P the percentage done.
    print(line) {
      const match = /^progress ([0-9.]+)$/.exec(line);
      if (match) postMessage({progress: Number(match[1]) / 100});
    },
    printErr(line) { errors.push(line); },
    onAbort(what) { postMessage({fault: `the generator stopped: ${what}`}); },
    onRuntimeInitialized() {
      const FS = self.Module.FS;
      FS.mkdir('/fonts');
      // The world's folder is made first, so the generator renames its pictures into it
      // one by one: a folder renamed as a whole loses its files to this file system's
      // look-ups (emscripten 3.1.6's memory file system).
      FS.mkdir('/world');
      FONTS.forEach((name, i) => FS.writeFile(`/fonts/${name}`, fonts[i]));
      let status;
      try {
        status = self.Module.callMain(['--seed', String(seed), '--size', String(size), '--out', '/world',
                                       '--font', `/fonts/${FONTS[0]}`, '--bold-font', `/fonts/${FONTS[1]}`,
                                       '--progress']);
      } catch (e) {
        postMessage({fault: `the generator stopped: ${e}`});
        return;
      }
      if (status !== 0) {
        postMessage({fault: errors.join(' ').replace(/^dunmarrow-worldgen: /, '') || `the generator ended with status ${status}`});
        return;
      }
      let files;
      try {
        files = PICTURES.map((name) => ({name, bytes: FS.readFile(`/world/${name}`)}));
      } catch (e) {
        postMessage({fault: `the generator's pictures cannot be read back (${e.code || e})`});
        return;
      }
      postMessage({files}, files.map((file) => file.bytes.buffer));
    },
  };
  importScripts('dunmarrow-worldgen-page.js');
};
