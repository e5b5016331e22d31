// Recent archives: the last archives' names (the page's settings) as buttons under the list.
// Where the browser gives file handles (File System Access: the open picker, a drop, the
// installed app's launch), the handle is kept in IndexedDB and the button reopens the file with
// one click, asking for permission again when the browser wants it; elsewhere the button asks
// for that file by the file chooser.
// Touches: the "Recent:" line, the archive input's click, IndexedDB and the file handles.
import { keep_value, kept_value } from './storage.js';

const handles_key = 'recent-handles';

export class Recent {
  // `open(file)`: opens an archive the person chose, as the archive input does.
  constructor(ctx, open) {
    this.ctx = ctx;
    this.open = open;
    this.line = ctx.$('recent');
    this.handles = new Map(); // name -> FileSystemFileHandle
    const input = ctx.$('archive-input');
    if (typeof window.showOpenFilePicker === 'function') {
      input.addEventListener('click', (e) => {
        e.preventDefault();
        this.pick();
      });
    }
    // A dropped file's handle, taken while the drop lasts (the page's own drop opens the file).
    document.addEventListener('drop', (e) => {
      const items = [...(e.dataTransfer?.items ?? [])].filter((i) => i.kind === 'file' && i.getAsFileSystemHandle);
      for (const item of items) {
        item.getAsFileSystemHandle().then((handle) => {
          if (handle?.kind === 'file' && handle.name.toUpperCase() !== 'COMMON.FS') this.keep(handle);
        }).catch(() => {});
      }
    }, true);
    this.load();
  }

  async load() {
    const kept = await kept_value(handles_key);
    if (Array.isArray(kept)) for (const { name, handle } of kept) if (typeof name === 'string' && handle) this.handles.set(name, handle);
    this.show();
  }

  async pick() {
    let handle;
    try {
      [handle] = await window.showOpenFilePicker({ id: 'archive' });
    } catch {
      return; // the person closed the picker
    }
    await this.open_handle(handle);
  }

  async keep(handle) {
    this.handles.set(handle.name, handle);
    const names = new Set([handle.name, ...this.ctx.settings.recent]);
    for (const name of this.handles.keys()) if (!names.has(name)) this.handles.delete(name);
    await keep_value(handles_key, [...this.handles].map(([name, h]) => ({ name, handle: h })));
    this.show();
  }

  async open_handle(handle) {
    let file;
    try {
      if ((await handle.queryPermission?.({ mode: 'read' })) !== 'granted' &&
          (await handle.requestPermission?.({ mode: 'read' })) === 'denied') {
        return this.ctx.say(`Permission to read "${handle.name}" was not given.`);
      }
      file = await handle.getFile();
    } catch (e) {
      return this.ctx.say(`Cannot read ${handle.name}: ${e.message}`);
    }
    await this.keep(handle);
    await this.open(file);
    this.show();
  }

  reopen(name) {
    const handle = this.handles.get(name);
    if (handle) return this.open_handle(handle);
    // No handle: the file chooser, with the name asked for.
    this.ctx.say(`Choose ${name} again to open it.`);
    if (typeof window.showOpenFilePicker === 'function') return this.pick();
    this.ctx.$('archive-input').click();
  }

  // "Recent:" and a button per name, the last opened first.
  show() {
    const names = this.ctx.settings.recent;
    this.line.hidden = names.length === 0;
    const buttons = names.map((name) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = name;
      button.setAttribute('aria-label', `Reopen ${name}`);
      button.addEventListener('click', () => this.reopen(name));
      return button;
    });
    this.line.replaceChildren('Recent:', ...buttons);
  }
}
