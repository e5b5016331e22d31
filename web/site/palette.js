// "Palette": the 256 colours as the picture shows them (the core's table after gamma), a 16 x 16
// grid with the background (B), shadow colour (S), transparent 254 (T) and shadow 253 (H)
// marked; a colour under the pointer or the focus is named by its index, RGB and hex below the
// grid, and a click (or Enter) paints that index's pixels in the picture in magenta until it is
// clicked again, as the window's palette does. Arrow keys move in the grid (one tab stop). The
// marked index, the colours' roles and the line below are the view state's (its highlight,
// colours and palette line: the line goes when the display changes).
// Touches: its panel and button, the view state's highlight and palette line, the colour table.

const transparent_code = 254;
const shadow_code = 253;

function hex(r, g, b) {
  return `#${[r, g, b].map((c) => c.toString(16).toUpperCase().padStart(2, '0')).join('')}`;
}

export class Palette {
  constructor(ctx) {
    this.ctx = ctx;
    this.panel = ctx.$('palette');
    this.grid = ctx.$('palette-grid');
    this.line = ctx.$('palette-line');
    this.colours = null;
    this.painted = ''; // what the cells show: the marked indices and the colours
    this.display = ctx.state().display;
    this.focus = 0;
    this.cells = [];
    for (let i = 0; i < 256; i++) {
      const cell = document.createElement('button');
      cell.type = 'button';
      cell.dataset.index = String(i);
      cell.tabIndex = i === 0 ? 0 : -1;
      cell.setAttribute('aria-pressed', 'false');
      this.cells.push(cell);
    }
    this.grid.replaceChildren(...this.cells);
    this.grid.addEventListener('click', (e) => {
      const cell = e.target.closest('button');
      if (cell) this.choose(Number(cell.dataset.index));
    });
    for (const type of ['pointerover', 'focusin']) {
      this.grid.addEventListener(type, (e) => {
        const cell = e.target.closest('button');
        if (cell) ctx.fsu.setPaletteLine(this.describe(Number(cell.dataset.index)));
      });
    }
    this.grid.addEventListener('keydown', (e) => this.key(e));
    ctx.$('palette-toggle').addEventListener('click', () => this.toggle());
    this.panel.addEventListener('keydown', (e) => {
      const chosen = ctx.state().view.highlight;
      if (e.key === 'Escape' && chosen >= 0) {
        e.stopPropagation();
        this.choose(chosen);
      }
    });
    ctx.fsu.onChange(({ parts, state }) => {
      this.display = state.display;
      if (parts.display) this.follow();
      if (parts.view) {
        for (const cell of this.cells) cell.setAttribute('aria-pressed', String(Number(cell.dataset.index) === state.view.highlight));
      }
      if (parts.status && this.line.textContent !== state.status.paletteLine) this.line.textContent = state.status.paletteLine;
    });
  }

  toggle(on = this.panel.hidden) {
    this.panel.hidden = !on;
    this.ctx.$('palette-toggle').setAttribute('aria-pressed', String(on));
    if (on) this.follow();
  }

  mark(i) {
    const s = this.display;
    return (i === s.background ? 'B' : '') + (i === s.shadow ? 'S' : '') +
      (i === transparent_code ? 'T' : '') + (i === shadow_code ? 'H' : '');
  }

  // "144: RGB 120, 130, 110 (#78826E), background", as the window's palette names a colour.
  describe(i) {
    if (!this.colours) return '';
    const [r, g, b] = this.colours.subarray(i * 3, i * 3 + 3);
    const s = this.display;
    const roles = [];
    if (i === s.background) roles.push('background');
    if (i === s.shadow) roles.push('shadow colour');
    if (i === transparent_code) roles.push('transparent');
    if (i === shadow_code) roles.push('shadow');
    return `${i}: RGB ${r}, ${g}, ${b} (${hex(r, g, b)})${roles.length ? `, ${roles.join(', ')}` : ''}`;
  }

  // The colours of now (gamma, the marked indices): after every change of the settings.
  // A bar step changes none of them: the 256 cells are written again only when one did.
  follow() {
    if (this.panel.hidden) return;
    this.colours = this.display.palette ? this.ctx.fsu.paletteColours() : null;
    const s = this.display;
    const painted = `${s.background} ${s.shadow} ${this.colours ?? ''}`;
    if (painted === this.painted) return;
    this.painted = painted;
    for (let i = 0; i < 256; i++) {
      const cell = this.cells[i];
      const [r, g, b] = this.colours ? this.colours.subarray(i * 3, i * 3 + 3) : [0, 0, 0];
      cell.style.backgroundColor = `rgb(${r} ${g} ${b})`;
      cell.style.color = r * 0.3 + g * 0.59 + b * 0.11 > 128 ? '#000' : '#fff';
      cell.textContent = this.mark(i);
      cell.setAttribute('aria-label', this.describe(i) || String(i));
    }
  }

  choose(i) {
    this.ctx.fsu.setHighlight(this.ctx.state().view.highlight === i ? -1 : i);
  }

  key(e) {
    const step = { ArrowRight: 1, ArrowLeft: -1, ArrowDown: 16, ArrowUp: -16, Home: -256, End: 256 }[e.key];
    if (step === undefined) return;
    e.preventDefault();
    const at = Math.min(Math.max(this.focus + step, 0), 255);
    this.cells[this.focus].tabIndex = -1;
    this.focus = at;
    this.cells[at].tabIndex = 0;
    this.cells[at].focus();
  }
}
