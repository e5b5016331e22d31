// The page's benchmark in Chromium, beside the native programs on the same data, in one run:
// - a bar step (the Azimuth bar's input event: image index, draw, putImageData) against the
//   window's bar step (bench_redraw BM_TrackBarStep/0), on bench_redraw's unit;
// - one image's draw by the module (fsu.draw) against the native render_to_image (bench_render);
// - from choosing the realistic sample archive to its first image on the canvas, against the
//   native open of the same file (bench_first_image); the page measures itself from the input's
//   change event to the first image drawn;
// - the site's weight, raw and gzip.
// Usage: node bench/web/page.mjs [NATIVE_BUILD] (default build/; the site in build-web/site).
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launch, open_page, root, serve, site, temp } from '../../web/tests/harness.mjs';

const native = process.argv[2] ?? join(root, 'build');

function native_ns(program, filter) {
  const out = execFileSync(join(native, program), [`--benchmark_filter=${filter}`, '--benchmark_format=json', '--benchmark_min_time=0.3'],
    { encoding: 'utf8', env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' }, stdio: ['ignore', 'pipe', 'ignore'] });
  const run = JSON.parse(out).benchmarks[0];
  const scale = { ns: 1, us: 1e3, ms: 1e6, s: 1e9 }[run.time_unit];
  return run.real_time * scale;
}

function sample(kind) {
  const folder = temp(`fsubench-${kind}-`);
  execFileSync(join(native, 'bench/web/mksample'), [folder, kind]);
  return { common: join(folder, 'COMMON.FS'), archive: join(folder, 'UNITS.FSU') };
}

function weight(folder) {
  let raw = 0;
  let gzip = 0;
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path);
      else {
        const bytes = readFileSync(path);
        raw += bytes.length;
        gzip += gzipSync(bytes, { level: 9 }).length;
      }
    }
  };
  walk(folder);
  return { raw, gzip };
}

const server = await serve();
const browser = await launch();
const results = {};
try {
  const redraw = sample('redraw');
  const { page } = await open_page(browser, server);
  await page.getByLabel('COMMON.FS', { exact: true }).setInputFiles(redraw.common);
  await page.getByLabel('Open FSU archive').setInputFiles(redraw.archive);
  await page.getByRole('img', { name: /^image .+/ }).waitFor();

  // The bar step as a person's arrow key makes it, timed inside the page, in turns with the
  // window's (a process of its own) so that the machine's drift falls on both alike.
  const page_step = () => page.evaluate(() => {
    const bar = document.getElementById('lev1');
    const step = () => {
      bar.value = String(Number(bar.value) === Number(bar.max) ? 0 : Number(bar.value) + 1);
      bar.dispatchEvent(new Event('input'));
    };
    for (let i = 0; i < 200; i++) step();
    const n = 3000;
    const t = performance.now();
    for (let i = 0; i < n; i++) step();
    return ((performance.now() - t) / n) * 1e6;
  });
  const turns = [];
  for (let i = 0; i < 5; i++) {
    const page_ns = await page_step();
    const window_ns = native_ns('bench/app/bench_redraw', '^BM_TrackBarStep/0$');
    turns.push({ page_ns, window_ns, ratio: page_ns / window_ns });
  }
  turns.sort((a, b) => a.ratio - b.ratio);
  results.bar_step_ns = turns[2].page_ns;
  results.native_bar_step_ns = turns[2].window_ns;
  results.bar_step_ratios = turns.map((t) => t.ratio.toFixed(2)).join(' ');

  // One image's draw by a module of its own, on the same files.
  const bytes = { common: [...readFileSync(redraw.common)], archive: [...readFileSync(redraw.archive)] };
  results.draw_ns = await page.evaluate(async (b) => {
    const { loadFsu } = await import('./fsu.js');
    const fsu = await loadFsu();
    fsu.openCommon(new Uint8Array(b.common));
    fsu.openArchive(new Uint8Array(b.archive), 'UNITS.FSU');
    fsu.loadItem(0);
    const settings = fsu.defaults();
    for (let i = 0; i < 200; i++) fsu.draw(i % 40, settings);
    const n = 3000;
    const t = performance.now();
    for (let i = 0; i < n; i++) fsu.draw(i % 40, settings);
    return ((performance.now() - t) / n) * 1e6;
  }, bytes);

  // Choosing the realistic archive to its first image (COMMON.FS kept from before).
  const realistic = sample('realistic');
  const times = [];
  for (let i = 0; i < 5; i++) {
    await page.getByLabel('Open FSU archive').setInputFiles(redraw.archive);
    await page.locator('#items').getByRole('option').first().waitFor();
    await page.getByLabel('Open FSU archive').setInputFiles(realistic.archive);
    await page.locator('#item-99').waitFor();
    // The page's own measure, from the file's change event to its first image drawn.
    const handle = await page.waitForFunction(() => performance.getEntriesByName('fsu-first-image')[0]?.duration);
    times.push(await handle.jsonValue());
  }
  results.first_image_ms = times.sort((a, b) => a - b)[2];
  results.realistic_bytes = statSync(realistic.archive).size;
} finally {
  await browser.close();
  await server.close();
}

results.native_draw_ns = native_ns('bench/bench_render', '^BM_RenderToImage/0$');
results.native_first_image_ms = native_ns('bench/web/bench_first_image', 'BM_OpenToFirstImage') / 1e6;
const w = weight(site);

const f = (x, d = 1) => x.toFixed(d);
console.log(`bar step:    page ${f(results.bar_step_ns / 1e3, 2)} us, window ${f(results.native_bar_step_ns / 1e3, 2)} us: ${f(results.bar_step_ns / results.native_bar_step_ns, 2)}x the window's, the median of 5 turns (${results.bar_step_ratios}; target at most 2x)`);
console.log(`one draw:    module ${f(results.draw_ns / 1e3, 2)} us, native render_to_image ${f(results.native_draw_ns / 1e3, 2)} us: ${f(results.draw_ns / results.native_draw_ns, 2)}x`);
console.log(`first image: page ${f(results.first_image_ms)} ms (median of 5, ${results.realistic_bytes} bytes archive), native open ${f(results.native_first_image_ms, 2)} ms: ${f(results.first_image_ms / results.native_first_image_ms)}x`);
console.log(`site:        ${w.raw} bytes raw, ${w.gzip} gzip (target at most 2 MB raw)`);
