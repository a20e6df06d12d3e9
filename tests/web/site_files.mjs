// The built site's files by their plain names: the build names most of them after their content's hash.
import { readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';

// The files that keep their own names.
export const PLAIN_NAMES = ['index.html', 'sw.js', 'manifest.webmanifest'];
export const HASH_DIGITS = 12;

// The site's name of the file the build calls `plain` (vellumar.wasm -> vellumar.0123abcdef01.wasm,
// icons/vellumar-192.png -> icons/vellumar-192.0123abcdef01.png); exactly one must be there.
export function siteFile(siteDir, plain) {
  if (PLAIN_NAMES.includes(plain)) return plain;
  const folder = dirname(plain);
  const base = plain.slice(folder === '.' ? 0 : folder.length + 1);
  const dot = base.lastIndexOf('.');
  const pattern = new RegExp(`^${escape(base.slice(0, dot))}\\.[0-9a-f]{${HASH_DIGITS}}${escape(base.slice(dot))}$`);
  const found = readdirSync(join(siteDir, folder)).filter((name) => pattern.test(name));
  if (found.length !== 1) throw new Error(`${siteDir}: ${found.length} files for ${plain}: ${found.join(', ')}`);
  return folder === '.' ? found[0] : `${folder}/${found[0]}`;
}

function escape(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}
