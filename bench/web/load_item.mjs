// The web module's speed beside the native core's, on the same data in one run, and its size.
// The realistic sample archive of bench_load_item (100 units of 8 azimuths x 8 frames and 8
// standing images) is kept by that program for this one; then, in turns, the native
// BM_load_item and BM_load_and_render (a process each) and the module's loadItem and
// loadItem + draw of every image (in this process) run for the same time; the medians give the
// ratios, module speed over native speed (1 is as fast). Last, the shipped files raw and gzip.
//   node bench/web/load_item.mjs [SITE (build-web/site)] [NATIVE (build)] [ROUNDS (3)]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const site = resolve(process.argv[2] ?? join(root, 'build-web/site'));
const native = resolve(process.argv[3] ?? join(root, 'build'));
const rounds = Number(process.argv[4] ?? 3);
const seconds = 1;

const work = mkdtempSync(join(tmpdir(), 'fsu-bench-web-'));
const sample = join(work, 'UNITS.FSU');
const bench = join(native, 'bench/bench_load_item');

// Microseconds per unit of each native benchmark, from one process.
function nativeRound() {
    const out = execFileSync(bench, ['--benchmark_filter=^BM_load_(item|and_render)$',
        `--benchmark_min_time=${seconds}`, '--benchmark_format=json'],
    { env: { ...process.env, FSU_BENCH_KEEP_ARCHIVE: sample }, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    const times = {};
    for (const b of JSON.parse(out).benchmarks) times[b.name] = b.real_time; // the unit is us
    return times;
}

// Microseconds per call of `step(i)`, i counting up, run for `seconds`.
function timed(step) {
    for (let i = 0; i < 20; ++i) step(i);
    let calls = 0;
    const start = performance.now();
    let now = start;
    while (now - start < seconds * 1000) {
        for (let k = 0; k < 10; ++k) step(calls++);
        now = performance.now();
    }
    return ((now - start) * 1000) / calls;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const nativeTimes = { BM_load_item: [], BM_load_and_render: [] };
const wasmTimes = { loadItem: [], loadAndDraw: [] };
let fsu;
let units = 0;
let counts = [];
for (let round = 0; round < rounds; ++round) {
    const times = nativeRound();
    nativeTimes.BM_load_item.push(times.BM_load_item);
    nativeTimes.BM_load_and_render.push(times.BM_load_and_render);
    if (!fsu) {
        const { loadFsu } = await import(pathToFileURL(join(site, 'fsu.js')));
        fsu = await loadFsu();
        const opened = fsu.openArchive(readFileSync(sample), 'UNITS.FSU');
        if (!opened.ok) throw new Error(opened.message);
        counts = fsu.items().map(({ imageCount }) => imageCount);
        units = counts.length;
    }
    wasmTimes.loadItem.push(timed((i) => {
        if (!fsu.loadItem(i % units).ok) throw new Error('loadItem failed');
    }));
    wasmTimes.loadAndDraw.push(timed((i) => {
        fsu.loadItem(i % units);
        for (let image = 0; image < counts[i % units]; ++image) fsu.draw(image);
    }));
}
rmSync(work, { recursive: true, force: true });

const line = (label, wasm, peer) =>
    console.log(`${label.padEnd(34)} ${wasm.toFixed(1).padStart(9)} us ${peer.toFixed(1).padStart(9)} us   ${(peer / wasm).toFixed(2)}x`);
console.log(`${units} units of 72 images, medians of ${rounds} rounds of ${seconds} s each`);
console.log(`${'per unit'.padEnd(34)} ${'module'.padStart(12)} ${'native'.padStart(12)}   speed ratio (module / native)`);
line('loadItem / BM_load_item', median(wasmTimes.loadItem), median(nativeTimes.BM_load_item));
line('loadItem + draw / BM_load_and_render', median(wasmTimes.loadAndDraw), median(nativeTimes.BM_load_and_render));

console.log('\nshipped file                raw bytes   gzip -9 bytes');
let raw = 0;
let packed = 0;
for (const name of ['fsu_core.wasm', 'fsu_core.mjs', 'fsu.js']) {
    const bytes = readFileSync(join(site, name));
    const gz = gzipSync(bytes, { level: 9 }).length;
    raw += statSync(join(site, name)).size;
    packed += gz;
    console.log(`${name.padEnd(24)} ${String(bytes.length).padStart(12)} ${String(gz).padStart(14)}`);
}
console.log(`${'all'.padEnd(24)} ${String(raw).padStart(12)} ${String(packed).padStart(14)}`);
