// What the page shows after a change is never what it showed before it: the all-images grid
// drawn with the colours of now, no pixel report of a picture that is gone, no status text of an
// archive that is gone beside the failure that closed it. Each once stayed in the page's own copy
// of the state.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import {
  download, fsutool_error, open_page, pixels, read, set_number, status, temp, use_site, why_skipped,
} from './harness.mjs';

const env = use_site();
const nothing_open = ['0 items', '#0', '', '0 images', ''];

// The demo archive cut in half: it opens, and one of its items (not the first) fails to decode.
function cut_archive() {
  const dir = temp();
  const good = read(env.files.archive);
  writeFileSync(join(dir, 'cut.FSU'), good.subarray(0, good.length >> 1));
  const failed = fsutool_error(dir, 'export', 'cut.FSU', '-c', env.files.common, '--all', '-o', 'out', '-q').match(/ \(item #(\d+) /);
  assert.ok(failed && failed[1] !== '1', 'an item past the first fails');
  return { path: join(dir, 'cut.FSU'), failing: Number(failed[1]) - 1 };
}

describe('the page after a change', { skip: why_skipped }, () => {
  test('All images is drawn again with the background and shadow indices changed after it was drawn', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    await page.getByRole('option', { name: 'HAWK' }).click();
    await page.getByRole('button', { name: 'All images' }).click();
    const cell = '#grid button[data-image="0"] canvas';
    const drawn = await pixels(page, cell);
    // Image 0 is the one shown: its cell and the picture are drawn alike, after every change.
    for (const [label, value] of [['Background index', 10], ['Shadow index', 20]]) {
      await set_number(page, label, value);
      assert.equal(await pixels(page, cell), await pixels(page), label);
    }
    assert.notEqual(await pixels(page, cell), drawn);
    await context.close();
  });

  test('the pixel report goes with the picture it told of: none after a failed decode', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    const { path, failing } = cut_archive();
    await page.getByLabel('Open FSU archive').setInputFiles(path);
    await page.getByRole('img', { name: /^image ./ }).waitFor();
    // The keys' cursor, which stays when the pointer leaves the picture.
    await page.locator('#picture-frame').focus();
    await page.keyboard.press('ArrowRight');
    assert.match(await page.locator('#inspector').textContent(), /RGB/);
    await page.locator(`#item-${failing}`).click();
    await page.getByText('Loading unit failed!').waitFor();
    assert.equal(await page.locator('#inspector').textContent(), '');
    assert.deepEqual(await status(page), nothing_open);
    await context.close();
  });

  test('a failed open or decode leaves no text of the archive before it beside the failure', async () => {
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page);
    const dir = temp();
    const bad = join(dir, 'short.fsu');
    writeFileSync(bad, read(env.files.archive).subarray(0, 40));
    const { path, failing } = cut_archive();
    for (const [label, fail] of [
      ['a file that is no archive', () => page.getByLabel('Open FSU archive').setInputFiles(bad)],
      ['an item that does not decode', async () => {
        await page.getByLabel('Open FSU archive').setInputFiles(path);
        await page.getByRole('img', { name: /^image ./ }).waitFor();
        await download(page, 'Export images');
        await page.locator('#status-export', { hasText: 'Export done!' }).waitFor();
        await page.locator(`#item-${failing}`).click();
      }],
    ]) {
      await download(page, 'Export images');
      await page.locator('#status-export', { hasText: 'Export done!' }).waitFor();
      await fail();
      await page.locator('#message:not(:empty)').waitFor();
      assert.deepEqual(await status(page), nothing_open, label);
      assert.equal(await page.locator('#view-item').textContent(), '', label);
      assert.equal(await page.locator('#items').getByRole('option').count(), 0, label);
      await page.getByLabel('Open FSU archive').setInputFiles(env.files.archive);
      await page.getByRole('option', { name: 'TANK' }).waitFor();
    }
    await context.close();
  });
});
