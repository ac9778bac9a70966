// Pictures as the web tests read them: PNG files (the replay tool's window images,
// Playwright's screenshots) and JPEG files (the world's pictures, decoded by
// libjpeg-turbo compiled to WebAssembly, the decoder of the Linux build). Each comes
// back as {width, height, rgba}, rows top-down, four bytes a pixel.
'use strict';

const fs = require('fs');
const zlib = require('zlib');

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// An 8-bit RGB or RGBA PNG, not interlaced.
function readPng(bytes) {
  if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG file');
  let offset = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('ascii', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colour, , , interlace] = body.subarray(8, 13);
      channels = {2: 3, 6: 4}[colour];
      if (depth !== 8 || !channels || interlace !== 0) throw new Error('a PNG of a kind these tests do not read');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? rows[(y - 1) * stride + i - channels] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      rows[y * stride + i] = (line[i] + predictor) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let p = 0; p < width * height; p++) {
    rgba[4 * p] = rows[channels * p];
    rgba[4 * p + 1] = rows[channels * p + 1];
    rgba[4 * p + 2] = rows[channels * p + 2];
    rgba[4 * p + 3] = channels === 4 ? rows[channels * p + 3] : 255;
  }
  return {width, height, rgba};
}

function readJpeg(file) {
  const image = require('@cwasm/jpeg-turbo').decode(fs.readFileSync(file));
  return {width: image.width, height: image.height, rgba: Buffer.from(image.data.buffer)};
}

// The window as the page shows it: every clear pixel's colour taken as black.
function clearedToBlack(image) {
  const rgba = Buffer.from(image.rgba);
  for (let i = 0; i < rgba.length; i += 4) if (rgba[i + 3] === 0) rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
  return {width: image.width, height: image.height, rgba};
}

module.exports = {readPng, readJpeg, clearedToBlack};
