// The page's "Apply mod..." in headless Chromium, driven as a person drives it: the demo and a
// patch made by fsutool (from a mod made by export, an edited BMP and replace) chosen through the
// inputs; the download is what fsutool apply writes; a conflicting patch is refused with the
// core's lines and nothing is offered.
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { fsutool, open_page, root, temp, use_site, why_skipped } from './harness.mjs';

let work;
const env = use_site(() => { work = temp('fsupatch-'); });
const shots = join(root, 'build-web/screenshots');

// A mod of `item`: exported as exact BMPs, one sprite pixel of the first set to `index`, replaced.
function mod(item, index, name) {
  const pics = join(work, `pics-${name}`);
  fsutool('export', env.files.archive, '-c', env.files.common, '--item', item, '--background', '254', '--shadow', '253', '-o', pics);
  const first = join(pics, readdirSync(pics).sort()[0]);
  const bmp = readFileSync(first);
  for (let p = bmp.readUInt32LE(10); p < bmp.length; ++p) {
    if (bmp[p] !== 254 && bmp[p] !== 253 && bmp[p] !== index) { bmp[p] = index; break; }
  }
  writeFileSync(first, bmp);
  const out = join(work, `${name}.FSU`);
  fsutool('replace', env.files.archive, '-c', env.files.common, '--item', item, '--from', pics, '--background', '254', '--shadow', '253', '-o', out);
  return out;
}

describe('Apply mod...', { skip: why_skipped }, () => {
  test('downloads the patched archive fsutool apply writes; a conflict offers nothing', async () => {
    const tank = mod('TANK', 200, 'tank');
    const patch = join(work, 'tank.fsupatch');
    fsutool('patch', env.files.archive, tank, '-o', patch);
    fsutool('apply', env.files.archive, patch, '-o', join(work, 'applied.FSU'));
    mkdirSync(shots, { recursive: true });
    for (const viewport of [{ width: 1280, height: 800 }, { width: 390, height: 844 }]) {
      const { context, page } = await open_page(env.browser, env.server, { viewport });
      await env.open_files(page);
      await page.locator('#items li').first().waitFor({ state: 'attached' });
      const [download] = await Promise.all([page.waitForEvent('download'),
        page.getByLabel('Apply mod...').setInputFiles(patch)]);
      assert.equal(download.suggestedFilename(), 'UNITS-modded.FSU');
      assert.ok(readFileSync(await download.path()).equals(readFileSync(join(work, 'applied.FSU'))));
      assert.equal(await page.locator('#message').textContent(), 'Mod successfully applied!');
      await page.screenshot({ path: join(shots, `page-${viewport.width}-apply-mod.png`) });
      assert.deepEqual(page.errors, []);
      await context.close();
    }

    // Over another edit of the tank: the conflict, said as the core says it, and no download.
    const other = mod('TANK', 202, 'other');
    const { context, page } = await open_page(env.browser, env.server);
    await env.open_files(page, { archive: other });
    let downloads = 0;
    page.on('download', () => { downloads += 1; });
    await page.getByLabel('Apply mod...').setInputFiles(patch);
    await page.locator('#message', { hasText: 'conflict' }).waitFor();
    assert.match(await page.locator('#message').textContent(), /conflict: #1 TANK changed by the patch and otherwise in the archive/);
    assert.equal(downloads, 0);
    await context.close();
  });
});
