// The page in real use at a desktop's and a phone's size (1280 x 800, 390 x 844 with touch):
// wrong files given after good ones, drops, a new build reaching a returning visitor, the whole
// archive's export while the person goes on, panning and inspecting by touch and by keys, the
// drawer, the grid by keyboard and the served policy. Files as fsutool and the fixtures'
// writer make them; what the page draws and writes compared with fsutool's.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, readFileSync, truncateSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { describe, test } from 'node:test';
import {
  download, fsutool, fsutool_error, image_names, native, open_page, pixels, read, read_bmp, root, same_files, serve,
  site, status, temp, until, use_site, why_skipped,
} from './harness.mjs';

const desktop = { width: 1280, height: 800 };
const phone = { width: 390, height: 844 };
const shots = join(root, 'build-web/screenshots');

let fixtures; // mkfixtures' folder: odd.fsu, COMMON.FS and COMMON.FS files with parts missing
let first; // the name of image 0 of item #1
const env = use_site(({ files }) => {
  fixtures = temp();
  execFileSync(join(native, 'tests/web/mkfixtures'), [fixtures]);
  first = image_names(files.archive, '#1')[0];
});

const message = (page) => page.locator('#message').textContent();
const phone_page = () => open_page(env.browser, env.server, { viewport: phone, context_options: { hasTouch: true, isMobile: true } });

// Drops `dropped` ([name, bytes]) on the page as the browser hands files over.
async function drop(page, dropped) {
  const transfer = await page.evaluateHandle((list) => {
    const t = new DataTransfer();
    for (const [name, bytes] of list) t.items.add(new File([new Uint8Array(bytes)], name));
    return t;
  }, dropped.map(([name, bytes]) => [name, [...bytes]]));
  await page.dispatchEvent('body', 'drop', { dataTransfer: transfer });
}

function zip_matches(zip_bytes, folder, args) {
  fsutool(...args, '-o', folder, '-q');
  same_files(zip_bytes, folder);
}

describe('the page in real use', { skip: why_skipped }, () => {
  test('a refused COMMON.FS changes nothing: the pictures, the report, the exports and the kept copy keep the palette in use', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    await page.getByRole('img', { name: `image ${first}` }).waitFor();
    // A fixed scale: with Fit a message line could change the frame's room and so the scale.
    await page.getByLabel('View scale').selectOption('1');
    const drawn = await pixels(page);
    const hover = async () => {
      const box = await page.locator('#picture').boundingBox();
      await page.mouse.move(box.x + 40.5, box.y + 44.5);
      return page.locator('#inspector').textContent();
    };
    const report = await hover();
    assert.match(report, /RGB/);
    const refused = [join(fixtures, 'no-units.fs'), join(fixtures, 'no-system.fs'), join(fixtures, 'cut.fs'), env.files.archive];
    const empty = join(temp(), 'EMPTY.FS');
    writeFileSync(empty, '');
    for (const path of [...refused, empty]) {
      await page.getByLabel('COMMON.FS', { exact: true }).setInputFiles(path);
      await page.locator('#message:not(:empty)').waitFor();
      // The core's message, as fsutool gives it for the same file.
      const expected = fsutool_error(dirname(path), 'export', env.files.archive, '-c', basename(path), '--item', '#1', '-o', temp(), '-q');
      assert.equal((await message(page)).replaceAll('\n', ''), expected.replace(/^--common "[^"]*" is no COMMON\.FS: /, '').replaceAll('\n', ''), path);
      assert.equal(await pixels(page), drawn, path);
      assert.equal(await hover(), report, path);
    }
    // Every export draws with the palette in use, as fsutool with the good COMMON.FS.
    zip_matches((await download(page, 'Export images')).bytes, temp(), ['export', env.files.archive, '-c', env.files.common, '--item', '#1']);
    zip_matches((await download(page, 'Export sprite sheet')).bytes, temp(), ['sheet', env.files.archive, '-c', env.files.common, '--item', '#1']);
    zip_matches((await download(page, 'Export all items')).bytes, temp(), ['export', env.files.archive, '-c', env.files.common, '--all']);
    // And the browser kept the good one.
    await page.reload();
    await page.waitForSelector('body[data-ready=true]');
    await env.open_files(page, { common: null });
    await page.getByRole('img', { name: `image ${first}` }).waitFor();
    assert.equal(await pixels(page), drawn);
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('drops are told apart by content, and a failed drop leaves the open archive as it was', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page, { common: join(fixtures, 'COMMON.FS') });
    await page.getByRole('option', { name: 'HAWK' }).click();
    await page.getByRole('slider', { name: 'Azimuth:' }).fill('2');
    const shown = await status(page);
    const odd_colours = await pixels(page);
    // The demo's palettes under another name: COMMON.FS by its content, the archive stays open.
    await drop(page, [['COMMON_GOG.FS', read(env.files.common)]]);
    await until(page, (before) => document.querySelector('#picture').getContext('2d').getImageData(0, 0, 1, 1).data.join() !== before,
      odd_colours.split(',').slice(0, 4).join());
    assert.equal(await message(page), '');
    assert.deepEqual(await status(page), shown);
    const drawn = await pixels(page);
    // Neither palettes nor an archive: refused with the core's message; the item, the image and
    // its picture stay.
    for (const [name, bytes] of [['picture.png', read(join(site, 'icons/32/fsuview.png'))], ['units.fsu', read(env.files.archive).subarray(0, 40)]]) {
      await drop(page, [[name, bytes]]);
      await page.locator('#message:not(:empty)').waitFor();
      assert.match(await message(page), new RegExp(name.replace('.', '\\.')));
      assert.deepEqual(await status(page), shown, name);
      assert.equal(await page.locator('#items').getByRole('option').count(), 5);
      assert.equal(await pixels(page), drawn, name);
      assert.equal(await page.getByRole('slider', { name: 'Azimuth:' }).inputValue(), '2');
    }
    // Both at once, in either order and under any names.
    await drop(page, [['A.BIN', read(env.files.archive)], ['B.BIN', read(join(fixtures, 'COMMON.FS'))]]);
    await until(page, () => document.querySelector('#message').textContent === '' && document.querySelector('#status-item').textContent === '#1');
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('a new build reaches a returning visitor on the Reload offered, never mixed with the old one', async () => {
    const copy = temp('fsusite-');
    cpSync(site, copy, { recursive: true });
    const own = await serve(copy);
    try {
      const { context, page } = await open_page(env.browser, own);
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.reload();
      await page.waitForSelector('body[data-ready=true]');
      assert.ok(await page.evaluate(() => Boolean(navigator.serviceWorker.controller)));
      const title = await page.title();
      // The site rebuilt with a changed page and style, and deployed.
      writeFileSync(join(copy, 'index.html'), readFileSync(join(copy, 'index.html'), 'utf8').replace(/<title>[^<]*/, '<title>Rebuilt'));
      writeFileSync(join(copy, 'style.css'), `${readFileSync(join(copy, 'style.css'), 'utf8')}\nh1 { color: rgb(1, 2, 3); }\n`);
      execFileSync(join(root, 'tools/site-version.py'), [copy]);
      await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
      await page.getByText('A new version is ready:').waitFor();
      // Until it is taken, reloads and new tabs keep the old build whole.
      await page.reload();
      await page.waitForSelector('body[data-ready=true]');
      assert.equal(await page.title(), title);
      assert.notEqual(await page.locator('h1').evaluate((h) => getComputedStyle(h).color), 'rgb(1, 2, 3)');
      await page.getByText('A new version is ready:').waitFor();
      await Promise.all([page.waitForEvent('load'), page.getByRole('button', { name: 'Reload' }).click()]);
      await page.waitForSelector('body[data-ready=true]');
      assert.equal(await page.title(), 'Rebuilt');
      assert.equal(await page.locator('h1').evaluate((h) => getComputedStyle(h).color), 'rgb(1, 2, 3)');
      assert.equal(await page.locator('#update').isVisible(), false);
      // Offline it is the new build that opens.
      own.refuse = true;
      await context.setOffline(true);
      await page.reload();
      await page.waitForSelector('body[data-ready=true]');
      assert.equal(await page.title(), 'Rebuilt');
      assert.deepEqual(page.errors, []);
      await context.close();
    } finally {
      await own.close();
    }
  });

  test('one finger pans a picture wider than the frame or scrolls the page; a tap still inspects', async () => {
    const { context, page } = await phone_page();
    await env.open_files(page);
    await page.getByRole('img', { name: `image ${first}` }).waitFor();
    const cdp = await context.newCDPSession(page);
    // One finger put on the picture and moved by (dx, dy), as the browser gets it from a screen.
    const swipe = async (dx, dy) => {
      const box = await page.locator('#picture').boundingBox();
      const x = box.x + Math.min(box.width, 300) / 2;
      const y = box.y + Math.min(box.height, 200) / 2;
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
      for (let i = 1; i <= 10; i++) {
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: x + (dx * i) / 10, y: y + (dy * i) / 10 }] });
      }
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
    };
    // The picture fits its frame (3x), the page is taller than the screen: the page scrolls from it.
    await page.getByLabel('View scale').selectOption('3');
    assert.ok(await page.evaluate(() => document.documentElement.scrollHeight > innerHeight));
    await swipe(0, -200);
    assert.ok(await page.evaluate(() => window.scrollY) > 0, 'the page scrolled');
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.getByLabel('View scale').selectOption('8');
    await swipe(-150, 0);
    assert.ok(await page.locator('#picture-frame').evaluate((f) => f.scrollLeft) > 0, 'the picture panned');
    const box = await page.locator('#picture').boundingBox();
    await page.touchscreen.tap(box.x + 20, box.y + 20);
    assert.match(await page.locator('#inspector').textContent(), /RGB \d+ \d+ \d+/);
    await context.close();
  });

  test('while the whole archive is exported nothing can be opened, the zip is made as it goes with Cancel kept, and a folder gets every file', async () => {
    // What the export's worker hands the page: never the files' bytes (the zip is made in the
    // worker as the items are written), at the end the whole zip, and Cancel is shown until then.
    const watched = await env.browser.newContext({ acceptDownloads: true });
    await watched.addInitScript(() => {
      const Native = window.Worker;
      window.worker_messages = [];
      const bytes = (v) => v instanceof ArrayBuffer || ArrayBuffer.isView(v) || (v && typeof v === 'object' && Object.values(v).some(bytes));
      window.Worker = class extends Native {
        constructor(...args) {
          super(...args);
          this.addEventListener('message', ({ data }) => window.worker_messages.push(
            [data.kind, bytes(data), data.zip instanceof Blob, !document.querySelector('#export-cancel').hidden]));
        }
      };
    });
    const { context, page } = await open_page(env.browser, env.server, { context: watched });
    await env.open_files(page);
    const release = env.server.hold('/fsu_core.wasm');
    const done = page.waitForEvent('download');
    try {
      await page.getByRole('button', { name: 'Export all items' }).click();
      assert.equal(await page.getByLabel('Open FSU archive').isDisabled(), true);
      assert.equal(await page.getByLabel('COMMON.FS', { exact: true }).isDisabled(), true);
      await drop(page, [['odd.fsu', read(join(fixtures, 'odd.fsu'))]]);
      await page.getByText('The whole archive is being exported').waitFor();
    } finally {
      release();
    }
    const zip = await done;
    assert.equal(zip.suggestedFilename(), 'UNITS.zip');
    zip_matches(readFileSync(await zip.path()), temp(), ['export', env.files.archive, '-c', env.files.common, '--all']);
    const messages = await page.evaluate(() => window.worker_messages);
    assert.deepEqual(messages.at(-1), ['done', false, true, true]);
    assert.deepEqual(messages.slice(0, -1).map(([kind, bytes, , cancel]) => [kind, bytes, cancel]), messages.slice(0, -1).map(() => ['progress', false, true]));
    assert.equal(messages.length, 6);
    await page.locator('#status-export', { hasText: 'Export done!' }).waitFor();
    assert.equal(await page.getByLabel('Open FSU archive').isDisabled(), false);
    assert.deepEqual((await status(page)).slice(0, 2), ['5 items', '#1']);
    await context.close();

    // Into a folder (the origin's private one, in place of the picker): the files as they come.
    const folder_context = await env.browser.newContext();
    await folder_context.addInitScript(() => {
      window.showDirectoryPicker = () => navigator.storage.getDirectory();
    });
    const { page: folder_page } = await open_page(env.browser, env.server, { context: folder_context });
    await env.open_files(folder_page);
    await folder_page.getByRole('checkbox', { name: 'Write into a folder' }).check();
    await folder_page.getByRole('button', { name: 'Export all items' }).click();
    await folder_page.locator('#status-export', { hasText: 'Export done!' }).waitFor();
    const written = await folder_page.evaluate(async () => {
      const out = {};
      const walk = async (dir, prefix) => {
        for await (const [name, handle] of dir.entries()) {
          if (handle.kind === 'directory') await walk(handle, `${prefix}${name}/`);
          else out[prefix + name] = [...new Uint8Array(await (await handle.getFile()).arrayBuffer())];
        }
      };
      await walk(await navigator.storage.getDirectory(), '');
      return out;
    });
    const out = temp();
    fsutool('export', env.files.archive, '-c', env.files.common, '--all', '-o', out, '-q');
    const names = execFileSync('find', [out, '-type', 'f', '-printf', '%P\n'], { encoding: 'utf8' }).trim().split('\n').sort();
    assert.deepEqual(Object.keys(written).sort(), names);
    for (const name of names) assert.ok(Buffer.from(written[name]).equals(read(join(out, name))), name);
    await folder_context.close();
  });

  test('Forget COMMON.FS says it is forgotten and that the open archive is drawn with it until a reload', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    await page.getByRole('button', { name: 'Forget COMMON.FS' }).click();
    await page.getByText('COMMON.FS forgotten. The open archive is drawn with it until the page is reloaded.').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Forget COMMON.FS' }).isVisible(), false);
    await page.reload();
    await page.waitForSelector('body[data-ready=true]');
    await page.getByText('COMMON.FS path not specified!').waitFor();
    await context.close();
  });

  test('the picture scrolls and centres inside its frame: the page keeps the window\'s height', async () => {
    const { context, page } = await open_page(env.browser, env.server, { viewport: desktop });
    await env.open_files(page);
    await page.getByRole('option', { name: 'HAWK' }).click();
    await page.getByRole('checkbox', { name: 'Zoom' }).check();
    await page.getByLabel('View scale').selectOption('8');
    const frame = page.locator('#picture-frame');
    const sizes = () => page.evaluate(() => {
      const f = document.querySelector('#picture-frame');
      return { page: document.documentElement.scrollHeight, frame: [f.scrollWidth, f.clientWidth, f.scrollHeight, f.clientHeight] };
    });
    const { page: height, frame: [sw, cw, sh, ch] } = await sizes();
    assert.ok(height <= desktop.height, `the page is ${height} px tall`);
    assert.ok(sh > ch && sw > cw, 'the frame scrolls');
    const play = await page.getByRole('button', { name: 'Play' }).boundingBox();
    assert.ok(play.y + play.height <= desktop.height);
    // Centred: every side reachable by the frame's own scrolling.
    await page.getByRole('checkbox', { name: 'Centre image' }).check();
    for (const [left, top] of [[0, 0], [1e6, 1e6]]) {
      await frame.evaluate((f, [l, t]) => f.scrollTo(l, t), [left, top]);
      const [f, c] = await Promise.all([frame.boundingBox(), page.locator('#picture').boundingBox()]);
      const edge = left ? c.x + c.width <= f.x + f.width + 1 : c.x >= f.x - 1;
      assert.ok(edge, `the ${left ? 'right' : 'left'} edge is reachable`);
      assert.ok(top ? c.y + c.height <= f.y + f.height + 1 : c.y >= f.y - 1, `the ${top ? 'bottom' : 'top'} edge is reachable`);
    }
    await page.screenshot({ path: join(shots, 'page-1280-scale8.png') });
    await context.close();
  });

  test('All images follows the display settings and is one tab stop after the controls, with arrows inside and Esc to close', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    await page.getByRole('option', { name: 'HAWK' }).click();
    await page.getByRole('button', { name: 'All images' }).click();
    const cell = () => page.locator('#grid button[data-image="0"] canvas');
    // Image 0 is the one shown: its cell and the picture are drawn alike, after every change.
    for (const change of [
      () => page.getByRole('slider', { name: /Gamma/ }).fill('14'),
      () => page.getByRole('checkbox', { name: 'Zoom' }).check(),
      () => page.getByRole('checkbox', { name: 'Checkerboard' }).check(),
    ]) {
      await change();
      assert.equal(await pixels(page, '#grid button[data-image="0"] canvas'), await pixels(page), String(change));
    }
    assert.equal(await cell().count(), 1);
    assert.equal(await page.locator('#grid button[tabindex="0"]').count(), 1);
    // Tab from the last control comes to the grid, one more leaves it.
    await page.getByRole('button', { name: 'Export all items' }).focus();
    let tabs = 0;
    while (!(await page.evaluate(() => document.activeElement.closest('#grid') !== null)) && tabs < 20) {
      await page.keyboard.press('Tab');
      tabs++;
    }
    assert.ok(tabs < 20, 'the grid is reached after the controls');
    assert.ok(await page.evaluate(() => document.querySelector('#controls').compareDocumentPosition(document.querySelector('#grid')) & Node.DOCUMENT_POSITION_FOLLOWING));
    const next = await page.locator('#grid button[data-image="0"] + button').getAttribute('data-image');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.image), next);
    assert.equal(await page.locator('#grid button[tabindex="0"]').getAttribute('data-image'), next);
    await page.keyboard.press('Enter');
    assert.equal((await status(page))[4], image_names(env.files.archive, 'HAWK')[Number(next)]);
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.closest('#grid')), null);
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.image), next);
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#grid').isVisible(), false);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'all-images');
    assert.equal(await page.getByRole('button', { name: 'All images' }).getAttribute('aria-pressed'), 'false');
    await context.close();
  });

  test('the phone drawer closes on a choice and on a tap outside, has rows a finger can hit and holds the focus', async () => {
    const { context, page } = await phone_page();
    await env.open_files(page);
    const toggle = page.getByRole('button', { name: 'Items', exact: true });
    const list = page.getByRole('listbox', { name: 'Items' });
    await toggle.tap();
    await list.waitFor();
    for (const row of await list.getByRole('option').all()) assert.ok((await row.boundingBox()).height >= 44);
    for (let i = 0; i < 8; i++) {
      await page.keyboard.press('Tab');
      assert.ok(await page.evaluate(() => document.activeElement.closest('#list-panel') !== null), `Tab ${i + 1} stays in the drawer`);
    }
    await page.getByRole('option', { name: 'CART' }).tap();
    await list.waitFor({ state: 'hidden' });
    assert.equal((await status(page))[1], '#4');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'drawer-toggle');
    await toggle.tap();
    await list.waitFor();
    await page.screenshot({ path: join(shots, 'page-390-drawer-open.png'), animations: 'disabled' });
    await page.touchscreen.tap(phone.width - 20, phone.height / 2);
    await list.waitFor({ state: 'hidden' });
    assert.equal((await status(page))[1], '#4');
    await context.close();
  });

  test('on a phone the bars and Play are above the fold and the item is named above its picture', async () => {
    const { context, page } = await phone_page();
    await env.open_files(page);
    await page.getByRole('img', { name: `image ${first}` }).waitFor();
    for (const control of [page.getByRole('slider', { name: 'Frame:' }), page.getByRole('button', { name: 'Play' })]) {
      const box = await control.boundingBox();
      assert.ok(box.y + box.height <= phone.height, `${await control.textContent()} at ${box.y}`);
    }
    const name = page.locator('#view-item');
    assert.equal(await name.textContent(), '#1 TANK');
    assert.ok((await name.boundingBox()).y < (await page.locator('#picture').boundingBox()).y);
    await page.screenshot({ path: join(shots, 'page-390-open.png') });
    await context.close();
  });

  test('the filter finds #N as the window\'s Find does, and a part of the names', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    const shown = () => page.getByRole('listbox', { name: 'Items' }).getByRole('option').allTextContents();
    for (const [query, names] of [['#3', ['HAWK']], [' #5 ', ['TOWER']], ['#6', []], ['#0', []], ['ca', ['CART']], ['t', ['TANK', 'INFNT', 'CART', 'TOWER']], ['#', []]]) {
      await page.getByLabel('Filter items').fill(query);
      assert.deepEqual(await shown(), names, query);
    }
    await page.getByLabel('Filter items').fill('#3');
    await page.getByLabel('Filter items').press('Enter');
    assert.equal((await status(page))[1], '#3');
    await context.close();
  });

  test('the pixel report follows every change of item and image, by tap and by keyboard, and the arrow keys inspect', async () => {
    const { context, page } = await phone_page();
    await env.open_files(page);
    await page.getByLabel('View scale').selectOption('2');
    const box = await page.locator('#picture').boundingBox();
    await page.touchscreen.tap(box.x + 40 * 2 + 1, box.y + 44 * 2 + 1);
    assert.match(await page.locator('#inspector').textContent(), /RGB/);
    // The report after a change is the new image's at the same pixel, or none outside it.
    const expect_report = async (item, image) => {
      const dir = temp();
      fsutool('export', env.files.archive, '-c', env.files.common, '--item', item, '-o', dir, '-q');
      const bmp = read_bmp(read(join(dir, `${image}.bmp`)));
      const text = await page.locator('#inspector').textContent();
      if (bmp.width <= 40 || bmp.height <= 44) return assert.equal(text, '');
      assert.match(text, new RegExp(`RGB ${bmp.rgb(40, 44).join(' ')},`));
      return text;
    };
    await page.getByRole('slider', { name: 'Azimuth:' }).focus();
    await page.keyboard.press('ArrowRight');
    await expect_report('#1', (await status(page))[4]);
    await page.getByRole('button', { name: 'Items', exact: true }).tap();
    await page.getByRole('option', { name: 'INFNT' }).tap();
    await expect_report('#2', (await status(page))[4]);

    // By keys alone: the frame's arrows move a visible cursor from the pixel reported (or the
    // first) and report under it.
    const from = (await page.locator('#inspector').textContent()) ? [40, 44] : [0, 0];
    await page.locator('#picture-frame').focus();
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.locator('#pixel-cursor').isVisible(), true);
    const dir = temp();
    fsutool('export', env.files.archive, '-c', env.files.common, '--item', '#2', '-o', dir, '-q');
    const bmp = read_bmp(read(join(dir, `${(await status(page))[4]}.bmp`)));
    assert.match(await page.locator('#inspector').textContent(), new RegExp(`RGB ${bmp.rgb(from[0] + 1, from[1] + 1).join(' ')},`));
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('#pixel-cursor').isVisible(), false);
    assert.equal(await page.locator('#inspector').textContent(), '');
    await context.close();
  });

  test('an archive without items, a file past the limit and a failed open leave nothing to export and a page as after opening nothing', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    const dir = temp();
    const zeros = join(dir, 'ZEROS.FSU');
    writeFileSync(zeros, Buffer.alloc(4096));
    await page.getByLabel('Open FSU archive').setInputFiles(zeros);
    await page.getByText('The archive holds no items.').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Export all items' }).isDisabled(), true);
    assert.deepEqual(await status(page), ['0 items', '#0', '', '0 images', '']);

    // Past the limit by one byte: both sizes exactly, the limit below the file's.
    const limit = await page.evaluate(async () => (await import('./fsu.js')).loadFsu().then((f) => Math.floor(f.defaults().maxHeap / 3)));
    const huge = join(dir, 'HUGE.FSU');
    writeFileSync(huge, '');
    truncateSync(huge, limit + 1);
    await page.getByLabel('Open FSU archive').setInputFiles(env.files.archive);
    await page.getByRole('img', { name: `image ${first}` }).waitFor();
    await page.getByLabel('Open FSU archive').setInputFiles(huge);
    await page.locator('#message:not(:empty)').waitFor();
    const sizes = (await message(page)).match(/the file \(([\d,]+) bytes\) is larger than the page can hold \(([\d,]+) bytes\)\.$/);
    assert.ok(sizes, await message(page));
    assert.deepEqual(sizes.slice(1).map((n) => Number(n.replaceAll(',', ''))), [limit + 1, limit]);

    for (const bad of [huge, join(fixtures, 'cut.fs')]) {
      await page.getByLabel('Open FSU archive').setInputFiles(env.files.archive);
      await page.getByRole('img', { name: `image ${first}` }).waitFor();
      await page.getByLabel('Open FSU archive').setInputFiles(bad);
      await page.locator('#message:not(:empty)').waitFor();
      assert.deepEqual(await status(page), ['0 items', '#0', '', '0 images', ''], bad);
      assert.equal(await page.locator('#items').getByRole('option').count(), 0);
      assert.deepEqual(await page.locator('#picture').evaluate((c) => [c.width, c.height, c.getAttribute('aria-label')]), [1, 1, 'image']);
      assert.equal(await page.getByRole('button', { name: 'Export all items' }).isDisabled(), true);
    }
    await context.close();
  });

  test('without COMMON.FS what needs it is disabled and the guidance stays; a stored speed is held to the offered ones', async () => {
    const context = await env.browser.newContext({ viewport: desktop });
    await context.addInitScript(() => {
      if (!sessionStorage.getItem('set')) {
        localStorage.setItem('fsuview.settings', JSON.stringify({ speed: 7 }));
        sessionStorage.setItem('set', '1');
      }
    });
    const { page } = await open_page(env.browser, env.server, { context });
    assert.equal(await page.getByLabel('Speed').inputValue(), '6');
    await env.open_files(page, { common: null });
    await page.getByRole('option', { name: 'TANK' }).waitFor();
    for (const button of ['Export images', 'Export sprite sheet', 'Export all items', 'All images']) {
      assert.equal(await page.getByRole('button', { name: button }).isDisabled(), true, button);
    }
    assert.match(await message(page), /^COMMON\.FS path not specified!/);
    await page.getByRole('option', { name: 'HAWK' }).click();
    assert.match(await message(page), /^COMMON\.FS path not specified!/);
    await env.open_files(page, { archive: null });
    await page.getByRole('img', { name: /^image / }).waitFor();
    for (const button of ['Export images', 'Export sprite sheet', 'Export all items', 'All images']) {
      assert.equal(await page.getByRole('button', { name: button }).isEnabled(), true, button);
    }
    await context.close();
  });

  test('the frame and the progress are named, export results are announced, and the policy is served as headers', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    await page.getByRole('group', { name: /^Picture/ }).focus();
    assert.equal(await page.evaluate(() => document.activeElement.id), 'picture-frame');
    await page.locator('#export-progress').evaluate((p) => { p.hidden = false; });
    await page.getByRole('progressbar', { name: 'Export progress' }).waitFor();
    await page.locator('#export-progress').evaluate((p) => { p.hidden = true; });
    await download(page, 'Export images');
    await page.getByRole('status').filter({ hasText: 'Export done!' }).waitFor();
    await context.close();

    // tools/web.sh --serve's server: the site's _headers on every answer, the worker's too.
    const served = spawn(join(root, 'tools/web-serve.py'), [site], { stdio: ['ignore', 'pipe', 'inherit'] });
    try {
      const url = await new Promise((ok, fail) => {
        served.stdout.on('data', (d) => { const m = String(d).match(/at (http:\S+)/); if (m) ok(m[1]); });
        served.on('exit', () => fail(new Error('web-serve.py ended')));
      });
      const meta = readFileSync(join(site, 'index.html'), 'utf8').match(/http-equiv="Content-Security-Policy" content="([^"]+)"/)[1];
      for (const path of ['', 'export-worker.js', 'fsu_core.wasm', 'sw.js']) {
        const answer = await fetch(url + path);
        assert.equal(answer.status, 200, path);
        assert.equal(answer.headers.get('content-security-policy'), `${meta}; frame-ancestors 'none'`, path);
        assert.equal(answer.headers.get('x-content-type-options'), 'nosniff', path);
      }
      // Framed by a page of no policy of its own: the browser refuses to show it.
      const framing = await env.browser.newContext();
      const outer = await framing.newPage();
      await outer.setContent(`<iframe src="${url}"></iframe>`);
      await outer.locator('iframe').evaluate((f) => new Promise((ok) => { f.onload = ok; setTimeout(ok, 2000); }));
      assert.match(outer.frames()[1].url(), /^chrome-error:/);
      await framing.close();
    } finally {
      served.kill();
    }
  });
});
