// The page's viewer features in headless Chromium, driven as a person drives them: the animation,
// the copied PNG, the exports with their settings, the palette, the comparison with a second
// archive, fit and zoom, links, themes, help and installability. Files are compared with what
// fsutool writes from the same files in the same run.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { chromium } from 'playwright-core';
import {
  download, fsutool, open_page, read, read_bmp, root, same_files, set_number, status, temp, until, use_site, which,
  why_skipped,
} from './harness.mjs';

const env = use_site();
const shots = join(root, 'build-web/screenshots');

// The one file fsutool wrote into `dir`.
function only_file(dir) {
  const names = readdirSync(dir);
  assert.equal(names.length, 1);
  return { name: names[0], bytes: read(join(dir, names[0])) };
}

// The index of each pixel of an 8-bit BMP as the session writes it.
function bmp_index(bytes) {
  const offset = bytes.readUInt32LE(10);
  const width = bytes.readInt32LE(18);
  const height = bytes.readInt32LE(22);
  const stride = (width + 3) & ~3;
  return (x, y) => bytes[offset + (height - 1 - y) * stride + x];
}

async function canvas_rgba(page, selector) {
  return page.locator(selector).evaluate((c) => ({
    width: c.width, height: c.height, rgba: [...c.getContext('2d').getImageData(0, 0, c.width, c.height).data],
  }));
}

describe('the page\'s viewer features', { skip: why_skipped }, () => {
  test('exports the shown azimuth\'s animation, or the standing turn, as fsutool anim writes it', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    await page.getByRole('option', { name: 'INFNT' }).click();
    await page.getByRole('checkbox', { name: 'Zoom' }).check();
    await page.getByLabel('Speed').selectOption('15');
    const cases = [
      ['GIF', 'Unit in movement', ['--azimuth', '2']],
      ['APNG', 'Unit in movement', ['--azimuth', '2', '--format', 'apng', '--shadow-alpha', '90']],
      ['GIF', 'Unit stands', ['--turn', 'stand']],
    ];
    for (const [format, group, args] of cases) {
      await page.getByLabel('Animation', { exact: true }).selectOption({ label: format });
      await page.getByRole('combobox', { name: 'Subgroup:' }).selectOption({ label: group });
      if (group === 'Unit in movement') await page.getByRole('slider', { name: 'Azimuth:' }).fill('2');
      await set_number(page, 'Shadow alpha (255 opaque)', format === 'APNG' ? 90 : 255);
      const file = await download(page, 'Export animation');
      const out = temp();
      fsutool('anim', env.files.archive, '-c', env.files.common, '--item', '#2', '--zoom', '--speed', '15', '-o', out, '-q', ...args);
      const expected = only_file(out);
      assert.equal(file.name, expected.name, `${format} ${group}`);
      assert.ok(file.bytes.equals(expected.bytes), `${format} ${group}: the bytes differ from fsutool's`);
    }
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('exports with the settings fsutool has, and the whole archive as sprite sheets', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    await page.getByRole('option', { name: 'HAWK' }).click();
    await set_number(page, 'Background index', 10);
    await set_number(page, 'Shadow index', 20);
    await set_number(page, 'Shadow alpha (255 opaque)', 100);
    await set_number(page, 'Sheet padding', 3);
    await page.getByRole('checkbox', { name: 'Colour table in the sheet\'s JSON' }).check();
    for (const format of ['bmp', 'png']) {
      await page.getByRole('combobox', { name: 'Format' }).selectOption(format);
      const zip = await download(page, 'Export images');
      const out = temp();
      fsutool('export', env.files.archive, '-c', env.files.common, '--item', 'HAWK', '-o', out, '--format', format,
        '--background', '10', '--shadow', '20', ...(format === 'png' ? ['--shadow-alpha', '100'] : []), '-q');
      same_files(zip.bytes, out);
    }
    await page.getByLabel('All items as').selectOption({ label: 'Sprite sheets' });
    const all = await download(page, 'Export all items');
    const out = temp();
    fsutool('sheet', env.files.archive, '-c', env.files.common, '--all', '-o', out, '--shadow', '20', '--shadow-alpha', '100',
      '--padding', '3', '--palette', '-q');
    same_files(all.bytes, out);
    // Held to the ranges; kept for the next visit.
    await set_number(page, 'Sheet padding', 100000);
    const kept = await page.getByLabel('Sheet padding').inputValue();
    assert.ok(Number(kept) < 100000);
    await page.reload();
    await page.waitForSelector('body[data-ready=true]');
    assert.equal(await page.getByLabel('Background index').inputValue(), '10');
    assert.equal(await page.getByLabel('Sheet padding').inputValue(), kept);
    assert.equal(await page.getByLabel('All items as').inputValue(), 'sheets');
    await context.close();
  });

  test('copies the PNG export\'s very bytes as image/png, and says so where the browser refuses', async () => {
    const context = await env.browser.newContext();
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: env.server.url });
    // What the page hands the clipboard, kept before the browser takes it.
    await context.addInitScript(() => {
      const write = navigator.clipboard.write.bind(navigator.clipboard);
      navigator.clipboard.write = async (items) => {
        window.handed = await Promise.all(items.map(async (item) => ({
          types: item.types, bytes: [...new Uint8Array(await (await item.getType('image/png')).arrayBuffer())],
        })));
        return write(items);
      };
    });
    const { page } = await open_page(env.browser, env.server, { context });
    await env.open_files(page);
    await page.getByRole('option', { name: 'CART' }).click();
    await page.getByRole('slider', { name: 'Azimuth:' }).fill('3');
    const name = (await status(page))[4];
    await page.getByRole('button', { name: 'Copy image' }).click();
    await page.locator('#status-export', { hasText: 'Image copied.' }).waitFor();
    const handed = await page.evaluate(() => window.handed);
    const out = temp();
    fsutool('export', env.files.archive, '-c', env.files.common, '--item', 'CART', '-o', out, '--format', 'png', '-q');
    assert.deepEqual(handed[0].types, ['image/png']);
    assert.ok(Buffer.from(handed[0].bytes).equals(read(join(out, `${name}.png`))));
    const types = await page.evaluate(async () => (await navigator.clipboard.read())[0].types);
    assert.ok(types.includes('image/png'));
    await context.close();

    // Without the clipboard: a plain message, nothing breaks.
    const bare = await env.browser.newContext();
    await bare.addInitScript(() => { delete window.ClipboardItem; });
    const { page: other } = await open_page(env.browser, env.server, { context: bare });
    await env.open_files(other);
    await other.getByRole('button', { name: 'Copy image' }).click();
    await other.getByText('This browser does not let the page put an image on the clipboard.').waitFor();
    assert.deepEqual(other.errors, []);
    await bare.close();
  });

  test('"Only the colours each file uses" goes to every export and the copy, as fsutool\'s --palette used', async () => {
    const context = await env.browser.newContext();
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: env.server.url });
    await context.addInitScript(() => {
      navigator.clipboard.write = async (items) => {
        window.handed = [...new Uint8Array(await (await items[0].getType('image/png')).arrayBuffer())];
      };
    });
    const { page } = await open_page(env.browser, env.server, { context });
    await env.open_files(page);
    await page.getByRole('option', { name: 'INFNT' }).click();
    await set_number(page, 'Shadow alpha (255 opaque)', 90);
    await page.getByRole('checkbox', { name: 'Only the colours each file uses' }).check();
    const base = ['-c', env.files.common, '-q', '--shadow-alpha', '90'];
    await page.getByRole('combobox', { name: 'Format' }).selectOption('png');
    const images = await download(page, 'Export images');
    let out = temp();
    fsutool('export', env.files.archive, ...base, '--item', 'INFNT', '-o', out, '--format', 'png', '--palette', 'used');
    same_files(images.bytes, out);
    const shown = (await status(page))[4];
    await page.getByRole('button', { name: 'Copy image' }).click();
    await page.locator('#status-export', { hasText: 'Image copied.' }).waitFor();
    assert.ok(Buffer.from(await page.evaluate(() => window.handed)).equals(read(join(out, `${shown}.png`))));
    const sheet = await download(page, 'Export sprite sheet');
    out = temp();
    fsutool('sheet', env.files.archive, ...base, '--item', 'INFNT', '-o', out, '--sheet-palette', 'used');
    same_files(sheet.bytes, out);
    await page.getByRole('combobox', { name: 'Subgroup:' }).selectOption({ label: 'Unit in movement' });
    for (const format of ['GIF', 'APNG']) {
      await page.getByLabel('Animation', { exact: true }).selectOption({ label: format });
      const file = await download(page, 'Export animation');
      out = temp();
      // GIF has no shadow alpha: its shadow stays opaque.
      fsutool('anim', ...(format === 'GIF' ? base.slice(0, 3) : base), env.files.archive, '--item', 'INFNT',
        '--azimuth', '0', '-o', out, '--format', format.toLowerCase(), '--palette', 'used');
      assert.ok(file.bytes.equals(only_file(out).bytes), `${format}: the bytes differ from fsutool's`);
    }
    for (const [as, command, option] of [['Images', 'export', ['--format', 'png', '--palette', 'used']],
      ['Sprite sheets', 'sheet', ['--sheet-palette', 'used']]]) {
      await page.getByLabel('All items as').selectOption({ label: as });
      const all = await download(page, 'Export all items');
      out = temp();
      fsutool(command, env.files.archive, ...base, '--all', '-o', out, ...option);
      same_files(all.bytes, out);
    }
    // Kept for the next visit; off again, the exports hold the 256 entries.
    await page.reload();
    await page.waitForSelector('body[data-ready=true]');
    const box = page.getByRole('checkbox', { name: 'Only the colours each file uses' });
    assert.equal(await box.isChecked(), true);
    await box.uncheck();
    await env.open_files(page);
    await page.getByRole('option', { name: 'INFNT' }).click();
    const full = await download(page, 'Export images');
    out = temp();
    fsutool('export', env.files.archive, ...base, '--item', 'INFNT', '-o', out, '--format', 'png');
    same_files(full.bytes, out);
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('shows the palette after gamma with its marks, names a colour and marks its pixels', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    await page.getByRole('slider', { name: /Gamma/ }).fill('10'); // 1.50
    await page.getByRole('button', { name: 'Palette' }).click();
    const out = temp();
    fsutool('sheet', env.files.archive, '-c', env.files.common, '--item', 'TANK', '--gamma', '1.50', '--palette', '-o', out, '-q');
    const table = JSON.parse(readFileSync(join(out, 'TANK.json'), 'utf8')).palette;
    const cells = page.locator('#palette-grid button');
    const labels = await cells.evaluateAll((all) => all.map((b) => [b.getAttribute('aria-label'), b.textContent]));
    assert.equal(labels.length, 256);
    const marks = { 144: 'B', 136: 'S', 254: 'T', 253: 'H' };
    for (let i = 0; i < 256; i++) {
      assert.equal(labels[i][1], marks[i] ?? '', `mark of ${i}`);
      // The sheet's table holds the PNG's own transparent and shadow entries at 254 and 253.
      if (i === 253 || i === 254) continue;
      const [r, g, b] = table[i];
      const hex = [r, g, b].map((c) => c.toString(16).toUpperCase().padStart(2, '0')).join('');
      assert.match(labels[i][0], new RegExp(`^${i}: RGB ${r}, ${g}, ${b} \\(#${hex}\\)`), `colour ${i}`);
    }
    assert.match(labels[144][0], /, background$/);
    await cells.nth(136).hover();
    assert.match(await page.locator('#palette-line').textContent(), /^136: RGB .*, shadow colour$/);

    // A click marks that index's pixels in magenta, exactly where the BMP has that index.
    const bmp_out = temp();
    fsutool('export', env.files.archive, '-c', env.files.common, '--item', 'TANK', '--gamma', '1.50', '-o', bmp_out, '-q');
    const name = (await status(page))[4];
    const bmp_bytes = read(join(bmp_out, `${name}.bmp`));
    const bmp = read_bmp(bmp_bytes);
    const index = bmp_index(bmp_bytes);
    const chosen = index(40, 44);
    await cells.nth(chosen).click();
    assert.equal(await cells.nth(chosen).getAttribute('aria-pressed'), 'true');
    const shown = await canvas_rgba(page, '#picture');
    let wrong = 0;
    let marked = 0;
    for (let y = 0; y < bmp.height; y++) {
      for (let x = 0; x < bmp.width; x++) {
        const at = (y * bmp.width + x) * 4;
        const px = shown.rgba.slice(at, at + 3).join();
        const expected = index(x, y) === chosen ? '255,0,255' : bmp.rgb(x, y).join();
        if (index(x, y) === chosen) marked++;
        if (px !== expected) wrong++;
      }
    }
    assert.ok(marked > 0);
    assert.equal(wrong, 0);
    await cells.nth(chosen).click();
    assert.deepEqual((await canvas_rgba(page, '#picture')).rgba.slice(0, 3), [...bmp.rgb(0, 0)]);
    await context.close();
  });

  test('compares with a second archive as fsutool diff does, beside the picture and in the grid', async () => {
    // B: HAWK's second image replaced by its first, and TOWER gone, packed by fsutool.
    const dir = temp();
    fsutool('export', env.files.archive, '-c', env.files.common, '--all', '-o', join(dir, 'x'), '--format', 'png', '-q');
    const info = JSON.parse(fsutool('info', env.files.archive, '--json').toString());
    const hawk = info[2].images;
    copyFileSync(join(dir, `x/3-HAWK/${hawk[0].name}.png`), join(dir, `x/3-HAWK/${hawk[1].name}.png`));
    info.pop();
    writeFileSync(join(dir, 'x/info.json'), JSON.stringify(info));
    const b = join(dir, 'OTHER.FSU');
    fsutool('pack', join(dir, 'x'), '-o', b, '-q');
    copyFileSync(env.files.archive, join(dir, 'UNITS.FSU'));
    const run = (...args) => {
      try {
        return fsutool('diff', ...args).toString();
      } catch (e) {
        assert.equal(e.status, 1);
        return e.stdout.toString();
      }
    };
    const old = process.cwd();
    process.chdir(dir);
    let text;
    let json;
    try {
      text = run('UNITS.FSU', 'OTHER.FSU');
      json = run('UNITS.FSU', 'OTHER.FSU', '--json');
    } finally {
      process.chdir(old);
    }
    const changed = JSON.parse(json).items.find((i) => i.a?.name === 'HAWK').images.find((i) => i.status === 'changed');

    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page, { archive: join(dir, 'UNITS.FSU') });
    await page.getByLabel('Compare with', { exact: true }).setInputFiles(b);
    await page.locator('#compare-report').waitFor({ state: 'attached' });
    assert.equal(await page.locator('#compare-report').textContent(), text);
    const report = await download(page, 'Download the diff as JSON');
    assert.equal(report.bytes.toString(), json);
    assert.equal(await page.locator('#compare-note').textContent(), 'Item #1, image a0m: drawn the same.');

    await page.getByRole('option', { name: 'HAWK' }).click();
    await page.getByRole('button', { name: 'All images' }).click();
    const framed = await page.locator('#grid button.changed').evaluateAll((all) => all.map((b) => Number(b.dataset.image)));
    assert.deepEqual(framed, [changed.index - 1]);
    await page.getByRole('button', { name: `${changed.name} (changed)` }).click();
    assert.equal((await status(page))[4], changed.name);
    assert.equal(await page.locator('#compare-note').textContent(),
      `Item #3, image ${changed.name}: ${changed.changed_pixels} changed pixels.`);
    await page.getByRole('checkbox', { name: 'Mark changed pixels' }).check();
    const side = await canvas_rgba(page, '#compare-picture');
    let magenta = 0;
    for (let i = 0; i < side.rgba.length; i += 4) if (side.rgba.slice(i, i + 3).join() === '255,0,255') magenta++;
    assert.equal(magenta, changed.changed_pixels);
    assert.equal(await page.getByRole('img', { name: 'image of OTHER.FSU' }).count(), 1);

    await page.getByRole('option', { name: 'TOWER' }).click();
    assert.equal(await page.locator('#compare-note').textContent(), 'TOWER is not in OTHER.FSU.');
    assert.equal(await page.locator('#grid button.changed').count(), 4); // no partner: every image
    await page.getByRole('button', { name: 'Close the comparison' }).click();
    assert.equal(await page.locator('#grid button.changed').count(), 0);
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('shows the compared image whole at the picture\'s scale, with its controls and the palette in reach, at every width', async () => {
    // How much of a box is in sight once scrolled to as the page allows: inside the window and
    // inside every box that clips it (their scrollbars excluded).
    const in_sight = (page, selector) => page.locator(selector).evaluate((e) => {
      e.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      const r = e.getBoundingClientRect();
      let [t, b] = [Math.max(r.top, 0), Math.min(r.bottom, innerHeight)];
      for (let p = e.parentElement; p && p !== document.body; p = p.parentElement) {
        if (getComputedStyle(p).overflow === 'visible') continue;
        const c = p.getBoundingClientRect();
        [t, b] = [Math.max(t, c.top + p.clientTop), Math.min(b, c.top + p.clientTop + p.clientHeight)];
      }
      return { shown: Math.max(b - t, 0), height: r.height };
    });
    const faults = [];
    for (const viewport of [{ width: 1280, height: 800 }, { width: 1000, height: 800 }, { width: 390, height: 844 }]) {
      for (const palette of [true, false]) {
        const { context, page } = await open_page(env.browser, env.server, { viewport });
        await env.open_files(page);
        await page.getByLabel('Compare with', { exact: true }).setInputFiles(env.files.archive);
        await page.locator('#compare').waitFor();
        if (palette) await page.getByRole('button', { name: 'Palette' }).click();
        // Fit again for the frame the comparison and the palette left the picture.
        await until(page, () => {
          const f = document.getElementById('picture-frame');
          const c = document.getElementById('picture');
          let s = 1;
          while (s < 8 && c.width * (s + 1) <= f.clientWidth && c.height * (s + 1) <= f.clientHeight) s++;
          return c.getBoundingClientRect().width === c.width * s;
        });
        const at = `${viewport.width}${palette ? ' with the palette' : ''}`;
        const main = await page.locator('#picture').evaluate((c) => c.getBoundingClientRect().height);
        const picture = await in_sight(page, '#compare-picture');
        if (picture.height !== main) faults.push(`${at}: the compared image is ${picture.height} px high, the picture ${main}`);
        if (picture.shown < picture.height - 1) faults.push(`${at}: ${picture.shown} of the compared image's ${picture.height} px in sight`);
        const ends = ['#compare-note', '#compare-close', ...(palette ? ['#palette-grid button:last-child', '#palette-line'] : [])];
        for (const end of ends) {
          const seen = await in_sight(page, end);
          if (seen.shown < seen.height - 1) faults.push(`${at}: ${end} cannot be brought into sight`);
        }
        await context.close();
      }
    }
    assert.deepEqual(faults, []);
  });

  test('fits a new image, zooms with Ctrl+wheel about the pointer in whole steps and pans by dragging', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    // Fit on a first visit, and again for each new image: the largest whole scale that fits.
    assert.equal(await page.getByLabel('View scale').inputValue(), 'fit');
    const fit = () => page.evaluate(() => {
      const f = document.getElementById('picture-frame');
      const c = document.getElementById('picture');
      let s = 1;
      while (s < 8 && c.width * (s + 1) <= f.clientWidth && c.height * (s + 1) <= f.clientHeight) s++;
      return { s, shown: c.getBoundingClientRect().width / c.width };
    });
    const first = await fit();
    assert.ok(first.s > 1);
    assert.equal(first.shown, first.s);
    await page.getByRole('checkbox', { name: 'Zoom' }).check();
    const zoomed = await fit();
    assert.equal(zoomed.shown, zoomed.s);
    assert.ok(zoomed.s < first.s);
    await page.getByRole('checkbox', { name: 'Zoom' }).uncheck();
    assert.equal(await page.locator('#picture').evaluate((c) => getComputedStyle(c).imageRendering), 'pixelated');

    await page.getByLabel('View scale').selectOption('2');
    const box = await page.locator('#picture').boundingBox();
    await page.mouse.move(box.x + 10, box.y + 10);
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -100);
    await page.keyboard.up('Control');
    assert.equal(await page.getByLabel('View scale').inputValue(), '3');
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, 100);
    await page.mouse.wheel(0, 100);
    await page.keyboard.up('Control');
    assert.equal(await page.getByLabel('View scale').inputValue(), '1');

    // Larger than the frame: a drag moves the view.
    await page.getByRole('checkbox', { name: 'Zoom' }).check();
    await page.getByLabel('View scale').selectOption('8');
    const frame = page.locator('#picture-frame');
    const fbox = await frame.boundingBox();
    await page.mouse.move(fbox.x + 200, fbox.y + 200);
    await page.mouse.down();
    await page.mouse.move(fbox.x + 100, fbox.y + 150, { steps: 4 });
    await page.mouse.up();
    const scrolled = await frame.evaluate((f) => [f.scrollLeft, f.scrollTop]);
    assert.deepEqual(scrolled, [100, 50]);
    await context.close();

    // A pinch on a touch screen: two fingers twice as far apart double the scale.
    const touch = await open_page(env.browser, env.server, { context_options: { hasTouch: true } });
    await env.open_files(touch.page);
    await touch.page.getByLabel('View scale').selectOption('2');
    const at = await touch.page.locator('#picture').boundingBox();
    const cdp = await touch.context.newCDPSession(touch.page);
    const fingers = (d) => [{ x: at.x + 40 - d, y: at.y + 40, id: 1 }, { x: at.x + 40 + d, y: at.y + 40, id: 2 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: fingers(10) });
    for (const d of [12, 15, 18, 20]) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: fingers(d) });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    assert.equal(await touch.page.getByLabel('View scale').inputValue(), '4');
    await touch.context.close();
  });

  test('keeps the item and image in the address: a reload, the back button and a shared link', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    await page.getByRole('option', { name: 'HAWK' }).click();
    await page.getByRole('slider', { name: 'Azimuth:' }).fill('2');
    const name = (await status(page))[4];
    await until(page, (n) => location.hash === `#item=3&image=${n}`, name);
    await page.getByRole('option', { name: 'CART' }).click();
    await until(page, () => location.hash.startsWith('#item=4&'));
    await page.goBack();
    await until(page, () => document.getElementById('status-item').textContent === '#3');
    assert.equal((await status(page))[4], name);

    await page.reload();
    await page.waitForSelector('body[data-ready=true]');
    await env.open_files(page, { common: null });
    await page.getByRole('img', { name: `image ${name}` }).waitFor();
    assert.equal((await status(page))[1], '#3');

    // A shared link in another visit, once the archive is open there.
    const other = await page.context().newPage();
    await other.goto(`${env.server.url}#item=2&image=${encodeURIComponent((await status(page))[4])}`);
    await other.waitForSelector('body[data-ready=true]');
    await env.open_files(other, { common: null });
    await other.getByRole('img', { name: `image ${name}` }).waitFor();
    assert.equal(await other.locator('#status-item').textContent(), '#2');
    await context.close();
  });

  test('follows the system theme, keeps a chosen one; help and About open from keys and buttons', async () => {
    const context = await env.browser.newContext({ colorScheme: 'dark' });
    const { page } = await open_page(env.browser, env.server, { context });
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
    await page.emulateMedia({ colorScheme: 'light' });
    await until(page, () => document.documentElement.dataset.theme === 'light');
    await page.getByLabel('Theme').selectOption('dark');
    await page.reload();
    await page.waitForSelector('body[data-ready=true]');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
    assert.equal(await page.getByLabel('Theme').inputValue(), 'dark');

    // Every stop of the Tab key shows where the focus is.
    const unmarked = [];
    await page.locator('body').focus();
    for (let i = 0; i < 60; i++) {
      await page.keyboard.press('Tab');
      const seen = await page.evaluate(() => {
        const e = document.activeElement;
        if (e === document.body) return { ring: true }; // past the last stop
        const s = getComputedStyle(e.matches('.file input') ? e.parentElement : e);
        return { id: e.id || e.textContent.slice(0, 20), ring: s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2 };
      });
      if (!seen.ring) unmarked.push(seen.id);
    }
    assert.deepEqual(unmarked, []);

    await page.locator('#items').focus();
    await page.keyboard.press('?');
    const help = page.getByRole('dialog', { name: 'Keys and gestures' });
    await help.waitFor();
    assert.match(await help.textContent(), /Ctrl\+wheel/);
    await page.keyboard.press('Escape');
    await help.waitFor({ state: 'hidden' });
    await page.getByRole('button', { name: 'About' }).click();
    const about = page.getByRole('dialog', { name: /About/ });
    await about.getByText(/^Version \d+\.\d+\.\d+, built \d{4}-\d\d-\d\d$/).waitFor();
    const version = readFileSync(join(root, 'CMakeLists.txt'), 'utf8').match(/project\(fsuview VERSION ([0-9.]+)/)[1];
    assert.match(await about.textContent(), new RegExp(`Version ${version.replaceAll('.', '\\.')}`));
    assert.deepEqual(await about.locator('summary').allTextContents(), ['fflate', 'zip.js', 'zlib', 'libpng', 'giflib', 'nlohmann-json']);
    assert.match(await about.locator('pre').first().textContent(), /MIT License/);
    await context.close();
  });

  test('reopens a recent archive by its kept file handle with one click, or asks for the file', async () => {
    // The file the person would pick: a real File System Access handle of the origin's private
    // folder, handed over in place of the picker.
    const context = await env.browser.newContext();
    await context.addInitScript(() => {
      window.showOpenFilePicker = async () => [await (await navigator.storage.getDirectory()).getFileHandle('PICKED.FSU')];
    });
    const { page } = await open_page(env.browser, env.server, { context });
    await page.evaluate(async (bytes) => {
      const handle = await (await navigator.storage.getDirectory()).getFileHandle('PICKED.FSU', { create: true });
      const stream = await handle.createWritable();
      await stream.write(new Uint8Array(bytes));
      await stream.close();
    }, [...read(env.files.archive)]);
    await env.open_files(page, { archive: null });
    await page.getByText('Open FSU archive').click();
    await page.getByRole('option', { name: 'TANK' }).waitFor();
    // Another archive by the input, which gives no handle.
    const other = join(temp(), 'OTHER.FSU');
    copyFileSync(env.files.archive, other);
    await page.getByLabel('Open FSU archive').setInputFiles(other);
    await page.reload();
    await page.waitForSelector('body[data-ready=true]');
    assert.deepEqual(await page.locator('#recent button').allTextContents(), ['OTHER.FSU', 'PICKED.FSU']);
    await page.getByRole('button', { name: 'Reopen PICKED.FSU' }).click();
    await page.getByRole('option', { name: 'TANK' }).waitFor();
    assert.equal((await status(page))[0], '5 items');
    assert.deepEqual(await page.locator('#recent button').allTextContents(), ['PICKED.FSU', 'OTHER.FSU']);
    // Without a handle the button asks for the file (here the picker, which the browser has).
    await page.getByRole('button', { name: 'Reopen OTHER.FSU' }).click();
    await page.getByText('Choose OTHER.FSU again to open it.').waitFor();
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('Chromium reports the page installable; the manifest opens .fsu files', async () => {
    // A profile of its own: Chromium installs nothing from an incognito window.
    const context = await chromium.launchPersistentContext(temp('fsuprofile-'), {
      executablePath: which('chromium'), headless: true,
      args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
    });
    const page = await context.newPage();
    await page.goto(env.server.url);
    await page.waitForSelector('body[data-ready=true]');
    await page.evaluate(() => navigator.serviceWorker.ready);
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const manifest = await page.evaluate(async () => (await fetch('manifest.webmanifest')).json());
    assert.ok(manifest.file_handlers.some((h) => Object.values(h.accept).flat().includes('.fsu')));
    await context.close();
  });

  test('has no accessibility violations in both themes at both widths; screenshots', async () => {
    mkdirSync(shots, { recursive: true });
    const axe = readFileSync(join(root, 'web/node_modules/axe-core/axe.min.js'), 'utf8');
    for (const theme of ['light', 'dark']) {
      for (const viewport of [{ width: 1280, height: 800 }, { width: 390, height: 844 }]) {
        const context = await env.browser.newContext({ viewport, colorScheme: theme, acceptDownloads: true });
        const { page } = await open_page(env.browser, env.server, { context });
        await env.open_files(page);
        await page.getByLabel('View scale').selectOption('Fit');
        await page.screenshot({ path: join(shots, `features-${theme}-${viewport.width}-top.png`) });
        await page.getByLabel('Compare with', { exact: true }).setInputFiles(env.files.archive);
        await page.getByRole('button', { name: 'Palette' }).click();
        await page.locator('#palette-grid button').nth(40).hover();
        await page.evaluate(axe); // through the debugger, as the page's CSP allows no other script
        const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
        assert.deepEqual(result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`), [], `${theme} ${viewport.width}`);
        await page.screenshot({ path: join(shots, `features-${theme}-${viewport.width}.png`) });
        // Nothing wider than the screen: the page scrolls only up and down.
        assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), `${theme} ${viewport.width} overflows`);
        await page.keyboard.press('?');
        const help = page.getByRole('dialog', { name: 'Keys and gestures' });
        await help.waitFor();
        const in_dialog = await page.evaluate(() => window.axe.run(document.getElementById('help-dialog'), { resultTypes: ['violations'] }));
        assert.deepEqual(in_dialog.violations.map((v) => v.id), [], `help ${theme} ${viewport.width}`);
        await page.keyboard.press('Escape');
        await context.close();
      }
    }
  });
});
