// Links: the address's fragment names the shown item and image, #item=N&image=NAME (N counted
// from 1, as fsutool's #N), kept up to date as one browses (a new item is a new history entry,
// a new image of it replaces the entry), so a reload, the back button and a shared link come
// back to the same picture once the archive is open.
// Touches: location.hash and the history.

// {item (from 0), image (name)} of a fragment; item -1 when it names none.
export function parse_link(hash) {
  const params = new URLSearchParams(String(hash).replace(/^#/, ''));
  const n = Number(params.get('item'));
  return { item: Number.isInteger(n) && n >= 1 ? n - 1 : -1, image: params.get('image') };
}

export function link_of(item, image) {
  const params = new URLSearchParams();
  params.set('item', String(item + 1));
  if (image) params.set('image', image);
  return `#${params}`;
}

export class Links {
  // `go(item, image)`: show item `item` (from 0) and its image named `image`.
  constructor(go) {
    this.go = go;
    this.wanted = parse_link(location.hash);
    this.timer = 0;
    this.item = -1;
    this.image = null;
    window.addEventListener('popstate', () => {
      const link = parse_link(location.hash);
      this.item = link.item;
      this.image = link.image;
      if (link.item >= 0) this.go(link.item, link.image);
    });
  }

  // The item to show first in a newly opened archive of `count` items: the link's, or 0.
  first_item(count) {
    return this.wanted.item >= 0 && this.wanted.item < count ? this.wanted.item : 0;
  }

  // The image the link asks for in item `item`, once: null for none.
  take_image(item) {
    if (this.wanted.item !== item) return null;
    const name = this.wanted.image;
    this.wanted = { item: -1, image: null };
    return name || null;
  }

  // Item `item`, image `image` is shown. The address follows a moment later, at most a few
  // times a second: the browser slows a page that changes its history faster (playback).
  shown(item, image) {
    const new_item = item !== this.item;
    this.item = item;
    this.image = image;
    if (new_item) return this.write(true);
    if (!this.timer) this.timer = setTimeout(() => this.write(false), 250);
  }

  write(push) {
    clearTimeout(this.timer);
    this.timer = 0;
    if (this.item < 0) return;
    const hash = link_of(this.item, this.image);
    if (hash === location.hash) return;
    if (push && location.hash) history.pushState(null, '', hash);
    else history.replaceState(null, '', hash);
  }
}
