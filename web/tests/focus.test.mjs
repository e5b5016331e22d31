// The Tab key's way through the page against what a person sees, at a desktop's, a narrow
// window's and a phone's width: every stop is walked with the palette, the comparison and All
// images shown, and each must be in sight when focused and follow the one before in reading
// order (top to bottom, left to right) within its part, each part once, and the parts in reading
// order too.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { open_page, use_site, why_skipped } from './harness.mjs';

const env = use_site();

// Every stop of one round of the Tab key, from the page's start: its name, its part and the
// part's section, each with its box where it stands when nothing is scrolled (a box inside a
// scrolling bar or column keeps one place however far that is scrolled).
async function tab_round(page) {
  const at_body = () => page.evaluate(() => document.activeElement === document.body || document.activeElement === null);
  for (let i = 0; i < 400 && !(await at_body()); i++) await page.keyboard.press('Tab');
  assert.ok(await at_body(), 'the Tab key comes round to the page\'s start');
  const stops = [];
  for (let i = 0; i < 400; i++) {
    await page.keyboard.press('Tab');
    const stop = await page.evaluate(() => {
      const e = document.activeElement;
      if (e === document.body || e === null) return null;
      const box = (el) => {
        const r = el.getBoundingClientRect();
        let x = r.left + window.scrollX;
        let y = r.top + window.scrollY;
        for (let p = el.parentElement; p && p !== document.body && p !== document.documentElement; p = p.parentElement) {
          x += p.scrollLeft;
          y += p.scrollTop;
        }
        return { left: x, top: y, right: x + r.width, bottom: y + r.height };
      };
      const top = e.closest('body > *, main > *');
      const section = e.closest('fieldset, section, dialog') ?? top;
      const caption = (el) => el.querySelector(':scope > legend')?.textContent ?? el.textContent.trim().slice(0, 16);
      const name = (el) => (el.id ? `#${el.id}` : `${el.tagName.toLowerCase()} "${caption(el)}"`) + (el.dataset.image ? `[${el.dataset.image}]` : '');
      // How much of it is in sight once focused: inside the window and every box that clips it.
      const sight = e.getBoundingClientRect();
      let [l, t, r, b] = [Math.max(sight.left, 0), Math.max(sight.top, 0), Math.min(sight.right, innerWidth), Math.min(sight.bottom, innerHeight)];
      for (let p = e.parentElement; p && p !== document.body; p = p.parentElement) {
        if (getComputedStyle(p).overflow === 'visible') continue;
        const c = p.getBoundingClientRect();
        [l, t, r, b] = [Math.max(l, c.left), Math.max(t, c.top), Math.min(r, c.right), Math.min(b, c.bottom)];
      }
      return {
        name: name(e), box: box(e), seen: r - l >= 4 && b - t >= 4,
        top: name(top), top_box: box(top), section: name(section), section_box: box(section),
      };
    });
    if (!stop) return stops;
    stops.push(stop);
  }
  assert.fail('the Tab key never comes back to the page\'s start');
}

const slack = 2; // px: borders and outlines that touch
const below = (b, a) => b.top >= a.bottom - slack;
const right_of = (b, a) => b.left >= a.right - slack;
const inside = (b, a) => b.left >= a.left - slack && b.right <= a.right + slack && b.top >= a.top - slack && b.bottom <= a.bottom + slack;
// b comes after a in reading order: on a later line, or on the same line (their heights
// overlap) and to its right.
const reads_after = (b, a) => (Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > slack ? right_of(b, a) : b.top >= a.top);

// The faults in one round: a stop out of sight, a part or section entered twice, or a stop not
// after the last one.
function out_of_order(stops) {
  const faults = stops.filter((s) => !s.seen).map((s) => `${s.name} (${s.section}) is focused out of sight`);
  const seen = new Set();
  for (let i = 1; i < stops.length; i++) {
    const [a, b] = [stops[i - 1], stops[i]];
    const step = `${a.name} (${a.section}) -> ${b.name} (${b.section})`;
    for (const key of ['top', 'section']) {
      if (a[key] !== b[key]) {
        if (seen.has(b[key])) faults.push(`${step}: ${b[key]} entered again`);
        seen.add(a[key]);
      }
    }
    if (a.top !== b.top) {
      if (!below(b.top_box, a.top_box) && !right_of(b.top_box, a.top_box)) faults.push(`${step}: ${b.top} is not below or right of ${a.top}`);
    } else if (a.section !== b.section && !inside(b.section_box, a.section_box) && !inside(a.section_box, b.section_box)) {
      if (!below(b.section_box, a.section_box) && !right_of(b.section_box, a.section_box)) faults.push(`${step}: ${b.section} is not below or right of ${a.section}`);
    } else if (!reads_after(b.box, a.box)) {
      faults.push(`${step}: ${b.name} stands before ${a.name}`);
    }
  }
  return faults;
}

describe('the Tab key\'s order', { skip: why_skipped }, () => {
  test('follows what is seen at every width: the parts, their sections and the stops within them in reading order', async () => {
    const faults = [];
    for (const viewport of [{ width: 1280, height: 800 }, { width: 1000, height: 800 }, { width: 390, height: 844 }]) {
      const { context, page } = await open_page(env.browser, env.server, { viewport });
      await env.open_files(page);
      await page.getByLabel('Compare with').setInputFiles(env.files.archive);
      await page.locator('#compare').waitFor();
      await page.getByRole('button', { name: 'Palette' }).click();
      await page.getByRole('button', { name: 'All images' }).click();
      await page.locator('#grid button').first().waitFor();
      const stops = await tab_round(page);
      for (const shown of ['#picture-frame', '#compare-json', '#palette-toggle', '#play', '#group', '#export-images', '#padding', '#about-open']) {
        assert.ok(stops.some((s) => s.name === shown), `${viewport.width}: ${shown} is a stop`);
      }
      assert.ok(stops.some((s) => s.section === '#palette') && stops.some((s) => s.top === '#grid'), `${viewport.width}: the palette and the grid are stops`);
      for (const fault of out_of_order(stops)) faults.push(`${viewport.width}: ${fault}`);
      await context.close();
    }
    assert.deepEqual(faults, []);
  });
});
