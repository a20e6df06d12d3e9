// The project's server: compressed copies by Accept-Encoding, caching headers, revalidation, files outside the folder.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

import { IMMUTABLE, REVALIDATE, acceptedEncodings, serveFolder } from '../../hosts/web/serve.mjs';
import { HASH_DIGITS, PLAIN_NAMES, siteFile } from './site_files.mjs';

const siteDir = process.env.VELLUMAR_SITE_DIR;
if (!siteDir) throw new Error('set VELLUMAR_SITE_DIR');

function get(port, path, headers = {}) {
  return new Promise((done, fail) => {
    const req = request({ host: '127.0.0.1', port, path, headers }, (response) => {
      const parts = [];
      response.on('data', (part) => parts.push(part));
      response.on('end', () => done({ status: response.statusCode, headers: response.headers, body: Buffer.concat(parts) }));
    });
    req.on('error', fail);
    req.end();
  });
}

function decoded({ headers, body }) {
  if (headers['content-encoding'] === 'br') return brotliDecompressSync(body);
  if (headers['content-encoding'] === 'gzip') return gunzipSync(body);
  return body;
}

describe('Accept-Encoding', () => {
  it('is read with its q values', () => {
    for (const [header, expected] of [
      ['gzip, deflate, br', ['gzip', 'deflate', 'br']],
      ['br;q=0, gzip;q=0.8', ['gzip']],
      ['GZIP', ['gzip']],
      ['', []],
      [undefined, []],
      ['identity, *;q=0', ['identity']],
    ]) {
      assert.deepEqual([...acceptedEncodings(header)].sort(), expected.sort(), String(header));
    }
  });
});

describe('the server', () => {
  let server, port;
  before(async () => {
    server = await serveFolder(siteDir, 0);
    port = server.address().port;
  });
  after(() => new Promise((done) => server.close(done)));

  it('sends every text and the module compressed to a browser that takes it, the same bytes once decoded', async () => {
    const names = (await readdir(siteDir)).filter((n) => /\.(html|js|wasm|webmanifest)$/.test(n));
    assert.ok(names.includes(siteFile(siteDir, 'vellumar.wasm')) && names.includes('index.html'));
    for (const [accept, encoding] of [['gzip, deflate, br', 'br'], ['gzip, deflate', 'gzip'], ['br;q=0, gzip', 'gzip'], ['', undefined]]) {
      for (const name of names) {
        const answer = await get(port, '/' + name, { 'accept-encoding': accept });
        const where = `${name} for "${accept}"`;
        assert.equal(answer.status, 200, where);
        assert.equal(answer.headers['content-encoding'], encoding, where);
        assert.equal(answer.headers.vary, 'Accept-Encoding', where);
        assert.equal(Number(answer.headers['content-length']), answer.body.length, where);
        assert.ok(decoded(answer).equals(await readFile(join(siteDir, name))), `${where}: the file's bytes`);
        if (encoding && name.endsWith('.wasm')) assert.ok(answer.body.length < decoded(answer).length / 3, where);
      }
    }
    const icon = await get(port, '/' + siteFile(siteDir, 'icons/vellumar-192.png'), { 'accept-encoding': 'gzip, br' });
    assert.equal(icon.headers['content-encoding'], undefined, 'a PNG is compressed already');
  });

  it('names every file but the page, the worker and the manifest after its content, and lets browsers keep those for good', async () => {
    const files = [];
    for (const folder of ['.', 'icons']) {
      for (const name of await readdir(join(siteDir, folder), { withFileTypes: true })) {
        if (name.isFile() && !/\.(br|gz)$/.test(name.name)) files.push(folder === '.' ? name.name : `${folder}/${name.name}`);
      }
    }
    const hashed = files.filter((name) => !PLAIN_NAMES.includes(name));
    assert.deepEqual(files.filter((name) => PLAIN_NAMES.includes(name)).sort(), [...PLAIN_NAMES].sort());
    assert.ok(hashed.length >= 8, `the module, its scripts and the icons: ${hashed.join(', ')}`);
    for (const name of hashed) {
      const sum = createHash('sha256').update(await readFile(join(siteDir, name))).digest('hex');
      const digits = name.match(/\.([0-9a-f]+)\.[a-z0-9]+$/);
      assert.equal(digits?.[1], sum.slice(0, HASH_DIGITS), `${name}: its name carries its hash`);
      const answer = await get(port, '/' + name, { 'accept-encoding': 'br' });
      assert.equal(answer.status, 200, name);
      assert.equal(answer.headers['cache-control'], IMMUTABLE, name);
    }
    for (const name of PLAIN_NAMES) {
      assert.equal((await get(port, '/' + name)).headers['cache-control'], REVALIDATE, name);
    }
    // The page, the glue, the manifest and the worker name this build's files, and only those.
    const index = await readFile(join(siteDir, 'index.html'), 'utf8');
    for (const plain of ['key_translation.js', 'vellumar_host.js', 'vellumar.js', 'vellumar.wasm', 'icons/vellumar-192.png']) {
      assert.ok(index.includes(`'${siteFile(siteDir, plain)}'`) || index.includes(`"${siteFile(siteDir, plain)}"`), `index.html names ${plain}`);
    }
    const host = await readFile(join(siteDir, siteFile(siteDir, 'vellumar_host.js')), 'utf8');
    for (const plain of ['vellumar.wasm', 'vellumar.wasm.js']) assert.ok(host.includes(`'${siteFile(siteDir, plain)}'`), `the host script names ${plain}`);
    const manifest = JSON.parse(await readFile(join(siteDir, 'manifest.webmanifest'), 'utf8'));
    assert.ok(manifest.icons.every((icon) => hashed.includes(icon.src)), 'the manifest names the icons');
    const worker = await readFile(join(siteDir, 'sw.js'), 'utf8');
    const listed = JSON.parse(worker.match(/const FILES = (.*);/)[1]).map((f) => f.url.replace(/^\.\//, ''));
    const expected = ['', 'index.html', 'manifest.webmanifest',
      ...hashed.filter((name) => name !== siteFile(siteDir, 'vellumar.wasm.js'))];
    assert.deepEqual(listed.sort(), expected.sort(), 'the worker keeps this build\'s files');
  });

  it('has the page revalidated, answering "not modified" while it is the same', async () => {
    const first = await get(port, '/', { 'accept-encoding': 'gzip' });
    assert.equal(first.headers['cache-control'], REVALIDATE);
    assert.equal(first.headers['content-type'], 'text/html; charset=utf-8');
    const again = await get(port, '/', { 'accept-encoding': 'gzip', 'if-none-match': first.headers.etag });
    assert.equal(again.status, 304);
    assert.equal(again.body.length, 0);
    // Another encoding is another answer.
    const plain = await get(port, '/', { 'if-none-match': first.headers.etag });
    assert.equal(plain.status, 200);
  });

  it('lets a file whose name carries its hash be kept for a year, and refuses what is outside the folder', async () => {
    const folder = await mkdtemp(join(tmpdir(), 'vellumar-serve-'));
    const other = await serveFolder(folder, 0);
    try {
      await writeFile(join(folder, 'vellumar.0123abcd.js'), 'let a = 1;\n'.repeat(100));
      await writeFile(join(folder, 'index.html'), '<!doctype html>\n');
      const hashed = await get(other.address().port, '/vellumar.0123abcd.js', { 'accept-encoding': 'br' });
      assert.equal(hashed.headers['cache-control'], IMMUTABLE);
      // No copy made by the build: compressed as it is sent.
      assert.equal(hashed.headers['content-encoding'], 'br');
      assert.equal(decoded(hashed).toString(), 'let a = 1;\n'.repeat(100));
      for (const path of ['/../' + join(siteDir, 'index.html'), '/%2e%2e/%2e%2e/etc/passwd', '/missing.js']) {
        assert.equal((await get(other.address().port, path)).status, 404, path);
      }
    } finally {
      await new Promise((done) => other.close(done));
      await rm(folder, { recursive: true, force: true });
    }
  });
});
