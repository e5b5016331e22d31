// The page: starts the core and wires the page's modules to it. What is shown (the archive, the
// item, the group and bars with their image, the display and view settings, the comparison and
// the status texts) is the core's view state: each module hands the person's choices to it and
// shows what the change event then says (fsu.onChange); this module keeps only the bytes of the
// open files (for the export's worker, the comparison and patches) and the whole archive's export
// under way. Every rule of browsing, naming and exporting is the core's (through fsu.js).
// Touches: the page's elements, the core, storage and the browser's downloads.
import { Bars } from './bars.js';
import { can_write_folders, folder_writer, offer, pick_folder, write_into_folder, zip_files } from './exports.js';
import { Grid } from './grid.js';
import { attach_patch } from './patch.js';
import { ItemList } from './list.js';
import { read_file, start_core } from './loading.js';
import { Picture } from './picture.js';
import { setup_animation } from './animation.js';
import { Compare } from './compare.js';
import { Controls } from './controls.js';
import { setup_copy } from './copy.js';
import { all_format, setup_export_settings } from './export-settings.js';
import { setup_help } from './help.js';
import { setup_launch } from './launch.js';
import { Links } from './links.js';
import { setup_looks } from './looks.js';
import { Recent } from './recent.js';
import { Palette } from './palette.js';
import { setup_status } from './status.js';
import { Zoom } from './zoom.js';
import { forget_common, keep_common, keep_view, kept_common, read_settings, remember_recent, write_settings } from './storage.js';

const $ = (id) => document.getElementById(id);
const overwrite_question = 'Some files already exists in this folder!\nDo you want to overwrite them?';
const busy_opening = 'The whole archive is being exported: open another file when it is done or cancelled.';
const need_common = 'COMMON.FS path not specified! Choose the game\'s COMMON.FS to see the units in its palette.';

const fsu = await start_core();
const defaults = { ...fsu.defaults(), ...fsu.viewDefaults() };
// What the person chose that the page keeps for the next visit (the view state's part is the
// core's: keep_view below hands it over and keeps what the state then holds).
const settings = read_settings(defaults);
// The snapshot of the last change, for the modules that read it outside a change event; it is
// told first, so that every other listener reads the state of now.
let shown = fsu.state();
fsu.onChange(({ state }) => { shown = state; });
// The bytes of the open files, for the worker that exports the whole archive.
const opened = { common: null, common_name: '', archive: null, archive_name: '' };
let exporting = null; // the worker while the whole archive is exported
let timing_open = false; // an archive was chosen and its first image is not drawn yet
let reload_after_export = false; // another tab took a new build while this one exported
let exporting_folder = null; // the folder writer of the whole archive's export, if any

function say(text) {
  $('message').textContent = text;
}

function save() {
  write_settings(settings);
}

const ctx = {
  fsu, $, say, settings, defaults, opened, need_common, save, state: () => shown,
  // The module holds a file's bytes twice while it reads it (its file and the reader's copy):
  // a larger file could not open within its memory.
  file_limit: Math.floor(defaults.maxHeap / 3),
};
const { file_limit } = ctx;

setup_status($, fsu);
// Fit measures the frame only for a picture of another size (or a resized window): reading the
// layout at every bar step would double the step's time.
let fitted_size = '';
const picture = new Picture($('picture'), $('picture-frame'), $('inspector'), fsu, {
  say,
  on_drawn: () => {
    const size = `${picture.width}x${picture.height}`;
    if (settings.fit && size !== fitted_size) {
      fitted_size = size;
      controls.fit();
    }
    // From a file chosen to its first image: what the page's benchmark reads.
    if (timing_open) {
      timing_open = false;
      performance.measure('fsu-first-image', 'fsu-open');
    }
  },
});
const controls = new Controls(ctx, picture);
const bars = new Bars({
  group: $('group'), lev1: $('lev1'), lev2: $('lev2'),
  lev1_label: $('lev1-label'), lev2_label: $('lev2-label'),
  lev1_value: $('lev1-value'), lev2_value: $('lev2-value'), play: $('play'),
}, fsu);
// Playback goes on into the new item unless it leaves nothing to play: the core's rule, as in
// the window.
const list = new ItemList($('items'), $('filter'), $('filter-count'), fsu, (index) => {
  if (!fsu.selectItem(index)) say(fsu.state().status.failure);
});
const compare = new Compare(ctx);
new Grid($('grid'), $('all-images'), fsu, { say, after: () => compare.frame_grid() });
new Palette(ctx);
setup_animation(ctx);
setup_copy(ctx);
setup_export_settings(ctx);
setup_help($);
setup_looks(ctx);
keep_view(fsu, settings);
bars.show(shown);

// Set only when it changes: the item's exports follow every bar step.
function set_disabled(id, disabled) {
  if ($(id).disabled !== disabled) $(id).disabled = disabled;
}

function set_item_exports() {
  const has = shown.image.index >= 0 && !exporting && shown.display.palette;
  set_disabled('export-images', !has);
  set_disabled('export-sheet', !has);
}

function set_exports_enabled() {
  // Without COMMON.FS nothing can be drawn: what needs it waits, and the guidance stays.
  const { archive, item, display } = shown;
  set_item_exports();
  set_disabled('export-all', !archive.open || !display.palette || !archive.items || Boolean(exporting));
  set_disabled('all-images', !display.palette || item.index < 0);
  // Opening while the whole archive is exported would name its file after another archive.
  for (const id of ['archive-input', 'common-input']) {
    set_disabled(id, Boolean(exporting));
    $(id).parentElement.classList.toggle('disabled', Boolean(exporting));
  }
}
fsu.onChange(({ parts }) => {
  if (parts.archive || parts.item || parts.display) set_exports_enabled();
  else if (parts.image) set_item_exports();
  // What belonged to an archive that is gone goes with it: its bytes too.
  if (parts.archive && !shown.archive.open) opened.archive = null;
});

function use_common(name, bytes) {
  const result = fsu.openCommon(bytes, name);
  if (!result.ok) return result;
  opened.common = bytes;
  opened.common_name = name;
  $('common-forget').hidden = false;
  return result;
}

// A refused COMMON.FS changes nothing: the core keeps the palette in use, and so does the
// browser's kept copy.
async function open_common(file, read = null) {
  read ??= await read_file(file, file_limit);
  if (read.message) return say(read.message);
  const result = use_common(file.name, read.bytes);
  if (!result.ok) return say(result.message);
  await keep_common(file.name, read.bytes);
  say('');
}

// The archive shown before a dropped file failed, opened again as it was: a failed drop
// changes nothing.
function reopen(before, state) {
  if (!before.archive || !fsu.open(before.archive, before.archive_name).ok) return;
  opened.archive = before.archive;
  opened.archive_name = before.archive_name;
  if (state.item.index < 0 || !fsu.selectItem(state.item.index)) return;
  if (state.image.index >= 0) fsu.showImage(state.image.index);
}

// `keep`: a failure leaves the open archive as it was (a drop); otherwise the page is then as
// after opening nothing, as the window is.
async function open_archive(file, keep = false, read = null) {
  performance.clearMarks('fsu-open');
  performance.clearMeasures('fsu-first-image');
  performance.mark('fsu-open');
  timing_open = true;
  read ??= await read_file(file, file_limit);
  const before = { ...opened };
  const state = shown;
  if (read.message && keep && before.archive) {
    timing_open = false;
    return say(read.message); // not read: the core still holds the archive
  }
  fsu.stop();
  const result = read.message ? { ok: false, message: read.message } : fsu.open(read.bytes, file.name);
  if (!result.ok) {
    timing_open = false;
    // Not read: the core closes what it held, as for a refused file.
    if (read.message) fsu.closeArchive();
    say(result.message);
    if (keep) reopen(before, state);
    return;
  }
  say(shown.display.palette ? '' : need_common);
  opened.archive = read.bytes;
  opened.archive_name = file.name;
  remember_recent(settings, file.name);
  save();
  recent.show();
  const count = shown.archive.items;
  if (count) {
    const first = links.first_item(count);
    if (first !== shown.item.index) list.choose(first);
  } else {
    // Nothing to export: said, and "Export all items" waits for an archive with items.
    say(shown.display.palette ? 'The archive holds no items.' : need_common);
  }
}

// --- Exports.

function base_name() {
  return opened.archive_name.replace(/\.[^.]*$/, '') || 'UNITS';
}

function item_name() {
  return shown.item.name || 'item';
}

// The display the exports are drawn with, as the core holds it, for the worker's own core.
function export_display() {
  const { display, view } = shown;
  return {
    gammaPosition: display.gammaPosition, zoom: display.zoom, background: display.background,
    shadow: display.shadow, checkerboard: view.checkerboard, ...fsu.exportSettings(),
  };
}

async function deliver(files, zip_name) {
  if ($('to-folder').checked && can_write_folders()) {
    const written = await write_into_folder(files, () => window.confirm(overwrite_question));
    if (written !== null) fsu.exportDone('item');
    return;
  }
  offer($('downloads'), zip_files(files), zip_name);
  fsu.exportDone('item');
}

// An export of the shown item: `run` gives its files, or throws with the core's message.
async function export_item(run, zip_name) {
  if (!shown.display.palette) return say(need_common);
  // As the window's status panel: kept after a cancel or a No, " Export done!" after success.
  fsu.exportingImage(0);
  let files;
  try {
    files = run();
  } catch (e) {
    return say(e.message);
  }
  await deliver(files, zip_name);
}

$('export-images').addEventListener('click', () =>
  export_item(() => fsu.exportImages(undefined, $('format').value), `${item_name()}.zip`));

$('export-sheet').addEventListener('click', () =>
  export_item(() => {
    const sheet = fsu.exportSheet();
    return [sheet.png, sheet.json];
  }, `${item_name()}-sheet.zip`));

function export_all_ended() {
  exporting?.terminate();
  exporting = null;
  // Files still waiting to be written after a Cancel or a failure are not.
  exporting_folder?.stop();
  exporting_folder = null;
  $('export-progress').hidden = true;
  $('export-cancel').hidden = true;
  set_exports_enabled();
  if (reload_after_export) window.location.reload();
}

$('export-all').addEventListener('click', async () => {
  if (!opened.archive || !ctx.state().display.palette) return say(need_common);
  if (exporting) return;
  // The folder is picked while the click still counts as the person's; its files are written as
  // the worker hands them over.
  let folder = null;
  if ($('to-folder').checked && can_write_folders()) {
    const dir = await pick_folder();
    if (!dir) return;
    folder = folder_writer(dir, () => window.confirm(overwrite_question));
  }
  exporting_folder = folder;
  const worker = new Worker('export-worker.js', { type: 'module' });
  exporting = worker;
  set_exports_enabled();
  const progress = $('export-progress');
  progress.value = 0;
  progress.hidden = false;
  $('export-cancel').hidden = false;
  fsu.exportingItem(0);
  const name = `${base_name()}.zip`;
  let failed = false;
  const fail = (message) => {
    failed = true;
    export_all_ended();
    say(message);
  };
  worker.onmessage = async ({ data }) => {
    if (exporting !== worker || failed) return;
    if (data.kind === 'progress') {
      progress.max = data.count;
      progress.value = data.done;
      fsu.exportingItem(Math.min(data.done, data.count - 1));
      return;
    }
    if (data.kind === 'files') {
      folder.write(data.files.map((f) => ({ name: f.path, bytes: f.bytes }))).catch((e) => fail(e.message));
      return;
    }
    if (data.kind === 'failed') return fail(data.message);
    // Cancel stays until the file is whole: the folder's last writes, or the zip offered.
    if (folder) {
      let written;
      try {
        written = await folder.done();
      } catch (e) {
        return fail(e.message);
      }
      if (exporting !== worker) return;
      export_all_ended();
      if (written === null) return;
    } else {
      offer($('downloads'), data.zip, name);
      export_all_ended();
    }
    fsu.exportDone('archive');
    // The zip lacks those items' files: say so, as the window's summary does.
    if (data.passedOver.length) {
      say(`${data.passedOver.length} items with an empty bounding box, which PNG files and sheets cannot hold, were passed over.`);
    }
  };
  worker.onerror = (e) => fail(e.message);
  worker.postMessage({
    common: opened.common, commonName: opened.common_name,
    archive: opened.archive, archiveName: opened.archive_name,
    settings: export_display(), format: all_format(ctx), into: folder ? 'folder' : 'zip',
  });
});

$('export-cancel').addEventListener('click', () => {
  export_all_ended();
  fsu.setMessage('', 'archive');
});

// --- Controls.

$('format').value = settings.format;
$('format').addEventListener('change', () => {
  settings.format = $('format').value;
  save();
});

$('to-folder').disabled = !can_write_folders();
$('to-folder').parentElement.hidden = !can_write_folders();

// The phone's drawer holds the focus while open: the rest of the page is inert (no focus, no
// taps) behind a backdrop that closes it; a choice closes it too, and the focus goes back.
const outside_drawer = ['header', '#message', '#update', '#view-panel', '#controls', '#grid', 'footer'];
function drawer(open) {
  if (document.body.classList.contains('drawer-open') === open) return;
  document.body.classList.toggle('drawer-open', open);
  $('drawer-toggle').setAttribute('aria-expanded', String(open));
  $('drawer-backdrop').hidden = !open;
  for (const selector of outside_drawer) document.querySelector(selector).inert = open;
  if (open) $('items').focus();
  else if (getComputedStyle($('drawer-toggle')).display !== 'none') $('drawer-toggle').focus();
}
$('drawer-toggle').addEventListener('click', () => drawer(true));
$('drawer-close').addEventListener('click', () => drawer(false));
$('drawer-backdrop').addEventListener('click', () => drawer(false));
$('items').addEventListener('click', (e) => {
  if (e.target.closest('[role=option]')) drawer(false);
});
$('items').addEventListener('keydown', (e) => {
  if (e.key === 'Enter') drawer(false);
});
matchMedia('(max-width: 720px)').addEventListener('change', (e) => {
  if (!e.matches) drawer(false);
});
$('list-panel').addEventListener('keydown', (e) => {
  if (!document.body.classList.contains('drawer-open')) return;
  if (e.key === 'Escape') drawer(false);
  // Tab goes round the drawer's controls while it is open.
  if (e.key !== 'Tab') return;
  const stops = [...$('list-panel').querySelectorAll('button, input, [tabindex="0"]')].filter((el) => el.offsetParent !== null);
  const at = stops.indexOf(document.activeElement);
  const to = e.shiftKey ? (at <= 0 ? stops.length - 1 : null) : (at === stops.length - 1 ? 0 : null);
  if (to === null) return;
  e.preventDefault();
  stops[to].focus();
});

// Space on the picture or a bar plays, as in the window; Ctrl++, Ctrl+- and Ctrl+0 on the
// picture change the view scale (the window's Larger view, Smaller view and Actual size).
function view_keys(e) {
  if (e.key === ' ' && !e.ctrlKey && !e.altKey) {
    e.preventDefault();
    fsu.togglePlay();
    return;
  }
  if (!e.ctrlKey || e.currentTarget !== $('picture-frame')) return;
  const now = shown.view.scale;
  const scale = { '+': now + 1, '=': now + 1, '-': now - 1, '0': defaults.minScale }[e.key];
  if (scale === undefined) return;
  e.preventDefault();
  controls.set_scale(scale);
}
for (const id of ['picture-frame', 'lev1', 'lev2']) $(id).addEventListener('keydown', view_keys);

$('archive-input').addEventListener('change', (e) => {
  const file = e.target.files[0];
  if (file) open_archive(file);
  e.target.value = '';
});
$('common-input').addEventListener('change', (e) => {
  const file = e.target.files[0];
  if (file) open_common(file);
  e.target.value = '';
});
attach_patch({
  fsu, input: $('patch-input'), shelf: $('downloads'), say, limit: file_limit,
  archive: () => (opened.archive ? { bytes: opened.archive, name: opened.archive_name } : null),
});
// Said once the browser's storage has dropped the file, so that a reload no longer finds it.
$('common-forget').addEventListener('click', async () => {
  await forget_common();
  $('common-forget').hidden = true;
  // The core keeps the palette for this visit: the page says so rather than draw nothing.
  say('COMMON.FS forgotten. The open archive is drawn with it until the page is reloaded.');
});

document.addEventListener('dragover', (e) => e.preventDefault());
// Dropped files are told apart by their content, as the core reads them: an FS archive with
// both palettes is COMMON.FS, the first other file is the archive.
// The files of a drop, or those the installed app is opened with, sorted so.
async function open_files(files) {
  if (exporting) return say(busy_opening);
  let common = null;
  let archive = null;
  for (const file of files) {
    if (common && archive) break;
    const read = await read_file(file, file_limit);
    if (!read.message && !common && fsu.isCommon(read.bytes)) common = { file, read };
    else archive ??= { file, read };
  }
  if (common) await open_common(common.file, common.read);
  if (archive) await open_archive(archive.file, true, archive.read);
}
document.addEventListener('drop', (e) => {
  e.preventDefault();
  open_files([...e.dataTransfer.files]);
});

// A new build's worker waits until the person takes it (a reload, then all files of the new
// build); a page whose worker was replaced from another tab reloads too, after its export.
function offer_update(worker) {
  if (!worker || !navigator.serviceWorker.controller) return;
  $('update').hidden = false;
  $('update-reload').onclick = () => worker.postMessage({ kind: 'take-over' });
}
if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('sw.js').then((registration) => {
    offer_update(registration.waiting);
    registration.addEventListener('updatefound', () => {
      const worker = registration.installing;
      worker?.addEventListener('statechange', () => {
        if (worker.state === 'installed') offer_update(worker);
      });
    });
  }).catch(() => {});
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (exporting) reload_after_export = true;
    else window.location.reload();
  });
}

const kept = await kept_common();
if (kept) {
  const result = use_common(kept.name, kept.bytes);
  if (!result.ok) say(result.message);
} else {
  say(need_common);
}
if (settings.recent.length) {
  $('recent').hidden = false;
  $('recent').textContent = `Recent: ${settings.recent.join(', ')}`;
}
set_exports_enabled();

// --- The address, the recent files, zoom and launch.
const links = new Links((item, name) => {
  if (!shown.archive.open || item >= shown.archive.items) return;
  links.wanted = { item, image: name };
  list.choose(item);
});
fsu.onChange(({ parts, state }) => {
  const { item, image } = state;
  if (item.index < 0) return;
  if (parts.item) {
    const name = links.take_image(item.index);
    const index = name === null ? -1 : fsu.itemInfo().images.findIndex((i) => i.name === name);
    if (index >= 0 && index !== image.index) fsu.showImage(index);
  }
  if ((parts.item || parts.image) && image.index >= 0) links.shown(item.index, image.name);
});
const recent = new Recent(ctx, open_archive);
new Zoom($('picture-frame'), defaults.minScale, defaults.maxScale, () => shown.view.scale, (scale) => controls.set_scale(scale));
setup_launch(open_files);
// The frame resized (the window, or the comparison or the palette opened beside it): fit again.
new ResizeObserver(() => {
  fitted_size = '';
  if (settings.fit) controls.fit();
}).observe($('picture-frame'));
if (settings.fit) controls.fit();
document.body.dataset.ready = 'true';
