// "Export all items" of the page in Chromium on an archive of 3,000 units (mksample large,
// 125 MB, 216,000 images), as BMP into a download: the peak memory of the browser's processes
// (the sum of their proportional set sizes, sampled every 50 ms, and that peak less the sum
// before the click), the page's longest task (Long Tasks API) while it runs, the time from the
// click to the whole download and the zip's size. Each site named is measured in the same run,
// in a browser of its own (a profile on disk, as a visitor's), so that they can be set side by
// side.
// Usage: node bench/web/export_all.mjs [NATIVE_BUILD] [SITE...] (default build/ and build-web/site)
// FSU_SAMPLE=realistic takes mksample's realistic archive (100 units, 7,200 images) instead.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { launch_persistent, root, serve, site, temp } from '../../web/tests/harness.mjs';

const native = process.argv[2] ?? join(root, 'build');
const sites = process.argv.length > 3 ? process.argv.slice(3) : [site];

function sample() {
  const folder = temp('fsubench-large-');
  execFileSync(join(native, 'bench/web/mksample'), [folder, process.env.FSU_SAMPLE ?? 'large']);
  return { common: join(folder, 'COMMON.FS'), archive: join(folder, 'UNITS.FSU') };
}

// The process `pid` and every process below it.
function tree(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const fields = readFileSync(`/proc/${entry}/stat`, 'utf8').split(') ')[1].split(' ');
      const parent = Number(fields[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // ended meanwhile
    }
  }
  const out = [];
  const walk = (p) => {
    out.push(p);
    for (const c of children.get(p) ?? []) walk(c);
  };
  walk(pid);
  return out;
}

// The browser's processes: every process started below this one (the browser is the only one),
// found afresh every 20 samples (a new renderer or worker process is caught within a second).
let browser_processes = [];
let samples = 0;
// The largest PSS each kind of process reached (the browser, its renderers, GPU, utilities).
const kinds = new Map();
function kind(pid) {
  try {
    const type = readFileSync(`/proc/${pid}/cmdline`, 'utf8').match(/--type=([a-z-]+)/);
    return type ? type[1] : 'browser';
  } catch {
    return 'gone';
  }
}

function pss_bytes() {
  if (samples++ % 20 === 0) browser_processes = tree(process.pid).filter((p) => p !== process.pid);
  let total = 0;
  for (const p of browser_processes) {
    try {
      const m = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m);
      if (!m) continue;
      const bytes = Number(m[1]) * 1024;
      total += bytes;
      const k = `${kind(p)} ${p}`;
      kinds.set(k, Math.max(kinds.get(k) ?? 0, bytes));
    } catch {
      // ended meanwhile
    }
  }
  return total;
}

const mb = (n) => `${(n / 1e6).toFixed(0)} MB`;

async function measure(folder, files) {
  samples = 0; // the next sample finds this browser's processes
  const server = await serve(folder);
  // A profile on disk, as a visitor's: the origin's private files (where the zip is written) are
  // kept on disk there, where a fresh test context keeps them in memory.
  const profile = temp('fsubench-profile-');
  const browser = await launch_persistent(profile, { acceptDownloads: true, viewport: { width: 1280, height: 800 } });
  try {
    const page = await browser.newPage();
    await page.goto(server.url);
    await page.waitForSelector('body[data-ready=true]');
    await page.getByLabel('COMMON.FS', { exact: true }).setInputFiles(files.common);
    await page.getByLabel('Open FSU archive').setInputFiles(files.archive);
    await page.locator('#status-images:not(:has-text("0 images"))').waitFor();
    await page.evaluate(() => {
      window.longest_task = 0;
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.longest_task = Math.max(window.longest_task, e.duration);
      }).observe({ type: 'longtask' });
    });
    const before = pss_bytes();
    const at_start = [...kinds].sort((a, b) => b[1] - a[1]).slice(0, 3).map(([k, v]) => `${k.split(' ')[0]} ${mb(v)}`).join(', ');
    kinds.clear();
    let peak = before;
    const sampler = setInterval(() => { peak = Math.max(peak, pss_bytes()); }, 50);
    const started = performance.now();
    const [download] = await Promise.all([
      page.waitForEvent('download', { timeout: 0 }),
      page.getByRole('button', { name: 'Export all items' }).click(),
    ]);
    const path = await download.path();
    const seconds = (performance.now() - started) / 1000;
    clearInterval(sampler);
    peak = Math.max(peak, pss_bytes());
    const longest = await page.evaluate(() => window.longest_task);
    const largest = [...kinds].sort((a, b) => b[1] - a[1]).slice(0, 3).map(([k, v]) => `${k.split(' ')[0]} ${mb(v)}`).join(', ');
    kinds.clear();
    return { before, peak, longest, seconds, zip: statSync(path).size, largest, at_start };
  } finally {
    await browser.close();
    await server.close();
  }
}

const files = sample();
console.log(`archive: ${mb(statSync(files.archive).size)}`);
const results = [];
for (const folder of sites) {
  if (!existsSync(join(folder, 'index.html'))) throw new Error(`no site in ${folder}`);
  const r = await measure(folder, files);
  results.push(r);
  console.log(`${folder}: peak ${mb(r.peak)} (${mb(r.peak - r.before)} above the ${mb(r.before)} before), ` +
    `longest task ${(r.longest / 1000).toFixed(2)} s, done in ${r.seconds.toFixed(1)} s, zip ${mb(r.zip)}; ` +
    `largest processes: ${r.largest} (before: ${r.at_start})`);
}
if (results.length > 1) {
  const [a, b] = [results[0], results.at(-1)];
  console.log(`last / first: peak ${(b.peak / a.peak).toFixed(2)}, longest task ${(b.longest / Math.max(a.longest, 1)).toFixed(3)}, time ${(b.seconds / a.seconds).toFixed(2)}`);
}
