// A static web server on 127.0.0.1 for the web build's folder: what scripts/run-web.sh
// serves, and what the browser tests load the page from.
//
//   node serve-web.js DIR [PORT] serves DIR at http://127.0.0.1:PORT/ (PORT 0 or none: a
//                                free port) and prints the address
//
// As a module: serve(route) starts a server whose route(path) gives, for a request's
// path, the file to send, a Buffer, or null (404). fileRoute(dir) is the plain folder.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
  '.ttf': 'font/ttf',
  '.zip': 'application/zip',
};

// The file of `dir` that a request's path names (a folder: its index.html), or null for
// a path that would leave the folder.
function fileIn(dir, requestPath) {
  const root = path.resolve(dir);
  const file = path.resolve(root, '.' + path.posix.normalize('/' + requestPath));
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  return requestPath.endsWith('/') ? path.join(file, 'index.html') : file;
}

function fileRoute(dir) {
  return (requestPath) => fileIn(dir, requestPath);
}

function serve(route, port = 0) {
  const server = http.createServer((request, response) => {
    let requestPath;
    try {
      requestPath = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch (e) {
      response.writeHead(400).end();
      return;
    }
    const found = route(requestPath);
    const send = (body, type) => {
      response.writeHead(200, {'Content-Type': type, 'Content-Length': body.length, 'Cache-Control': 'no-store'});
      response.end(request.method === 'HEAD' ? undefined : body);
    };
    if (Buffer.isBuffer(found)) {
      send(found, TYPES[path.extname(requestPath)] || 'application/octet-stream');
      return;
    }
    if (found === null) {
      response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
      return;
    }
    fs.readFile(found, (error, body) => {
      if (error) {
        response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
        return;
      }
      send(body, TYPES[path.extname(found)] || 'application/octet-stream');
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve({server, url: `http://127.0.0.1:${server.address().port}/`}));
  });
}

module.exports = {serve, fileRoute, fileIn};

if (require.main === module) {
  const [dir, port] = process.argv.slice(2);
  if (!dir || !fs.existsSync(path.join(dir, 'index.html'))) {
    console.error('usage: node serve-web.js DIR [PORT]  (DIR holds the web build: index.html and the rest)');
    process.exit(2);
  }
  serve(fileRoute(dir), Number(port || 0)).then(({url}) => {
    console.log(`Dunmarrow is served at ${url}  (open it in a browser; Ctrl-C stops the server)`);
  }, (error) => {
    console.error(`serve-web.js: ${error.message}`);
    process.exit(1);
  });
}
