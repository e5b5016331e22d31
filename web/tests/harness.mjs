// What the page's browser tests share: the built site served on 127.0.0.1 by the test itself
// (every request recorded), Debian's chromium driven by playwright-core, fsutool run on the same
// files, and small readers of what both write (palette PNG, BMP, zip) for the comparisons; each
// test file's set-up (use_site) registers its before and after hooks with node:test.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { inflateSync } from 'node:zlib';
import { unzipSync } from 'fflate';
import { chromium } from 'playwright-core';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const site = resolve(process.env.FSU_SITE ?? join(root, 'build-web/site'));
export const native = resolve(process.env.FSU_NATIVE ?? join(root, 'build'));
export const fsutool_path = join(native, 'tools/fsutool/fsutool');
export const site_built = existsSync(join(site, 'fsu.js')) && existsSync(join(site, 'files.json'));
export const why_skipped = site_built ? false : `no built site in ${site}: run tools/web.sh first`;

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
  '.wasm': 'application/wasm',
};

// The headers the site's _headers file names for every path (its `/*` block), as a static
// host sends them: the pages run under the policy they ship with.
export function site_headers(folder = site) {
  const headers = {};
  const path = join(folder, '_headers');
  if (!existsSync(path)) return headers;
  let within = false;
  for (const line of readFileSync(path, 'utf8').split('\n')) {
    if (!line.trim() || line.trim().startsWith('#')) continue;
    if (!/^\s/.test(line)) within = line.trim() === '/*';
    else if (within && line.includes(':')) {
      const at = line.indexOf(':');
      headers[line.slice(0, at).trim()] = line.slice(at + 1).trim();
    }
  }
  return headers;
}

// The site's own server: `requests` lists every path asked for; `refuse = true` answers
// nothing (the connection is cut), as a network that is gone; `hold(path)` keeps the answers
// to that path waiting until the function it gives is called.
export async function serve(folder = site) {
  const state = { requests: [], refuse: false, held: new Map() };
  state.hold = (path) => {
    let release;
    state.held.set(path, new Promise((ok) => { release = ok; }));
    return () => { state.held.delete(path); release(); };
  };
  const server = createServer(async (req, res) => {
    state.requests.push(req.url);
    if (state.refuse) return req.socket.destroy();
    const held = state.held.get(new URL(req.url, 'http://x').pathname);
    if (held) await held;
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    let file = join(folder, path);
    if (existsSync(file) && statSync(file).isDirectory()) file = join(file, 'index.html');
    if (!file.startsWith(folder) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { ...site_headers(folder), 'content-type': types[extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-cache' });
    res.end(readFileSync(file));
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  state.url = `http://127.0.0.1:${server.address().port}/`;
  state.close = () => new Promise((ok) => { server.closeAllConnections(); server.close(ok); });
  return state;
}

export function which(program) {
  for (const dir of (process.env.PATH ?? '').split(':')) {
    const path = join(dir, program);
    if (existsSync(path)) return path;
  }
  throw new Error(`${program} not on PATH`);
}

function chromium_args() {
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return args;
}

export async function launch() {
  return chromium.launch({ executablePath: which('chromium'), args: chromium_args(), headless: true });
}

// A browser on a profile kept in `profile`, as a visitor's (its storage on disk): one context.
export async function launch_persistent(profile, options = {}) {
  return chromium.launchPersistentContext(profile, { executablePath: which('chromium'), args: chromium_args(), headless: true, ...options });
}

// A page of the site in a fresh context (its own storage), with downloads kept, the browser's
// console errors gathered and every request's origin checked by the caller through `requests`.
export async function open_page(browser, server, options = {}) {
  const context = options.context ?? (await browser.newContext({ acceptDownloads: true, viewport: options.viewport ?? { width: 1280, height: 800 }, ...options.context_options }));
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  page.all_requests = [];
  context.on('request', (r) => page.all_requests.push(r.url()));
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready=true]');
  return { context, page };
}

// Gives the page COMMON.FS and the archive by their inputs (`files` as demo() returns; a
// chosen null leaves that input alone).
export async function open_files(page, files, { common = files.common, archive = files.archive } = {}) {
  if (common) await page.getByLabel('COMMON.FS', { exact: true }).setInputFiles(common);
  if (archive) await page.getByLabel('Open FSU archive').setInputFiles(archive);
}

// What every page test file sets up once: the site served, one browser and the demo files, made
// before the file's tests when the site is built (then `also(env)`, the file's own set-up) and
// closed after them. `env.open_files(page, chosen)` is open_files with the demo's files.
export function use_site(also) {
  const env = {};
  before(async () => {
    if (!site_built) return;
    env.server = await serve();
    env.browser = await launch();
    env.files = demo();
    await also?.(env);
  });
  after(async () => {
    await env.browser?.close();
    await env.server?.close();
  });
  env.open_files = (page, chosen) => open_files(page, env.files, chosen);
  return env;
}

// Every pixel of the canvas at `selector`, as one string to compare.
export async function pixels(page, selector = '#picture') {
  return page.locator(selector).evaluate((c) => [...c.getContext('2d').getImageData(0, 0, c.width, c.height).data].join());
}

// Types `value` into the number field `label` and commits it, as Enter and leaving it do.
export async function set_number(page, label, value) {
  const field = page.getByLabel(label, { exact: true });
  await field.fill(String(value));
  await field.press('Enter');
  await field.dispatchEvent('change');
}

// The status bar's texts.
export function status(page) {
  return page.locator('footer span').allTextContents();
}

// The file the page hands over when `button` is clicked: {name, bytes}.
export async function download(page, button) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: button }).click()]);
  return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
}

// Waits until `condition(arg)` holds in the page (the page's policy refuses the evaluated
// strings of waitForFunction).
export async function until(page, condition, arg) {
  while (!(await page.evaluate(condition, arg))) await new Promise((ok) => setTimeout(ok, 20));
}

// Every file under `folder`, as {relative name: bytes}.
export function tree(folder) {
  const out = {};
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path);
      else out[relative(folder, path)] = readFileSync(path);
    }
  };
  walk(folder);
  return out;
}

// Asserts the zip holds exactly the files under `folder` (each name after `prefix`), byte for byte.
export function same_files(zip_bytes, folder, prefix = '') {
  const zipped = unzip(zip_bytes);
  const written = tree(folder);
  assert.deepEqual(Object.keys(zipped).sort(), Object.keys(written).map((n) => prefix + n).sort());
  for (const [name, bytes] of Object.entries(written)) {
    assert.ok(Buffer.from(zipped[prefix + name]).equals(bytes), `${name} differs from fsutool's`);
  }
}

export function temp(prefix = 'fsuweb-') {
  return mkdtempSync(join(tmpdir(), prefix));
}

export function fsutool(...args) {
  return execFileSync(fsutool_path, args, { encoding: 'buffer', stdio: ['ignore', 'pipe', 'pipe'] });
}

// The names of item `item`'s images (ITEM as fsutool takes it), in index order.
export function image_names(archive, item) {
  return JSON.parse(fsutool('info', archive, item, '--json').toString())[0].images.map((i) => i.name);
}

// fsutool's error text for a command that fails (its stderr without the program's prefix).
export function fsutool_error(cwd, ...args) {
  try {
    execFileSync(fsutool_path, args, { cwd, stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (e) {
    return e.stderr.toString().trim().replace(/^fsutool: /, '');
  }
  throw new Error(`fsutool ${args.join(' ')} did not fail`);
}

// The demo folder (COMMON.FS and UNITS.FSU) made by the native build's mkdemo.
export function demo() {
  const folder = temp('fsudemo-');
  execFileSync(join(native, 'tools/mkdemo/mkdemo'), [folder], { stdio: 'ignore' });
  return { folder, common: join(folder, 'COMMON.FS'), archive: join(folder, 'UNITS.FSU') };
}

// An 8-bit palette PNG, not interlaced, as fsutool writes: {width, height, rgba(x, y)}.
export function read_palette_png(bytes) {
  let at = 8;
  let ihdr;
  let palette;
  let alpha = Buffer.alloc(0);
  const idat = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') ihdr = data;
    if (type === 'PLTE') palette = data;
    if (type === 'tRNS') alpha = data;
    if (type === 'IDAT') idat.push(data);
    at += 12 + length;
  }
  const width = ihdr.readUInt32BE(0);
  const height = ihdr.readUInt32BE(4);
  if (ihdr[8] !== 8 || ihdr[9] !== 3 || ihdr[12] !== 0) throw new Error('not an 8-bit palette PNG');
  const raw = inflateSync(Buffer.concat(idat));
  const rows = [];
  let previous = Buffer.alloc(width);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (width + 1)];
    const row = Buffer.from(raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1)));
    for (let x = 0; x < width; x++) {
      const a = x ? row[x - 1] : 0;
      const b = previous[x];
      const c = x ? previous[x - 1] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const add = [0, a, b, (a + b) >> 1, paeth][filter];
      row[x] = (row[x] + add) & 255;
    }
    rows.push(row);
    previous = row;
  }
  return {
    width, height,
    rgba: (x, y) => {
      const n = rows[y][x];
      return [palette[n * 3], palette[n * 3 + 1], palette[n * 3 + 2], n < alpha.length ? alpha[n] : 255];
    },
  };
}

// An 8-bit BMP as the session writes it (bottom-up rows padded to 4 bytes, 256 colours BGRA):
// {width, height, rgb(x, y)}.
export function read_bmp(bytes) {
  const offset = bytes.readUInt32LE(10);
  const header = bytes.readUInt32LE(14);
  const width = bytes.readInt32LE(18);
  const height = bytes.readInt32LE(22);
  if (bytes.readUInt16LE(28) !== 8) throw new Error('not an 8-bit BMP');
  const table = 14 + header;
  const stride = (width + 3) & ~3;
  return {
    width, height,
    rgb: (x, y) => {
      const n = bytes[offset + (height - 1 - y) * stride + x];
      return [bytes[table + n * 4 + 2], bytes[table + n * 4 + 1], bytes[table + n * 4]];
    },
  };
}

export function unzip(bytes) {
  return unzipSync(new Uint8Array(bytes));
}

export function read(path) {
  return readFileSync(path);
}
