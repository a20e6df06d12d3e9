// The project's server: compressed copies by Accept-Encoding, caching headers, revalidation, files outside the folder.
import assert from 'node:assert/strict';
import { mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

import { IMMUTABLE, REVALIDATE, acceptedEncodings, serveFolder } from '../../hosts/web/serve.mjs';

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
    assert.ok(names.includes('vellumar.wasm') && names.includes('index.html'));
    for (const [accept, encoding] of [['gzip, deflate, br', 'br'], ['gzip, deflate', 'gzip'], ['br;q=0, gzip', 'gzip'], ['', undefined]]) {
      for (const name of names) {
        const answer = await get(port, '/' + name, { 'accept-encoding': accept });
        const where = `${name} for "${accept}"`;
        assert.equal(answer.status, 200, where);
        assert.equal(answer.headers['content-encoding'], encoding, where);
        assert.equal(answer.headers.vary, 'Accept-Encoding', where);
        assert.equal(Number(answer.headers['content-length']), answer.body.length, where);
        assert.ok(decoded(answer).equals(await readFile(join(siteDir, name))), `${where}: the file's bytes`);
        if (encoding && name === 'vellumar.wasm') assert.ok(answer.body.length < decoded(answer).length / 3, where);
      }
    }
    const icon = await get(port, '/icons/vellumar-192.png', { 'accept-encoding': 'gzip, br' });
    assert.equal(icon.headers['content-encoding'], undefined, 'a PNG is compressed already');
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
