// Grid: "All images", every image of the view state's item drawn by the core with the display
// and view of now, in the order the core's grouping gives (azimuth rows by frame or slope
// columns, the standing row, last the images no bar reaches, marked). It is drawn again whenever
// the item, the display, the checkerboard or the highlight changes while it is open. A click or
// Enter shows one (the state's show_image); the grid is one tab stop (the cell last moved to), the
// arrows move between its cells, Esc closes it.
// Touches: its own element, its button and the view state's image.

export class Grid {
  // `after()` once the cells are drawn; `say(text)` for the core's refusal to draw.
  constructor(element, button, fsu, { after, say }) {
    this.element = element;
    this.button = button;
    this.fsu = fsu;
    this.after = after;
    this.say = say;
    this.drawn = null; // what the cells show, as a key of the state
    element.addEventListener('click', (e) => {
      const cell = e.target.closest('button');
      if (cell) fsu.showImage(Number(cell.dataset.image));
    });
    element.addEventListener('keydown', (e) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      this.open(false);
      button.focus();
    });
    button.addEventListener('click', () => this.open(element.hidden));
    fsu.onChange(({ parts, state }) => this.changed(parts, state));
    element.addEventListener('keydown', (e) => this.key(e));
    element.addEventListener('focusin', (e) => {
      const cell = e.target.closest('button');
      if (cell) this.rove(cell);
    });
  }

  // The one cell the Tab key reaches.
  rove(cell) {
    const current = this.element.querySelector('button[tabindex="0"]');
    if (current === cell) return;
    current?.setAttribute('tabindex', '-1');
    cell.setAttribute('tabindex', '0');
  }

  open(on) {
    this.element.hidden = !on;
    this.button.setAttribute('aria-pressed', String(on));
    this.drawn = null;
    if (on) this.draw(this.fsu.state());
  }

  changed(parts, state) {
    // Another archive (or none) closes the grid, as opening one did in the window.
    if (parts.archive) {
      this.element.replaceChildren();
      this.drawn = null;
      if (!this.element.hidden) this.open(false);
      return;
    }
    if (this.element.hidden) return;
    const { display, view, item } = state;
    const key = `${item.index} ${display.gammaPosition} ${display.zoom} ${display.background} ${display.shadow} ${view.checkerboard} ${view.highlight}`;
    if (parts.item || parts.display || key !== this.drawn) this.draw(state);
  }

  draw(state) {
    const { display, view, item } = state;
    this.drawn = `${item.index} ${display.gammaPosition} ${display.zoom} ${display.background} ${display.shadow} ${view.checkerboard} ${view.highlight}`;
    // Without COMMON.FS there is nothing to draw with: the guidance stays.
    if (item.index < 0 || !display.palette) return this.show([]);
    const { images } = this.fsu.itemInfo();
    const unreachable = new Set(this.fsu.unreachable());
    try {
      this.show(this.fsu.gridRows().map((row) => row.map((i) => ({
        image: i, name: images[i].name, drawn: this.fsu.draw(i), unreachable: unreachable.has(i),
      }))));
    } catch (e) {
      this.say(e.message);
      return;
    }
    this.after();
  }

  // `rows`: arrays of {image, name, drawn, unreachable}.
  show(rows) {
    const at = this.element.querySelector('button[tabindex="0"]')?.dataset.image;
    const had_focus = this.element.contains(document.activeElement);
    const fragment = document.createDocumentFragment();
    for (const row of rows) {
      const line = document.createElement('div');
      line.className = 'row';
      for (const cell of row) {
        const button = document.createElement('button');
        button.type = 'button';
        button.tabIndex = -1;
        button.dataset.image = cell.image;
        button.setAttribute('aria-label', cell.unreachable ? `${cell.name} (no bar reaches it)` : cell.name);
        if (cell.unreachable) button.classList.add('unreachable');
        const canvas = document.createElement('canvas');
        canvas.width = Math.max(cell.drawn.width, 1);
        canvas.height = Math.max(cell.drawn.height, 1);
        if (cell.drawn.width > 0 && cell.drawn.height > 0) {
          const rgba = new Uint8ClampedArray(cell.drawn.rgba.buffer, cell.drawn.rgba.byteOffset, cell.drawn.rgba.byteLength);
          canvas.getContext('2d').putImageData(new ImageData(rgba, cell.drawn.width, cell.drawn.height), 0, 0);
        }
        button.append(canvas);
        line.append(button);
      }
      fragment.append(line);
    }
    this.element.replaceChildren(fragment);
    const cell = (at !== undefined && this.element.querySelector(`button[data-image="${at}"]`)) || this.element.querySelector('button');
    if (cell) {
      cell.tabIndex = 0;
      if (had_focus) cell.focus();
    }
  }

  key(e) {
    const cell = e.target.closest('button');
    if (!cell) return;
    const row = cell.parentElement;
    const at = [...row.children].indexOf(cell);
    let to = null;
    if (e.key === 'ArrowRight') to = cell.nextElementSibling;
    if (e.key === 'ArrowLeft') to = cell.previousElementSibling;
    if (e.key === 'ArrowDown') to = row.nextElementSibling?.children[Math.min(at, row.nextElementSibling.children.length - 1)];
    if (e.key === 'ArrowUp') to = row.previousElementSibling?.children[Math.min(at, row.previousElementSibling.children.length - 1)];
    if (to) {
      e.preventDefault();
      this.rove(to);
      to.focus();
    }
  }
}
