// A small static file server for the browser build, on the loopback interface only.
// Usage: node serve.mjs [FOLDER] [PORT]   (defaults: the current directory, port 8080; 0 picks one)
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { basename, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, gzipSync } from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};
// What is worth compressing: texts and the module (PNG is compressed already).
const COMPRESSIBLE = new Set(['.html', '.js', '.mjs', '.wasm', '.txt', '.webmanifest', '.json', '.css', '.svg']);
// The encodings in the order this server prefers them, with the suffix of the build's copies.
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];
// A file whose name carries its content's hash (name.0123abcd.js) never changes under that
// name; every other file (index.html, sw.js, the module under its plain name) is asked again
// each time and answered "not modified" while it is.
const HASHED_NAME = /\.[0-9a-f]{8,}\.[a-z0-9]+$/;
export const IMMUTABLE = 'public, max-age=31536000, immutable';
export const REVALIDATE = 'no-cache';

// The encodings a browser takes, from its Accept-Encoding (a q of 0 refuses one).
export function acceptedEncodings(header) {
  const taken = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) taken.add(name);
  }
  return taken;
}

export function cacheControlFor(file) {
  return HASHED_NAME.test(basename(file)) ? IMMUTABLE : REVALIDATE;
}

// The body to send for `file` to a browser that takes `accepted`: the build's compressed copy
// where there is one, else compressed here, else the file itself.
async function bodyFor(file, raw, accepted) {
  if (!COMPRESSIBLE.has(extname(file))) return { body: raw, encoding: null };
  for (const [encoding, suffix] of ENCODINGS) {
    if (!accepted.has(encoding)) continue;
    try {
      return { body: await readFile(file + suffix), encoding };
    } catch {
      // no copy made by the build: compress it now
      return { body: encoding === 'br' ? brotliCompressSync(raw) : gzipSync(raw), encoding };
    }
  }
  return { body: raw, encoding: null };
}

// Serves the files of `folder` on 127.0.0.1; resolves to the listening server.
export function serveFolder(folder, port = 0) {
  const root = resolve(folder);
  const server = createServer(async (request, response) => {
    try {
      const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
      const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
      if (file !== root && !file.startsWith(root + sep)) throw new Error('outside the folder');
      const raw = await readFile(file);
      const { body, encoding } = await bodyFor(file, raw, acceptedEncodings(request.headers['accept-encoding']));
      const tag = `"${createHash('sha256').update(raw).digest('hex').slice(0, 32)}${encoding ? '-' + encoding : ''}"`;
      const headers = {
        'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
        'Cache-Control': cacheControlFor(file),
        'ETag': tag,
      };
      if (COMPRESSIBLE.has(extname(file))) headers['Vary'] = 'Accept-Encoding';
      if (encoding) headers['Content-Encoding'] = encoding;
      if (request.headers['if-none-match'] === tag) {
        response.writeHead(304, headers);
        response.end();
        return;
      }
      headers['Content-Length'] = body.length;
      response.writeHead(200, headers);
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
    }
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2] || '.';
  const port = Number(process.argv[3] ?? 8080);
  const server = await serveFolder(folder, port);
  console.log(`Vellumar: http://127.0.0.1:${server.address().port}/`);
}
