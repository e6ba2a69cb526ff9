// Packs a word file for the browser build. The game keeps only the first 64 bits of each
// digest (words/word_digest.h), so the page is sent those, sorted, as LEB128 differences:
// a third of the bytes that the hexadecimal file compresses to. The page writes them back
// as the file the game reads (web/page/qor_page.js), each line those 16 hex digits and 16
// zeros, which loads into the same digest set.
//
//   node pack_words.mjs WORD_FILE OUT_FILE
import { readFileSync, writeFileSync } from 'node:fs';

const [, , input, output] = process.argv;
const keys = [];
for (const line of readFileSync(input, 'latin1').split(/\r\n|\r|\n/)) {
  if (/^[0-9a-f]{32}$/.test(line)) keys.push(BigInt('0x' + line.slice(0, 16)));
}
keys.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
const bytes = [];
let prev = -1n;
for (const k of keys) {
  if (k === prev) continue;
  let d = prev < 0n ? k : k - prev;
  prev = k;
  do {
    let b = Number(d & 0x7fn);
    d >>= 7n;
    if (d > 0n) b |= 0x80;
    bytes.push(b);
  } while (d > 0n);
}
writeFileSync(output, Uint8Array.from(bytes));
console.log(`${input}: ${keys.length} digests, ${bytes.length} bytes`);
