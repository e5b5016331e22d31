// ItemList: the listbox "Items" over the archive's items, narrowed by the filter box, with the
// keyboard of a list control (arrows, Page keys, Home/End, type-ahead on the names). It only
// shows and chooses: the items, their names and the item loaded come from the core's view state.
// Touches: its listbox, the filter box and the count beside it.

const page_step = 10;
const type_ahead_ms = 800;

export class ItemList {
  // fsu.findItems(query): the indices of the items the query finds, by the core's rule ("#N" or
  // a part of the names). on_choose(index): the person chose the item.
  constructor(listbox, filter, count, fsu, on_choose) {
    this.find = (query) => fsu.findItems(query);
    this.listbox = listbox;
    this.filter = filter;
    this.count = count;
    this.on_choose = on_choose;
    this.items = [];
    this.shown = [];
    this.selected = -1; // the chosen item's index in the archive
    this.typed = '';
    this.typed_at = 0;
    filter.addEventListener('input', () => this.render());
    filter.addEventListener('keydown', (e) => {
      if (e.key === 'ArrowDown' || e.key === 'Enter') {
        e.preventDefault();
        this.listbox.focus();
        // The chosen item, or the first shown when the filter hid it.
        if (this.shown.length && !this.shown.some((it) => it.index === this.selected)) this.choose(this.shown[0].index);
      }
    });
    listbox.addEventListener('keydown', (e) => this.key(e));
    fsu.onChange(({ parts, state }) => {
      if (parts.archive) this.set(state.archive.open ? fsu.items() : []);
      if ((parts.archive || parts.item) && state.item.index !== this.selected) {
        this.selected = state.item.index;
        this.mark();
      }
    });
    listbox.addEventListener('click', (e) => {
      const li = e.target.closest('[role=option]');
      if (li) this.choose(Number(li.dataset.index));
    });
  }

  set(items) {
    this.items = items;
    this.selected = -1;
    this.render();
  }

  render() {
    const needle = this.filter.value.trim();
    const found = needle ? new Set(this.find(needle)) : null;
    this.shown = found ? this.items.filter((it) => found.has(it.index)) : this.items;
    const fragment = document.createDocumentFragment();
    for (const item of this.shown) {
      const li = document.createElement('li');
      li.setAttribute('role', 'option');
      li.id = `item-${item.index}`;
      li.dataset.index = item.index;
      li.textContent = item.name;
      li.setAttribute('aria-selected', String(item.index === this.selected));
      fragment.append(li);
    }
    this.listbox.replaceChildren(fragment);
    this.count.textContent = needle
      ? `${this.shown.length} of ${this.items.length} items`
      : `${this.items.length} items`;
    this.mark();
  }

  mark() {
    const chosen = this.listbox.querySelector('[aria-selected=true]');
    if (chosen) chosen.setAttribute('aria-selected', 'false');
    const li = this.selected >= 0 ? document.getElementById(`item-${this.selected}`) : null;
    if (li) {
      li.setAttribute('aria-selected', 'true');
      this.listbox.setAttribute('aria-activedescendant', li.id);
      li.scrollIntoView({ block: 'nearest' });
    } else {
      this.listbox.removeAttribute('aria-activedescendant');
    }
  }

  choose(index) {
    if (index === this.selected) return;
    this.selected = index;
    this.mark();
    this.on_choose(index);
  }

  key(e) {
    if (!this.shown.length) return;
    const at = this.shown.findIndex((it) => it.index === this.selected);
    const last = this.shown.length - 1;
    let to = null;
    switch (e.key) {
      case 'ArrowDown': to = Math.min(at + 1, last); break;
      case 'ArrowUp': to = Math.max(at - 1, 0); break;
      case 'PageDown': to = Math.min(at + page_step, last); break;
      case 'PageUp': to = Math.max(at - page_step, 0); break;
      case 'Home': to = 0; break;
      case 'End': to = last; break;
      default:
        if (e.key.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey && e.key !== ' ') {
          to = this.type_ahead(e.key, at);
        }
    }
    if (to === null || to < 0) return;
    e.preventDefault();
    this.choose(this.shown[to].index);
  }

  // The next name from the chosen one that starts with what was typed within type_ahead_ms.
  type_ahead(key, at) {
    const now = performance.now();
    this.typed = now - this.typed_at < type_ahead_ms ? this.typed + key.toUpperCase() : key.toUpperCase();
    this.typed_at = now;
    const from = this.typed.length > 1 ? Math.max(at, 0) : at + 1;
    for (let k = 0; k < this.shown.length; k++) {
      const i = (from + k) % this.shown.length;
      if (this.shown[i].name.toUpperCase().startsWith(this.typed)) return i;
    }
    return null;
  }
}
