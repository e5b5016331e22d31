// "Compare with" a second archive: the core's diff of the two (fsutool diff's lines, and its
// JSON to download), the paired item's same image beside the picture with the core's note
// ("drawn the same." or "N changed pixels."), "Mark changed pixels", and in the all-images grid
// a frame round every image that draws otherwise there. It follows the view state: its image,
// display, view and comparison (which the core ends when the open archive changes).
// Touches: its panel, its canvas, the grid's buttons, the core and the downloads.
import { read_file } from './loading.js';
import { offer } from './exports.js';

export class Compare {
  constructor(ctx) {
    this.ctx = ctx;
    const { $ } = ctx;
    this.panel = $('compare');
    this.canvas = $('compare-picture');
    this.open = false;
    this.json = '';
    this.name = '';
    $('compare-input').addEventListener('change', async (e) => {
      const file = e.target.files[0];
      e.target.value = '';
      if (file) await this.start(file);
    });
    $('compare-mark').addEventListener('change', () => ctx.fsu.setMarkChanged($('compare-mark').checked));
    $('compare-close').addEventListener('click', () => this.close());
    ctx.fsu.onChange(({ parts, state }) => {
      if (this.open && !state.comparison.open) return this.closed();
      if (parts.comparison) $('compare-mark').checked = state.comparison.markChanged;
      if (parts.item || parts.image || parts.display || parts.view || parts.comparison) this.follow();
      if (parts.item || parts.comparison) this.frame_grid();
    });
    $('compare-json').addEventListener('click', () => {
      const base = (n) => n.replace(/\.[^.]*$/, '');
      offer($('downloads'), new Blob([this.json], { type: 'application/json' }),
        `${base(ctx.opened.archive_name)}-${base(this.name)}-diff.json`);
    });
  }

  async start(file) {
    const { ctx } = this;
    if (!ctx.opened.archive) return ctx.say('Open an FSU archive first, then the one to compare it with.');
    const read = await read_file(file, ctx.file_limit);
    if (read.message) return ctx.say(read.message);
    let result;
    try {
      result = ctx.fsu.compareWith(ctx.opened.archive, ctx.opened.archive_name, read.bytes, file.name);
    } catch (e) {
      this.close();
      return ctx.say(e.message);
    }
    ctx.say('');
    this.open = true;
    this.json = result.json;
    this.name = file.name;
    this.panel.hidden = false;
    document.body.classList.add('comparing');
    ctx.$('compare-caption').textContent = `Comparison with ${file.name}`;
    ctx.$('compare-summary').textContent = result.drawsSame
      ? 'The archives draw the same.'
      : `${result.text.split('\n').length - 1} differences.`;
    ctx.$('compare-report').textContent = result.text;
    this.follow();
    this.frame_grid();
  }

  close() {
    this.ctx.fsu.closeComparison();
    this.closed();
  }

  closed() {
    this.open = false;
    this.panel.hidden = true;
    document.body.classList.remove('comparing');
    this.frame_grid();
  }

  // The main picture changed: the paired image (with the same settings) is drawn beside it.
  follow() {
    if (!this.open) return;
    const { ctx } = this;
    const state = ctx.state();
    const shown = ctx.fsu.comparison(state.image.index, state.comparison.markChanged);
    ctx.$('compare-note').textContent = shown.note;
    const canvas = this.canvas;
    canvas.width = Math.max(shown.width, 1);
    canvas.height = Math.max(shown.height, 1);
    const scale = state.view.scale;
    canvas.style.width = `${canvas.width * scale}px`;
    canvas.style.height = `${canvas.height * scale}px`;
    const context = canvas.getContext('2d');
    context.clearRect(0, 0, canvas.width, canvas.height);
    if (shown.rgba) {
      context.putImageData(new ImageData(new Uint8ClampedArray(shown.rgba.buffer), shown.width, shown.height), 0, 0);
    }
    canvas.setAttribute('aria-label', `image of ${this.name}`);
  }

  // The all-images grid's images that differ get a frame.
  frame_grid() {
    const changed = new Set(this.open ? this.ctx.fsu.changedImages() : []);
    for (const button of this.ctx.$('grid').querySelectorAll('button[data-image]')) {
      const differs = changed.has(Number(button.dataset.image));
      button.classList.toggle('changed', differs);
      const label = button.getAttribute('aria-label').replace(/ \(changed\)$/, '');
      button.setAttribute('aria-label', differs ? `${label} (changed)` : label);
    }
  }
}
