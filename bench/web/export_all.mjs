// "Export all items" of the page in Chromium on an archive of 3,000 units (mksample large,
// 125 MB, 216,000 images), as BMP into a download: the peak memory of the browser's processes
// (the sum of their proportional set sizes, sampled every 50 ms, and that peak less the sum
// before the click), the page's longest task (Long Tasks API) while it runs, the time from the
// click to the whole download and the zip's size. Each site named is measured in the same run,
// in a browser of its own, so that they can be set side by side.
// Usage: node bench/web/export_all.mjs [NATIVE_BUILD] [SITE...] (default build/ and build-web/site)
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { launch, open_page, root, serve, site, temp } from '../../web/tests/harness.mjs';

const native = process.argv[2] ?? join(root, 'build');
const sites = process.argv.length > 3 ? process.argv.slice(3) : [site];

function sample() {
  const folder = temp('fsubench-large-');
  execFileSync(join(native, 'bench/web/mksample'), [folder, 'large']);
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

function pss_bytes(pid) {
  let total = 0;
  for (const p of tree(pid)) {
    try {
      const m = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m);
      if (m) total += Number(m[1]) * 1024;
    } catch {
      // ended meanwhile
    }
  }
  return total;
}

const mb = (n) => `${(n / 1e6).toFixed(0)} MB`;

async function measure(folder, files) {
  const server = await serve(folder);
  const browser = await launch();
  try {
    const { page } = await open_page(browser, server);
    await page.getByLabel('COMMON.FS', { exact: true }).setInputFiles(files.common);
    await page.getByLabel('Open FSU archive').setInputFiles(files.archive);
    await page.locator('#status-images:not(:has-text("0 images"))').waitFor();
    await page.evaluate(() => {
      window.longest_task = 0;
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.longest_task = Math.max(window.longest_task, e.duration);
      }).observe({ type: 'longtask' });
    });
    const pid = browser.process()?.pid ?? Number(execFileSync('pgrep', ['-o', '-f', 'chromium.*--remote-debugging-pipe'], { encoding: 'utf8' }));
    const before = pss_bytes(pid);
    let peak = before;
    const sampler = setInterval(() => { peak = Math.max(peak, pss_bytes(pid)); }, 50);
    const started = performance.now();
    const [download] = await Promise.all([
      page.waitForEvent('download', { timeout: 0 }),
      page.getByRole('button', { name: 'Export all items' }).click(),
    ]);
    const path = await download.path();
    const seconds = (performance.now() - started) / 1000;
    clearInterval(sampler);
    peak = Math.max(peak, pss_bytes(pid));
    const longest = await page.evaluate(() => window.longest_task);
    return { before, peak, longest, seconds, zip: statSync(path).size };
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
    `longest task ${(r.longest / 1000).toFixed(2)} s, done in ${r.seconds.toFixed(1)} s, zip ${mb(r.zip)}`);
}
if (results.length > 1) {
  const [a, b] = [results[0], results.at(-1)];
  console.log(`last / first: peak ${(b.peak / a.peak).toFixed(2)}, longest task ${(b.longest / Math.max(a.longest, 1)).toFixed(3)}, time ${(b.seconds / a.seconds).toFixed(2)}`);
}
