// The page: starts the core, wires the controls to it and keeps the settings. Every rule of
// browsing, naming and exporting is the core's (through fsu.js); this module forwards the
// person's choices to it and shows what it answers, with the status texts of the window.
// Touches: the page's elements, the core, storage and the browser's downloads.
import { Bars, set_text } from './bars.js';
import { can_write_folders, folder_writer, offer, pick_folder, write_into_folder, zip_files } from './exports.js';
import { Grid } from './grid.js';
import { attach_patch } from './patch.js';
import { ItemList } from './list.js';
import { read_file, start_core } from './loading.js';
import { Picture } from './picture.js';
import { setup_animation } from './animation.js';
import { Compare } from './compare.js';
import { setup_copy } from './copy.js';
import { all_format, setup_export_settings } from './export-settings.js';
import { setup_help } from './help.js';
import { setup_launch } from './launch.js';
import { Links } from './links.js';
import { setup_looks } from './looks.js';
import { Recent } from './recent.js';
import { Palette } from './palette.js';
import { fit_scale, Zoom } from './zoom.js';
import { forget_common, keep_common, kept_common, read_settings, remember_recent, write_settings } from './storage.js';

const $ = (id) => document.getElementById(id);
const overwrite_question = 'Some files already exists in this folder!\nDo you want to overwrite them?';
const busy_opening = 'The whole archive is being exported: open another file when it is done or cancelled.';
const need_common = 'COMMON.FS path not specified! Choose the game\'s COMMON.FS to see the units in its palette.';

const fsu = await start_core();
const defaults = { ...fsu.defaults(), ...fsu.viewDefaults() };
const settings = read_settings(defaults);
// The Speed box shows only the speeds the core offers: a kept speed between them takes the nearest.
settings.speed = fsu.offeredSpeed(settings.speed);
// The bytes of the open files, for the worker that exports the whole archive.
const opened = { common: null, common_name: '', archive: null, archive_name: '', items: 0 };
let image = -1; // the image shown
let info = null; // the loaded item's names and fields (fsu.itemInfo), read once per item
let exporting = null; // the worker while the whole archive is exported
let timing_open = false; // an archive was chosen and its first image is not drawn yet
// What the feature modules do after the page's own steps: a picture drawn, an item loaded, the
// grid shown, an archive opened.
const hooks = { drawn: [], item: [], grid: [], opened: [], archive: [] };
let reload_after_export = false; // another tab took a new build while this one exported
let exporting_folder = null; // the folder writer of the whole archive's export, if any

function say(text) {
  $('message').textContent = text;
}

function display() {
  return {
    gammaPosition: settings.gammaPosition,
    zoom: settings.zoom,
    background: settings.background,
    shadow: settings.shadow,
    checkerboard: settings.checkerboard,
    shadowAlpha: settings.shadowAlpha,
    padding: settings.padding,
    palette: settings.palette,
    paletteUsed: settings.paletteUsed,
  };
}

// The module keeps the settings of its last call: they are handed over only when they changed,
// so that a bar step's redraw reads none of them.
let applied = '';
function changed_display() {
  const now = display();
  const key = JSON.stringify(now);
  if (key === applied) return null;
  applied = key;
  return now;
}

// The settings in full, as the exports read them (and the module keeps them after).
function full_display() {
  const now = display();
  applied = JSON.stringify(now);
  return now;
}

function save() {
  write_settings(settings);
}

const picture = new Picture($('picture'), $('picture-frame'), $('inspector'), (x, y) =>
  (image >= 0 ? fsu.pixelReport(image, x, y, changed_display())?.text : '') ?? '');

function image_name(index) {
  return info?.images[index]?.name ?? '';
}

function redraw() {
  // Without COMMON.FS there are no colours to draw with: the message above says what is needed.
  if (image < 0 || !opened.common) return;
  const name = image_name(image);
  set_text($('status-name'), name);
  try {
    picture.show(fsu.drawView(image, changed_display()), name);
    for (const hook of hooks.drawn) hook();
  } catch (e) {
    say(e.message);
  }
  // From a file chosen to its first image: what the page's benchmark reads.
  if (timing_open) {
    timing_open = false;
    performance.measure('fsu-first-image', 'fsu-open');
  }
}

const bars = new Bars(
  {
    group: $('group'), lev1: $('lev1'), lev2: $('lev2'),
    lev1_label: $('lev1-label'), lev2_label: $('lev2-label'),
    lev1_value: $('lev1-value'), lev2_value: $('lev2-value'), play: $('play'),
  },
  {
    bars: (group) => fsu.bars(group),
    image_index: (group, lev1, lev2) => fsu.imageIndex(group, lev1, lev2),
    next_position: (position, last) => fsu.nextPosition(position, last),
  },
  (index) => {
    if (index < 0) return;
    image = index;
    redraw();
  },
);

const grid = new Grid($('grid'), (index) => {
  bars.show_image(index, fsu.barPosition(index));
  image = index;
  redraw();
});

function show_grid() {
  // Without COMMON.FS there is nothing to draw with: the guidance stays.
  if (!info || !opened.common) return grid.show([]);
  const unreachable = new Set(fsu.unreachable());
  try {
    grid.show(fsu.gridRows().map((row) => row.map((i) => ({
      image: i, name: info.images[i].name, drawn: fsu.draw(i, changed_display()), unreachable: unreachable.has(i),
    }))));
    for (const hook of hooks.grid) hook();
  } catch (e) {
    say(e.message);
  }
}

function item_chosen(index) {
  bars.play(false);
  $('status-item').textContent = `#${index + 1}`;
  const loaded = fsu.loadItem(index);
  info = loaded.ok ? fsu.itemInfo() : null;
  if (!loaded.ok) {
    // The core closed the archive: the list goes, the picture and the counts stay, as in the
    // window.
    say(loaded.message);
    close_archive(false);
    return;
  }
  const count = info.images.length;
  $('status-images').textContent = `${count} images`;
  // On a phone the list is in a drawer: the item's name is shown above its picture.
  $('view-item').textContent = `#${index + 1} ${info.name}`;
  image = -1;
  if (count > 0) bars.item_loaded(fsu.groups());
  for (const hook of hooks.item) hook(index);
  if (!$('grid').hidden) show_grid();
  set_exports_enabled();
}

const list = new ItemList($('items'), $('filter'), $('filter-count'), item_chosen, (query) => fsu.findItems(query));

function set_exports_enabled() {
  // Without COMMON.FS nothing can be drawn: what needs it waits, and the guidance stays.
  const has = image >= 0 && !exporting && Boolean(opened.common);
  $('export-images').disabled = !has;
  $('export-sheet').disabled = !has;
  $('export-all').disabled = !opened.archive || !opened.common || !opened.items || Boolean(exporting);
  $('all-images').disabled = !opened.common || !info;
  // Opening while the whole archive is exported would name its file after another archive.
  $('archive-input').disabled = Boolean(exporting);
  $('common-input').disabled = Boolean(exporting);
  for (const id of ['archive-input', 'common-input']) $(id).parentElement.classList.toggle('disabled', Boolean(exporting));
}

// `all`: also the picture and the item count, as opening another archive does.
function close_archive(all) {
  opened.archive = null;
  opened.items = 0;
  info = null;
  image = -1;
  $('grid').replaceChildren();
  bars.play(false);
  list.set([]);
  if (all) {
    // As after opening nothing: the picture and every count of the status bar.
    picture.clear();
    $('status-items').textContent = '0 items';
    $('status-item').textContent = '#0';
    $('status-images').textContent = '0 images';
    $('status-name').textContent = '';
    $('view-item').textContent = '';
    $('grid').hidden = true;
    $('all-images').setAttribute('aria-pressed', 'false');
  }
  set_exports_enabled();
}

// The module holds a file's bytes twice while it reads it (its file and the reader's copy):
// a larger file could not open within its memory.
const file_limit = Math.floor(defaults.maxHeap / 3);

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
  set_exports_enabled();
  if (opened.archive) {
    redraw();
    if (!$('grid').hidden) show_grid();
  }
}

// The archive shown before a dropped file failed, opened again as it was: a failed drop
// changes nothing.
function reopen(before) {
  if (!before.archive || !fsu.openArchive(before.archive, before.archive_name).ok) return close_archive(true);
  opened.archive = before.archive;
  opened.archive_name = before.archive_name;
  opened.items = before.items;
  const shown = image;
  if (list.selected < 0) return set_exports_enabled();
  const loaded = fsu.loadItem(list.selected);
  info = loaded.ok ? fsu.itemInfo() : null;
  if (!loaded.ok) return close_archive(true);
  if (shown >= 0) {
    bars.item_loaded(fsu.groups());
    bars.show_image(shown, fsu.barPosition(shown));
    image = shown;
    redraw();
  }
  set_exports_enabled();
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
  const result = read.message ? { ok: false, message: read.message } : fsu.openArchive(read.bytes, file.name);
  if (!result.ok) {
    timing_open = false;
    say(result.message);
    if (keep && before.archive) {
      if (read.message) return; // not read: the core still holds the archive
      return reopen(before);
    }
    close_archive(true);
    for (const hook of hooks.opened) hook();
    return;
  }
  close_archive(true);
  for (const hook of hooks.opened) hook();
  say(opened.common ? '' : need_common);
  opened.archive = read.bytes;
  opened.archive_name = file.name;
  remember_recent(settings, file.name);
  save();
  for (const hook of hooks.archive) hook();
  const items = fsu.items();
  opened.items = items.length;
  $('status-items').textContent = `${items.length} items`;
  list.set(items);
  set_exports_enabled();
  if (items.length) list.choose(items[links.first_item(items.length)].index);
  // Nothing to export: said, and "Export all items" waits for an archive with items.
  else say(opened.common ? 'The archive holds no items.' : need_common);
}

// --- Exports.

function base_name() {
  return opened.archive_name.replace(/\.[^.]*$/, '') || 'UNITS';
}

function item_name() {
  return info?.name ?? 'item';
}

async function deliver(files, zip_name) {
  if ($('to-folder').checked && can_write_folders()) {
    const written = await write_into_folder(files, () => window.confirm(overwrite_question));
    if (written !== null) $('status-export').textContent = ' Export done!';
    return;
  }
  offer($('downloads'), zip_files(files), zip_name);
  $('status-export').textContent = ' Export done!';
}

// An export of the shown item: `run` gives its files, or throws with the core's message.
async function export_item(run, zip_name) {
  if (!opened.common) return say(need_common);
  // As the window's status panel: kept after a cancel or a No, " Export done!" after success.
  $('status-export').textContent = ' Exporting image #1';
  let files;
  try {
    files = run();
  } catch (e) {
    return say(e.message);
  }
  await deliver(files, zip_name);
}

$('export-images').addEventListener('click', () =>
  export_item(() => fsu.exportImages(full_display(), $('format').value), `${item_name()}.zip`));

$('export-sheet').addEventListener('click', () =>
  export_item(() => {
    const sheet = fsu.exportSheet(full_display());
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

// Results and failures of an export, said where a screen reader hears them.
function export_said(text) {
  $('status-export').textContent = text;
}

$('export-all').addEventListener('click', async () => {
  if (!opened.archive || !opened.common) return say(need_common);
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
  export_said(' Exporting item #1');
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
      export_said(` Exporting item #${Math.min(data.done + 1, data.count)}`);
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
    export_said(' Export done!');
    // The zip lacks those items' files: say so, as the window's summary does.
    if (data.passedOver.length) {
      say(`${data.passedOver.length} items with an empty bounding box, which PNG files and sheets cannot hold, were passed over.`);
    }
  };
  worker.onerror = (e) => fail(e.message);
  worker.postMessage({
    common: opened.common, commonName: opened.common_name,
    archive: opened.archive, archiveName: opened.archive_name,
    settings: display(), format: all_format(ctx), into: folder ? 'folder' : 'zip',
  });
});

$('export-cancel').addEventListener('click', () => {
  export_all_ended();
  export_said('');
});

// --- Controls.

// The picture and the all-images grid follow the display settings, as the window's grid does.
function display_changed() {
  redraw();
  if (!$('grid').hidden) show_grid();
}

function gamma_label() {
  $('gamma-label').textContent = fsu.gammaLabel(settings.gammaPosition);
}

$('gamma').max = String(defaults.gammaPositionMax);
$('gamma').value = String(settings.gammaPosition);
gamma_label();
$('gamma').addEventListener('input', () => {
  settings.gammaPosition = Number($('gamma').value);
  gamma_label();
  save();
  display_changed();
});

$('zoom').checked = settings.zoom;
$('zoom').addEventListener('change', () => {
  settings.zoom = $('zoom').checked;
  save();
  display_changed();
});

for (let s = defaults.minScale; s <= defaults.maxScale; s++) $('scale').add(new Option(`${s}x`, String(s)));
$('scale').add(new Option('Fit', 'fit'));
for (const s of defaults.speeds.filter((n) => n >= defaults.minSpeed && n <= defaults.maxSpeed)) $('speed').add(new Option(`${s} images per second`, String(s)));
$('scale').value = settings.fit ? 'fit' : String(settings.scale);
$('speed').value = String(settings.speed);
$('centre').checked = settings.centre;
$('checker').checked = settings.checkerboard;
$('format').value = settings.format;
bars.set_speed(settings.speed);

// Fit: the largest whole scale at which the picture fits its frame.
// On a phone the frame is as tall as its picture, up to its max-height: that height is the room.
function fitted() {
  const frame = $('picture-frame');
  const cap = parseFloat(getComputedStyle(frame).maxHeight);
  const room_height = Number.isFinite(cap) ? cap - (frame.offsetHeight - frame.clientHeight) : frame.clientHeight;
  return fit_scale(picture.width, picture.height, frame.clientWidth, room_height, defaults.minScale, defaults.maxScale);
}

function view_changed() {
  settings.fit = $('scale').value === 'fit';
  settings.scale = settings.fit ? fitted() : Number($('scale').value);
  settings.centre = $('centre').checked;
  const checker = $('checker').checked;
  const redraw_needed = checker !== settings.checkerboard;
  settings.checkerboard = checker;
  picture.set_view(settings.scale, settings.centre, settings.checkerboard);
  save();
  if (redraw_needed) display_changed();
}
for (const id of ['scale', 'centre', 'checker']) $(id).addEventListener('change', view_changed);
view_changed();

$('speed').addEventListener('change', () => {
  settings.speed = Number($('speed').value);
  bars.set_speed(settings.speed);
  save();
});
$('format').addEventListener('change', () => {
  settings.format = $('format').value;
  save();
});

function all_images(open) {
  $('grid').hidden = !open;
  $('all-images').setAttribute('aria-pressed', String(open));
  if (open) show_grid();
}
$('all-images').addEventListener('click', () => all_images($('grid').hidden));
$('grid').addEventListener('keydown', (e) => {
  if (e.key !== 'Escape') return;
  e.preventDefault();
  all_images(false);
  $('all-images').focus();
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
    bars.play(!bars.timer);
    return;
  }
  if (!e.ctrlKey || e.currentTarget !== $('picture-frame')) return;
  const scale = { '+': settings.scale + 1, '=': settings.scale + 1, '-': settings.scale - 1, '0': defaults.minScale }[e.key];
  if (scale === undefined) return;
  e.preventDefault();
  $('scale').value = String(Math.min(Math.max(scale, defaults.minScale), defaults.maxScale));
  view_changed();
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

// --- The features beside the window's main ones, each in its module.
const ctx = {
  fsu, $, say, settings, defaults, opened, need_common, file_limit, save, redraw, full_display,
  image: () => image, scale: () => settings.scale,
};
setup_animation(ctx);
setup_copy(ctx);
setup_export_settings(ctx);
setup_help($);
setup_looks(ctx);
const palette = new Palette(ctx);
const compare = new Compare(ctx);
const links = new Links((item, name) => {
  if (!opened.archive || item >= list.items?.length) return;
  links.wanted = { item, image: name };
  list.choose(item);
});
function show_named(name) {
  const index = info?.images.findIndex((i) => i.name === name) ?? -1;
  if (index < 0 || index === image) return;
  bars.show_image(index, fsu.barPosition(index));
  image = index;
  redraw();
}
hooks.item.push((index) => {
  const name = links.take_image(index);
  if (name !== null) show_named(name);
});
// Fit measures the frame only for a picture of another size (or a resized window): reading the
// layout at every bar step would double the step's time.
let fitted_size = '';
hooks.drawn.push(() => {
  const size = `${picture.width}x${picture.height}`;
  if (settings.fit && size !== fitted_size) {
    fitted_size = size;
    view_changed();
  }
  palette.follow();
  compare.follow();
  if (info) links.shown(info.index, image_name(image));
});
hooks.grid.push(() => compare.frame_grid());
hooks.opened.push(() => compare.close());
const recent = new Recent(ctx, open_archive);
hooks.archive.push(() => recent.show());
new Zoom($('picture-frame'), defaults.minScale, defaults.maxScale, () => settings.scale, (scale) => {
  $('scale').value = String(scale);
  view_changed();
});
setup_launch(open_files);
// The frame resized (the window, or the comparison or the palette opened beside it): fit again.
new ResizeObserver(() => {
  fitted_size = '';
  if (settings.fit) view_changed();
}).observe($('picture-frame'));
document.body.dataset.ready = 'true';
