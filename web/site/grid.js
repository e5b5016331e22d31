// Grid: every image of the item, drawn small by the core, in the order the core's grouping
// gives (azimuth rows by frame or slope columns, the standing row, last the images no bar
// reaches, marked). A click or Enter shows one; the grid is one tab stop (the cell last moved
// to), the arrows move between its cells.
// Touches: its own element.

export class Grid {
  constructor(element, on_choose) {
    this.element = element;
    this.on_choose = on_choose;
    element.addEventListener('click', (e) => {
      const cell = e.target.closest('button');
      if (cell) this.on_choose(Number(cell.dataset.image));
    });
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
