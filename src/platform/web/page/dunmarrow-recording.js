// Pictures and clips of the window: "Save picture" (and F12) downloads the window as a
// PNG with its cut-away corners clear, "Record" records the canvas as a WebM clip and
// "Stop" downloads it; and the download of any file the page makes.
import win from './dunmarrow-window.js';

const saveButton = document.getElementById('save');
const recordButton = document.getElementById('record');
const elapsed = document.getElementById('elapsed');

// A name of the moment: dunmarrow-YYYYMMDD-HHMMSS.EXTENSION.
export function nameOfNow(extension) {
  const now = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `dunmarrow-${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-` +
    `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.${extension}`;
}

export function download(blob, fileName) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = fileName;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 60000);
}

// The window as it stands, the cut-away corners clear.
export function savePicture() {
  win.canvas.toBlob((blob) => blob && download(blob, nameOfNow('png')), 'image/png');
}
saveButton.addEventListener('click', savePicture);

const canRecord = typeof MediaRecorder === 'function' && typeof win.canvas.captureStream === 'function';
recordButton.hidden = !canRecord;
let recorder = null;
let recordTimer = null;
function showElapsed(started) {
  const seconds = Math.floor((performance.now() - started) / 1000);
  elapsed.textContent = `\u25CF ${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}
function startRecording() {
  const type = ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm'].find((t) => MediaRecorder.isTypeSupported(t));
  if (!type) return;
  // A frame each time the program puts one on the canvas: the clip keeps the page's pace.
  const stream = win.canvas.captureStream();
  const chunks = [];
  recorder = new MediaRecorder(stream, {mimeType: type});
  recorder.ondataavailable = (e) => { if (e.data.size > 0) chunks.push(e.data); };
  recorder.onstop = () => {
    for (const track of stream.getTracks()) track.stop();
    if (chunks.length > 0) download(new Blob(chunks, {type: 'video/webm'}), nameOfNow('webm'));
  };
  recorder.start(1000);
  const started = performance.now();
  showElapsed(started);
  elapsed.hidden = false;
  recordTimer = setInterval(() => showElapsed(started), 250);
  recordButton.textContent = 'Stop';
}
export function stopRecording() {
  if (!recorder) return;
  recorder.stop();
  recorder = null;
  clearInterval(recordTimer);
  elapsed.hidden = true;
  recordButton.textContent = 'Record';
}
recordButton.addEventListener('click', () => (recorder ? stopRecording() : startRecording()));

// The tools serve a flight while it runs.
export function enableTools(on) {
  saveButton.disabled = !on;
  recordButton.disabled = !on;
  if (!on) stopRecording();
}
