// The page in headless Chromium, driven as a person drives it (controls found by role and
// name, real files through the inputs and by drop), its pictures and downloads compared with
// what fsutool writes from the same files in the same run.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import {
  download, fsutool, fsutool_error, image_names, native, open_page, read, read_bmp, read_palette_png, root, same_files,
  status, temp, tree, unzip, use_site, why_skipped,
} from './harness.mjs';

let first; // the name of image 0 of item #1
const env = use_site(({ files }) => { first = image_names(files.archive, '#1')[0]; });
const shots = join(root, 'build-web/screenshots');

// Whether a zip without a comment ends in Zip64's records: the locator just before the end record.
function zip64(zip_bytes) {
  return Buffer.from(zip_bytes).readUInt32LE(zip_bytes.length - 22 - 20) === 0x07064b50;
}

function no_foreign_requests(page) {
  const foreign = page.all_requests.filter((u) => !u.startsWith(env.server.url) && !u.startsWith('blob:') && !u.startsWith('data:'));
  assert.deepEqual(foreign, []);
}

describe('the page', { skip: why_skipped }, () => {
  test('opens by the inputs and by drop, and remembers COMMON.FS after a reload', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await assert.doesNotReject(page.getByText('COMMON.FS path not specified!').waitFor());
    await env.open_files(page);
    assert.deepEqual(await status(page), ['5 items', '#1', '', '40 images', first]);
    await page.getByRole('img', { name: `image ${first}` }).waitFor();

    await page.reload();
    await page.waitForSelector('body[data-ready=true]');
    assert.equal(await page.locator('#message').textContent(), '');
    // Dropped on the page: a DataTransfer with the file, as the browser hands it over.
    const bytes = [...read(env.files.archive)];
    const drop = await page.evaluateHandle((b) => {
      const t = new DataTransfer();
      t.items.add(new File([new Uint8Array(b)], 'units.fsu'));
      return t;
    }, bytes);
    await page.dispatchEvent('body', 'drop', { dataTransfer: drop });
    await page.getByRole('option', { name: 'TANK' }).waitFor();
    assert.deepEqual((await status(page))[0], '5 items');
    await page.getByRole('img', { name: `image ${first}` }).waitFor();

    await page.getByRole('button', { name: 'Forget COMMON.FS' }).click();
    // Said in the page's live region once the storage has dropped the file: only then reload.
    await page.getByRole('alert').filter({ hasText: 'COMMON.FS forgotten.' }).waitFor();
    await page.reload();
    await page.waitForSelector('body[data-ready=true]');
    await page.getByText('COMMON.FS path not specified!').waitFor();
    assert.deepEqual(page.errors, []);
    no_foreign_requests(page);
    await context.close();
  });

  test('browses with the keyboard alone: the list, its filter, the group, the bars and gamma', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    const list = page.getByRole('listbox', { name: 'Items' });
    await list.focus();
    await page.keyboard.press('End');
    assert.equal((await status(page))[1], '#5');
    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowDown');
    assert.equal((await status(page))[1], '#2');
    await page.keyboard.type('h');
    assert.equal((await status(page))[1], '#3');
    assert.equal(await list.getAttribute('aria-activedescendant'), 'item-2');

    await page.getByLabel('Filter items').fill('ca');
    assert.deepEqual(await list.getByRole('option').allTextContents(), ['CART']);
    assert.equal(await page.locator('#filter-count').textContent(), '1 of 5 items');
    await page.getByLabel('Filter items').press('ArrowDown');
    assert.equal((await status(page))[1], '#4');

    const before = (await status(page))[4];
    await page.getByRole('slider', { name: 'Azimuth:' }).focus();
    await page.keyboard.press('ArrowRight');
    assert.notEqual((await status(page))[4], before);
    await page.getByRole('slider', { name: 'Gamma (1.30):' }).focus();
    await page.keyboard.press('ArrowRight');
    await page.getByRole('slider', { name: 'Gamma (1.35):' }).waitFor();
    await page.getByRole('checkbox', { name: 'Zoom' }).press('Space');
    assert.equal(await page.getByRole('checkbox', { name: 'Zoom' }).isChecked(), true);
    await page.getByRole('combobox', { name: 'Subgroup:' }).waitFor();

    // The picture's keys: Ctrl++ and Ctrl+- step the view scale, Ctrl+0 takes it back; Space plays.
    await page.getByLabel('View scale').selectOption('1'); // from Fit, the first visit's
    await page.locator('#picture-frame').focus();
    for (const [key, scale] of [['Control+=', '2'], ['Control+=', '3'], ['Control+-', '2'], ['Control+0', '1']]) {
      await page.keyboard.press(key);
      assert.equal(await page.getByLabel('View scale').inputValue(), scale, key);
    }
    await page.keyboard.press('Space');
    assert.equal(await page.getByRole('button', { name: 'Play' }).getAttribute('aria-pressed'), 'true');
    await page.getByRole('slider', { name: 'Slope:' }).press('Space'); // CART has slopes
    assert.equal(await page.getByRole('button', { name: 'Play' }).getAttribute('aria-pressed'), 'false');
    await context.close();
  });

  test('plays on into a newly chosen item, and stops by itself only where the item leaves nothing to play', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    const play = page.getByRole('button', { name: 'Play' });
    const played_on = {};
    await play.click();
    for (const name of ['HAWK', 'CART', 'TOWER', 'INFNT']) {
      await page.getByRole('option', { name }).click();
      const can_play = await page.locator('#lev2').evaluate((bar) => Number(bar.max) > 0);
      played_on[name] = (await play.getAttribute('aria-pressed')) === 'true';
      assert.equal(played_on[name], can_play, name);
      if (can_play) await page.locator('#lev2-value', { hasText: /^[1-9]/ }).waitFor(); // it steps in the new item
      else await page.getByRole('option', { name: 'TANK' }).click().then(() => play.click());
    }
    assert.equal(played_on.HAWK, true);
    await context.close();
  });

  test('draws on the canvas what fsutool writes for the same image and settings', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    await page.getByRole('option', { name: 'INFNT' }).click();
    const gamma = page.getByRole('slider', { name: /Gamma/ });
    await gamma.focus();
    for (let i = 0; i < 4; i++) await page.keyboard.press('ArrowRight'); // 1.50
    await page.getByRole('checkbox', { name: 'Zoom' }).check();
    await page.getByRole('slider', { name: 'Azimuth:' }).focus();
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    const name = (await status(page))[4];
    const out = temp();
    fsutool('export', env.files.archive, '-c', env.files.common, '--item', 'INFNT', '-o', out, '--format', 'png', '--gamma', '1.50', '--zoom', '-q');
    const png = read_palette_png(read(join(out, `${name}.png`)));
    const bmp_out = temp();
    fsutool('export', env.files.archive, '-c', env.files.common, '--item', 'INFNT', '-o', bmp_out, '--gamma', '1.50', '--zoom', '-q');
    const bmp = read_bmp(read(join(bmp_out, `${name}.bmp`)));
    const canvas = await page.getByRole('img', { name: `image ${name}` }).evaluate((c) => ({
      width: c.width, height: c.height, rgba: [...c.getContext('2d').getImageData(0, 0, c.width, c.height).data],
    }));
    assert.deepEqual([canvas.width, canvas.height], [png.width, png.height]);
    // Every pixel as the BMP's colour; the PNG's opaque pixels the same, and its transparent
    // ones exactly where the canvas shows the background's colour.
    const background = bmp.rgb(0, 0);
    const differ = { bmp: 0, png: 0 };
    for (let y = 0; y < png.height; y++) {
      for (let x = 0; x < png.width; x++) {
        const shown = canvas.rgba.slice((y * png.width + x) * 4, (y * png.width + x) * 4 + 4);
        if (shown.join() !== [...bmp.rgb(x, y), 255].join()) differ.bmp++;
        const [r, g, b, a] = png.rgba(x, y);
        const expected = a === 0 ? [...background, 255] : [r, g, b, 255];
        if (shown.join() !== expected.join()) differ.png++;
      }
    }
    assert.deepEqual(differ, { bmp: 0, png: 0 });
    await context.close();
  });

  test('exports the item, its sheet and the whole archive as fsutool does, byte for byte', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    await page.getByRole('option', { name: 'HAWK' }).click();
    for (const format of ['BMP', 'PNG']) {
      await page.getByRole('combobox', { name: 'Format' }).selectOption({ label: format });
      const zip = await download(page, 'Export images');
      const out = temp();
      fsutool('export', env.files.archive, '-c', env.files.common, '--item', 'HAWK', '-o', out, '--format', format.toLowerCase(), '-q');
      assert.equal(zip.name, 'HAWK.zip');
      same_files(zip.bytes, out);
    }
    const sheet = await download(page, 'Export sprite sheet');
    const sheet_out = temp();
    fsutool('sheet', env.files.archive, '-c', env.files.common, '--item', 'HAWK', '-o', sheet_out, '-q');
    same_files(sheet.bytes, sheet_out);

    await page.getByRole('combobox', { name: 'Format' }).selectOption({ label: 'BMP' });
    const all = await download(page, 'Export all items');
    const all_out = temp();
    fsutool('export', env.files.archive, '-c', env.files.common, '--all', '-o', all_out, '-q');
    same_files(all.bytes, all_out);
    // A zip of few files needs no Zip64 records, and gets none.
    assert.equal(zip64(all.bytes), false);
    // Browsing goes on where it was.
    assert.equal((await status(page))[1], '#3');
    await context.close();
  });

  test('the whole archive as PNG passes over an item with an empty box, says so, and holds every other item', async () => {
    const dir = temp();
    execFileSync(join(native, 'tests/web/mkfixtures'), [dir]);
    const odd = join(dir, 'odd.fsu');
    const common = join(dir, 'COMMON.FS');
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page, { common, archive: odd });
    await page.getByRole('combobox', { name: 'Format' }).selectOption({ label: 'PNG' });
    const all = await download(page, 'Export all items');
    // fsutool writes the same files and ends with status 2 for the item it passed over.
    const out = join(dir, 'png');
    assert.throws(() => fsutool('export', odd, '-c', common, '--all', '-o', out, '--format', 'png', '-q'),
      (e) => e.status === 2 && /"NOBOX" has an empty bounding box/.test(e.stderr.toString()));
    same_files(all.bytes, out);
    assert.match(await page.locator('#message').textContent(),
      /^1 items with an empty bounding box, which PNG files and sheets cannot hold, were passed over\.$/);
    await context.close();
  });

  test('the whole archive\'s zip of more than 65,535 files holds them all, for a reader that trusts its count and for unzip', async () => {
    const dir = temp();
    execFileSync(join(native, 'tests/web/mkfixtures'), [dir]);
    const many = join(dir, 'many.fsu');
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page, { common: join(dir, 'COMMON.FS'), archive: many });
    // As long as the export takes: until the zip is offered or the page says why not.
    const failed = page.locator('#message').filter({ hasText: /./ }).waitFor({ timeout: 0 })
      .then(async () => { throw new Error(await page.locator('#message').textContent()); });
    const [file] = await Promise.race([failed, Promise.all([page.waitForEvent('download', { timeout: 0 }),
      page.getByRole('button', { name: 'Export all items' }).click()])]);
    const all = { bytes: readFileSync(await file.path()) };
    const out = join(dir, 'bmp');
    fsutool('export', many, '-c', join(dir, 'COMMON.FS'), '--all', '-o', out, '-q');
    // fflate's reader takes the end record's count of files: every one of fsutool's 66,000.
    same_files(all.bytes, out);
    const zip = join(dir, 'all.zip');
    writeFileSync(zip, all.bytes);
    const listed = execFileSync('unzip', ['-l', zip], { encoding: 'utf8', maxBuffer: 64 << 20 });
    assert.match(listed, /\s66000 files\n$/);
    assert.equal(zip64(all.bytes), true);
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('shows what the window shows: the grid as the sheet lays it out, the inspector, playback, the checkerboard; settings kept', async () => {
    // HAWK with one image past its last whole frame, packed by fsutool: no bar reaches it.
    const dir = temp();
    fsutool('export', env.files.archive, '-c', env.files.common, '--all', '-o', join(dir, 'x'), '--format', 'png', '-q');
    const info = JSON.parse(fsutool('info', env.files.archive, '--json').toString());
    const hawk = info[2];
    hawk.images.push({ ...hawk.images[0], name: 'a4m', index: hawk.images.length });
    hawk.image_count++;
    writeFileSync(join(dir, 'x/info.json'), JSON.stringify(info));
    writeFileSync(join(dir, 'x/3-HAWK/a4m.png'), read(join(dir, 'x/3-HAWK/a0m.png')));
    const odd = join(dir, 'ODD.FSU');
    fsutool('pack', join(dir, 'x'), '-o', odd, '-q');
    fsutool('sheet', odd, '-c', env.files.common, '--item', 'HAWK', '-o', join(dir, 'sheet'), '-q');
    const sheet = JSON.parse(readFileSync(join(dir, 'sheet/HAWK.json'), 'utf8'));

    const { context, page } = await open_page(env.browser, env.server, { context_options: { hasTouch: true } });
    await env.open_files(page, { archive: odd });
    await page.locator('#items').getByRole('option', { name: 'HAWK' }).click();
    await page.getByRole('button', { name: 'All images' }).click();
    const grid = await page.locator('#grid .row').evaluateAll((rows) =>
      rows.map((r) => [...r.children].map((b) => [Number(b.dataset.image), b.classList.contains('unreachable')])));
    const expected = [];
    for (const cell of sheet.images) (expected[cell.row] ??= [])[cell.column] = [cell.index, cell.group === 'none'];
    assert.deepEqual(grid, expected);
    await page.getByRole('button', { name: 'a4m (no bar reaches it)' }).click();
    assert.equal((await status(page))[4], 'a4m');
    await page.getByRole('button', { name: 'All images' }).click();

    // The inspector under the pointer and under a tap: the BMP's colour of that pixel.
    await page.locator('#items').getByRole('option', { name: 'TANK' }).click();
    fsutool('export', env.files.archive, '-c', env.files.common, '--item', 'TANK', '-o', join(dir, 'bmp'), '-q');
    const bmp = read_bmp(read(join(dir, `bmp/${first}.bmp`)));
    const canvas = page.getByRole('img', { name: `image ${first}` });
    const box = await canvas.boundingBox();
    await page.getByLabel('View scale').selectOption('1'); // a pixel of the picture a pixel of the screen
    for (const [x, y, how] of [[40, 44, 'hover'], [2, 3, 'tap']]) {
      const at = { x: box.x + x + 0.5, y: box.y + y + 0.5 };
      if (how === 'hover') await page.mouse.move(at.x, at.y);
      else await page.touchscreen.tap(at.x, at.y);
      const [r, g, b] = bmp.rgb(x, y);
      const hex = [r, g, b].map((c) => c.toString(16).toUpperCase().padStart(2, '0')).join('');
      assert.match(await page.locator('#inspector').textContent(), new RegExp(`RGB ${r} ${g} ${b}, #${hex}`), how);
    }

    // Playback steps the second bar round at its speed.
    await page.getByLabel('Speed').selectOption('30');
    await page.getByRole('button', { name: 'Play' }).click();
    await page.locator('#lev2-value', { hasText: '3' }).waitFor();
    await page.locator('#lev2-value', { hasText: '0' }).waitFor();
    await page.getByRole('button', { name: 'Play' }).click();
    assert.equal(await page.getByRole('button', { name: 'Play' }).getAttribute('aria-pressed'), 'false');

    // The checkerboard shows through the background; the settings stay for the next visit.
    await page.getByRole('checkbox', { name: 'Checkerboard' }).check();
    assert.equal(await page.locator('#picture').evaluate((c) => c.getContext('2d').getImageData(0, 0, 1, 1).data[3]), 0);
    await page.getByRole('slider', { name: /Gamma/ }).fill('10');
    await page.getByRole('checkbox', { name: 'Zoom' }).check();
    await page.getByLabel('View scale').selectOption('4');
    await page.getByRole('combobox', { name: 'Format' }).selectOption('png');
    await page.reload();
    await page.waitForSelector('body[data-ready=true]');
    await page.getByRole('slider', { name: 'Gamma (1.50):' }).waitFor();
    assert.equal(await page.getByRole('checkbox', { name: 'Zoom' }).isChecked(), true);
    assert.equal(await page.getByRole('checkbox', { name: 'Checkerboard' }).isChecked(), true);
    assert.equal(await page.getByLabel('View scale').inputValue(), '4');
    assert.equal(await page.getByRole('combobox', { name: 'Format' }).inputValue(), 'png');
    assert.match(await page.locator('#recent').textContent(), /ODD\.FSU/);
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('writes into a folder, asking once before an existing file is replaced', async () => {
    // The folder the person would pick: the origin's private folder, a real File System Access
    // directory, handed over in place of the picker.
    const context = await env.browser.newContext();
    await context.addInitScript(() => {
      window.showDirectoryPicker = () => navigator.storage.getDirectory();
    });
    const { page } = await open_page(env.browser, env.server, { context });
    await env.open_files(page);
    await page.locator('#items').getByRole('option', { name: 'HAWK' }).click();
    await page.getByRole('checkbox', { name: 'Write into a folder' }).check();
    const questions = [];
    let answer = false;
    let asked = () => {};
    page.on('dialog', (d) => {
      questions.push(d.message());
      asked();
      return answer ? d.accept() : d.dismiss();
    });
    const folder = () => page.evaluate(async () => {
      const out = {};
      for await (const [name, handle] of (await navigator.storage.getDirectory()).entries()) {
        out[name] = [...new Uint8Array(await (await handle.getFile()).arrayBuffer())];
      }
      return out;
    });
    const out = temp();
    fsutool('export', env.files.archive, '-c', env.files.common, '--item', 'HAWK', '-o', out, '-q');
    const expected = tree(out);

    await page.getByRole('button', { name: 'Export images' }).click();
    await page.locator('#status-export', { hasText: 'Export done!' }).waitFor();
    let written = await folder();
    assert.deepEqual(Object.keys(written).sort(), Object.keys(expected).sort());
    for (const [name, bytes] of Object.entries(expected)) assert.ok(Buffer.from(written[name]).equals(bytes), name);
    assert.deepEqual(questions, []);

    // Again into the same folder: one question; No writes nothing, Yes writes them all.
    const first_name = Object.keys(expected).sort()[0];
    await page.evaluate(async (name) => {
      const file = await (await navigator.storage.getDirectory()).getFileHandle(name);
      const stream = await file.createWritable();
      await stream.write(new Uint8Array([1, 2, 3]));
      await stream.close();
    }, first_name);
    const question = new Promise((ok) => { asked = ok; });
    await page.getByRole('button', { name: 'Export images' }).click();
    await question;
    await page.waitForTimeout(100); // anything the No might still write
    assert.deepEqual(questions, ['Some files already exists in this folder!\nDo you want to overwrite them?']);
    written = await folder();
    assert.deepEqual(written[first_name], [1, 2, 3]);
    answer = true;
    await page.getByRole('button', { name: 'Export images' }).click();
    await page.locator('#status-export', { hasText: 'Export done!' }).waitFor();
    written = await folder();
    assert.equal(questions.length, 2);
    assert.ok(Buffer.from(written[first_name]).equals(expected[first_name]));
    await context.close();
  });

  test('cancels the whole archive\'s export without offering anything', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    let downloads = 0;
    page.on('download', () => downloads++);
    // The export's worker waits for its module until Cancel has been pressed.
    const release = env.server.hold('/fsu_core.wasm');
    await page.getByRole('button', { name: 'Export all items' }).click();
    await page.getByRole('button', { name: 'Cancel' }).click();
    release();
    assert.equal(await page.getByRole('button', { name: 'Export all items' }).isEnabled(), true);
    await page.waitForTimeout(500);
    assert.equal(downloads, 0);
    assert.equal(await page.locator('#downloads a').count(), 0);
    await context.close();
  });

  test('refuses damaged and wrong files with the core\'s message and stays usable', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    const dir = temp();
    const good = read(env.files.archive);
    const cases = [
      ['empty.fsu', Buffer.alloc(0)],
      ['picture.fsu', read(join(root, 'dist/screenshots', readdirSync(join(root, 'dist/screenshots'))[0]))],
      ['short.fsu', good.subarray(0, 40)],
      ['cut.FSU', good.subarray(0, good.length >> 1)],
    ];
    for (const [name, bytes] of cases) {
      const path = join(dir, name);
      writeFileSync(path, bytes);
      await page.getByLabel('Open FSU archive').setInputFiles(path);
      // fsutool in the file's folder, so its message names the file as the page's does. An
      // archive that opens but does not decode fails at an item, which fsutool names: the page
      // fails when that item is chosen.
      let expected;
      try {
        expected = fsutool_error(dir, 'export', name, '-c', env.files.common, '--all', '-o', `out-${name}`, '-q');
      } catch {
        expected = fsutool_error(dir, 'list', name);
      }
      const item = expected.match(/ \(item #(\d+) .*\)$/);
      if (item) await page.locator(`#item-${Number(item[1]) - 1}`).click();
      await page.locator('#message:not(:empty)').waitFor();
      // fsutool writes the message on one line.
      const shown = (await page.locator('#message').textContent()).replaceAll('\n', '');
      assert.equal(shown, item ? expected.slice(0, item.index) : expected, name);
      assert.equal(await page.locator('#items').getByRole('option').count(), 0, name);
      // The page goes on: the good archive opens after it.
      await page.getByLabel('Open FSU archive').setInputFiles(env.files.archive);
      await page.getByRole('img', { name: `image ${first}` }).waitFor();
      assert.equal(await page.locator('#message').textContent(), '');
    }
    // Past the memory cap: a sparse file, refused by its size before it is read.
    const huge = join(dir, 'HUGE.FSU');
    writeFileSync(huge, '');
    truncateSync(huge, 3 * 1024 ** 3);
    await page.getByLabel('Open FSU archive').setInputFiles(huge);
    await page.getByText('HUGE.FSU').first().waitFor();
    assert.equal((await status(page))[0], '0 items');
    assert.equal(await page.locator('#items').getByRole('option').count(), 0);
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('reloads offline with every request refused, and asks nothing of other origins', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload(); // now under the worker's control
    await page.waitForSelector('body[data-ready=true]');
    env.server.refuse = true;
    try {
      await context.setOffline(true);
      await page.reload();
      await page.waitForSelector('body[data-ready=true]');
      await env.open_files(page);
      await page.getByRole('img', { name: `image ${first}` }).waitFor();
    } finally {
      env.server.refuse = false;
    }
    no_foreign_requests(page);
    assert.deepEqual(page.errors, []);
    // Installable: every icon of the manifest is a picture of the size it names, drawn by the
    // desktop's icon code.
    const icons = await page.evaluate(async () => {
      const manifest = await (await fetch('manifest.webmanifest')).json();
      return Promise.all(manifest.icons.map(async (icon) => {
        const picture = await createImageBitmap(await (await fetch(icon.src)).blob());
        return [icon.sizes, `${picture.width}x${picture.height}`];
      }));
    });
    assert.ok(icons.some(([sizes]) => sizes === '512x512'));
    for (const [sizes, drawn] of icons) assert.equal(drawn, sizes);
    await context.close();
  });

  test('has no accessibility violations and reflows at phone width; screenshots', async () => {
    mkdirSync(shots, { recursive: true });
    const axe = readFileSync(join(root, 'web/node_modules/axe-core/axe.min.js'), 'utf8');
    for (const viewport of [{ width: 1280, height: 800 }, { width: 390, height: 844 }]) {
      const { context, page } = await open_page(env.browser, env.server, { viewport });
      await env.open_files(page);
      await page.getByRole('img', { name: `image ${first}` }).waitFor();
      await page.getByLabel('View scale').selectOption('3');
      await page.evaluate(axe); // through the debugger, as the page's CSP allows no other script
      const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
      assert.deepEqual(result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`), []);
      if (viewport.width < 720) {
        // The picture first; the items in a drawer that the Items button opens.
        assert.equal(await page.getByRole('listbox', { name: 'Items' }).isVisible(), false);
        await page.getByRole('button', { name: 'Items', exact: true }).click();
        await page.getByRole('listbox', { name: 'Items' }).waitFor();
        await page.screenshot({ path: join(shots, `page-${viewport.width}-drawer.png`), animations: 'disabled' });
        await page.keyboard.press('Escape');
        assert.equal(await page.getByRole('listbox', { name: 'Items' }).isVisible(), false);
      }
      await page.screenshot({ path: join(shots, `page-${viewport.width}.png`) });
      await context.close();
    }
  });
});
