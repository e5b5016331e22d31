// The module's view state: each browsing call tells the listeners once, naming the parts it
// changed, with a snapshot that agrees with the module's own answers; the texts that belong to a
// part go with it (the pixel report, an export's result, the old archive's counts after a failed
// open); an export of every item leaves what is shown as it was.
// Needs build-web/site (tools/web.sh) and the native build in build/ (FSU_SITE, FSU_NATIVE).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const site = resolve(process.env.FSU_SITE ?? join(root, 'build-web/site'));
const native = resolve(process.env.FSU_NATIVE ?? join(root, 'build'));
const mkdemo = join(native, 'tools/mkdemo/mkdemo');
const missing = [join(site, 'fsu.js'), mkdemo].filter((path) => !existsSync(path));
const skip = missing.length ? `not built: ${missing.join(', ')}` : false;

let fsu;
let work;
let told = [];
const demo = (name) => readFileSync(join(work, name));
const take = () => {
  const all = told;
  told = [];
  return all;
};
const changed = (event) => Object.keys(event.parts).filter((name) => event.parts[name]).sort();

before(async () => {
  if (skip) return;
  const { loadFsu } = await import(pathToFileURL(join(site, 'fsu.js')));
  fsu = await loadFsu();
  work = mkdtempSync(join(tmpdir(), 'fsu-view-test-'));
  execFileSync(mkdemo, [work, join(root, 'help/help_eng.html')], { stdio: 'ignore' });
  fsu.onChange((event) => told.push(event));
  assert.equal(fsu.openCommon(demo('COMMON.FS')).ok, true);
  take();
});

after(() => {
  if (work) rmSync(work, { recursive: true, force: true });
});

describe('the view state through the module', { skip }, () => {
  test('each browsing call is one change naming its parts, with what the module shows', () => {
    assert.deepEqual(fsu.open(demo('UNITS.FSU'), 'UNITS.FSU'), { ok: true, message: '' });
    let [event, ...more] = take();
    assert.deepEqual(more, []);
    assert.deepEqual(changed(event), ['archive', 'image', 'item', 'status']);
    const info = fsu.itemInfo();
    const items = fsu.items();
    let { state } = event;
    assert.deepEqual(state, fsu.state());
    assert.deepEqual(state.status.items, `${items.length} items`);
    assert.deepEqual([state.item.index, state.item.name, state.status.item], [0, items[0].name, '#1']);
    assert.equal(state.status.images, `${info.images.length} images`);
    const bars = fsu.bars(state.group.value);
    assert.deepEqual([state.bars.lev1Max, state.bars.lev2Max, state.bars.lev2Caption], [bars.lev1.max, bars.lev2.max, bars.lev2.caption]);
    const at = (s) => fsu.imageIndex(s.group.value, s.bars.lev1, s.bars.lev2);
    assert.equal(state.image.index, at(state));
    assert.equal(state.status.image, info.images[state.image.index].name);

    // A table of calls: the parts each names, and what the snapshot then holds.
    for (const [call, parts, check] of [
      [() => fsu.setLev1(1), ['image', 'status'], (s) => assert.equal(s.image.index, at(s))],
      [() => fsu.setLev1(1), null, null], // no change, no event
      [() => fsu.setGammaPosition(10), ['display'], (s) => assert.equal(s.display.gammaLabel, fsu.gammaLabel(10))],
      [() => fsu.setColours(300, 7), ['display'], (s) => assert.deepEqual([s.display.background, s.display.shadow], [255, 7])],
      [() => fsu.setScale(3), ['view'], (s) => assert.equal(s.view.scale, 3)],
      [() => fsu.setCheckerboard(true), ['view'], (s) => assert.equal(s.view.checkerboard, true)],
      [() => fsu.selectItem(1), ['image', 'item', 'status'], (s) => assert.deepEqual([s.status.item, s.bars.lev1], ['#2', 0])],
      [() => fsu.showImage(3), ['image', 'status'], (s) => assert.equal(s.image.index, 3)],
      [() => fsu.compareWith(demo('UNITS.FSU'), 'UNITS.FSU', demo('UNITS.FSU'), 'B.FSU'), ['comparison'], (s) => assert.equal(s.comparison.open, true)],
      [() => fsu.setMarkChanged(true), ['comparison'], (s) => assert.equal(s.comparison.markChanged, true)],
      [() => fsu.openCommon(demo('COMMON.FS')), ['display'], (s) => assert.equal(s.display.palette, true)],
      [() => fsu.closeComparison(), ['comparison'], (s) => assert.equal(s.comparison.open, false)],
    ]) {
      call();
      const events = take();
      if (!parts) {
        assert.deepEqual(events, [], String(call));
        continue;
      }
      assert.equal(events.length, 1, String(call));
      assert.deepEqual(changed(events[0]), parts, String(call));
      // The sections of the parts changed, laid over the state before, are the whole of now.
      assert.deepEqual(events[0].state, fsu.state(), String(call));
      check(events[0].state);
    }
    // The older calls go through the same state: a draw with settings tells of them too.
    fsu.draw(3, { gammaPosition: 12 });
    const drawn = take().at(-1).state;
    assert.equal(drawn.display.gammaPosition, 12);
    assert.deepEqual(drawn, fsu.state());
    fsu.setColours(144, 136);
    fsu.setCheckerboard(false);
  });

  test('a text goes with what it tells of: the pixel report, an export done, the old archive after a failed open', () => {
    assert.equal(fsu.open(demo('UNITS.FSU'), 'UNITS.FSU').ok, true);
    for (const change of [() => fsu.setLev2(1), () => fsu.setGammaPosition(3), () => fsu.setScale(2), () => fsu.selectItem(2)]) {
      fsu.setPixelLine('12, 7: index 144');
      assert.equal(fsu.state().status.pixelLine, '12, 7: index 144');
      change();
      assert.equal(fsu.state().status.pixelLine, '', String(change));
    }
    fsu.exportDone('item');
    assert.equal(fsu.state().status.message, ' Export done!');
    take();
    const opened = fsu.open(new Uint8Array([1, 2, 3]), 'BAD.FSU');
    assert.equal(opened.ok, false);
    const [event] = take();
    assert.deepEqual(event.state, fsu.state());
    assert.deepEqual(event.state.status, {
      items: '0 items', item: '#0', images: '0 images', image: '', message: '', paletteLine: '', pixelLine: '', failure: opened.message,
    });
    assert.equal(event.state.image.index, -1);
  });

  test('an export of every item leaves the item, the bars and the picture shown', () => {
    assert.equal(fsu.open(demo('UNITS.FSU'), 'UNITS.FSU').ok, true);
    fsu.selectItem(1);
    fsu.setLev1(1);
    const before = fsu.state();
    const drawn = fsu.draw(before.image.index);
    take();
    fsu.exportAll({}, 'bmp', undefined, () => {});
    assert.deepEqual(take(), []);
    assert.deepEqual(fsu.state(), before);
    assert.deepEqual(fsu.draw(before.image.index), drawn);
  });
});
