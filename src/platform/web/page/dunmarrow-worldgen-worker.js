// The world generator in a Web Worker of its own (a module worker), so that the page and
// a flight already running stay responsive while a world is made. It runs the generator's
// own program (dunmarrow-worldgen-page.js, the same C++ as the Linux dunmarrow-worldgen,
// built to WebAssembly as a module factory) once, with the fonts the page ships beside
// it, and hands back the seven pictures it wrote. One worker makes one world; the page
// starts a new one for the next.
//
//   page -> worker: {seed, size}
//   worker -> page: {progress: 0..1} as the generator reports it, then
//                   {files: [{name, bytes}, ...]} or {fault: 'one line'}
import createGenerator from './dunmarrow-worldgen-page.js';
import {pictureNames as PICTURES} from './dunmarrow-facts.js';

const FONTS = ['DejaVuSans.ttf', 'DejaVuSans-Bold.ttf'];

async function make(seed, size) {
  let fonts;
  try {
    fonts = await Promise.all(FONTS.map(async (name) => {
      const response = await fetch(new URL(name, import.meta.url));
      if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
      return new Uint8Array(await response.arrayBuffer());
    }));
  } catch (e) {
    return {fault: `the generator's fonts cannot be read (${e.message})`};
  }
  const errors = [];
  let stopped = null;
  let generator;
  try {
    generator = await createGenerator({
      noInitialRun: true,
      // The generator's --progress lines: "progress P" with P the percentage done.
      print(line) {
        const match = /^progress ([0-9.]+)$/.exec(line);
        if (match) postMessage({progress: Number(match[1]) / 100});
      },
      printErr(line) { errors.push(line); },
      onAbort(what) { stopped = what; },
    });
  } catch (e) {
    return {fault: `the generator stopped: ${stopped || e}`};
  }
  const FS = generator.FS;
  FS.mkdir('/fonts');
  // The world's folder is made first, so the generator renames its pictures into it one
  // by one: a folder renamed as a whole loses its files to this file system's look-ups
  // (emscripten 3.1.6's memory file system).
  FS.mkdir('/world');
  FONTS.forEach((name, i) => FS.writeFile(`/fonts/${name}`, fonts[i]));
  let status;
  try {
    status = generator.callMain(['--seed', String(seed), '--size', String(size), '--out', '/world',
                                 '--font', `/fonts/${FONTS[0]}`, '--bold-font', `/fonts/${FONTS[1]}`, '--progress']);
  } catch (e) {
    return {fault: `the generator stopped: ${stopped || e}`};
  }
  if (status !== 0) {
    return {fault: errors.join(' ').replace(/^dunmarrow-worldgen: /, '') || `the generator ended with status ${status}`};
  }
  try {
    return {files: PICTURES.map((name) => ({name, bytes: FS.readFile(`/world/${name}`)}))};
  } catch (e) {
    return {fault: `the generator's pictures cannot be read back (${e.code || e})`};
  }
}

self.onmessage = async (message) => {
  const made = await make(message.data.seed, message.data.size);
  postMessage(made, made.files ? made.files.map((file) => file.bytes.buffer) : []);
};
