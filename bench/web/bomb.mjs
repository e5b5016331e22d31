// The hostile archive of mksample's "bomb" (one item of 32767 table entries naming one 32 KB
// stream that unpacks to 44 MB) opened by the web module's openArchive + loadItem in this
// process, beside the native `fsutool info` of it (a process), in turns; the medians in
// milliseconds and their ratio. Either takes a fraction of a second once a shared range is
// decoded once per item (before, each entry decoded it again: 50 s and more).
//   node bench/web/bomb.mjs [SITE (build-web/site)] [NATIVE (build)] [ROUNDS (5)]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const site = resolve(process.argv[2] ?? join(root, 'build-web/site'));
const native = resolve(process.argv[3] ?? join(root, 'build'));
const rounds = Number(process.argv[4] ?? 5);

const work = mkdtempSync(join(tmpdir(), 'fsu-bench-bomb-'));
execFileSync(join(native, 'bench/web/mksample'), [work, 'bomb']);
const archive = join(work, 'UNITS.FSU');
const bytes = readFileSync(archive);
const { loadFsu } = await import(pathToFileURL(join(site, 'fsu.js')));
const fsu = await loadFsu();

const page = [];
const info = [];
for (let round = 0; round < rounds; ++round) {
    let start = performance.now();
    const opened = fsu.openArchive(bytes, 'UNITS.FSU');
    if (!opened.ok || !fsu.loadItem(0).ok) throw new Error('the module did not open it');
    page.push(performance.now() - start);
    start = performance.now();
    execFileSync(join(native, 'tools/fsutool/fsutool'), ['info', archive], { stdio: 'ignore' });
    info.push(performance.now() - start);
}
rmSync(work, { recursive: true, force: true });
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`32767 entries naming one 44 MB bomb, medians of ${rounds} rounds`);
console.log(`module openArchive + loadItem  ${median(page).toFixed(1).padStart(8)} ms`);
console.log(`native fsutool info (process)  ${median(info).toFixed(1).padStart(8)} ms`);
console.log(`ratio module / native          ${(median(page) / median(info)).toFixed(2).padStart(8)}`);
