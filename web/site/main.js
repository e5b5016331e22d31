// The page: starts the core, wires the controls to it and keeps the settings. Every rule of
// browsing, naming and exporting is the core's (through fsu.js); this module forwards the
// person's choices to it and shows what it answers, with the status texts of the window.
// Touches: the page's elements, the core, storage and the browser's downloads.
import { Bars, set_text } from './bars.js';
import { can_write_folders, offer, write_into_folder, zip_files } from './exports.js';
import { Grid } from './grid.js';
import { attach_patch } from './patch.js';
import { ItemList } from './list.js';
import { read_file, sort_dropped, start_core } from './loading.js';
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
// The View menu's speeds, as the window offers them.
const speeds = [2, 4, 6, 8, 10, 12, 15, 20, 25, 30];
const need_common = 'COMMON.FS path not specified! Choose the game\'s COMMON.FS to see the units in its palette.';

const fsu = await start_core();
const defaults = { ...fsu.defaults(), ...fsu.viewDefaults() };
const settings = read_settings(defaults);
// The bytes of the open files, for the worker that exports the whole archive.
const opened = { common: null, common_name: '', archive: null, archive_name: '' };
let image = -1; // the image shown
let info = null; // the loaded item's names and fields (fsu.itemInfo), read once per item
let exporting = null; // the worker while the whole archive is exported
let timing_open = false; // an archive was chosen and its first image is not drawn yet
// What the feature modules do after the page's own steps: a picture drawn, an item loaded, the
// grid shown, an archive opened.
const hooks = { drawn: [], item: [], grid: [], opened: [], archive: [] };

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
  if (!info) return grid.show([]);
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
  image = -1;
  if (count > 0) bars.item_loaded(fsu.groups());
  for (const hook of hooks.item) hook(index);
  if (!$('grid').hidden) show_grid();
  set_exports_enabled();
}

const list = new ItemList($('items'), $('filter'), $('filter-count'), item_chosen);

function set_exports_enabled() {
  const has = image >= 0 && !exporting;
  $('export-images').disabled = !has;
  $('export-sheet').disabled = !has;
  $('export-all').disabled = !opened.archive || Boolean(exporting);
}

// `all`: also the picture and the item count, as opening another archive does.
function close_archive(all) {
  opened.archive = null;
  info = null;
  image = -1;
  $('grid').replaceChildren();
  bars.play(false);
  list.set([]);
  if (all) {
    picture.clear();
    $('status-items').textContent = '0 items';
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

async function open_common(file) {
  const read = await read_file(file, file_limit);
  if (read.message) return say(read.message);
  const result = use_common(file.name, read.bytes);
  if (!result.ok) return say(result.message);
  await keep_common(file.name, read.bytes);
  say('');
  if (opened.archive) redraw();
}

async function open_archive(file) {
  performance.clearMarks('fsu-open');
  performance.clearMeasures('fsu-first-image');
  performance.mark('fsu-open');
  timing_open = true;
  close_archive(true);
  for (const hook of hooks.opened) hook();
  $('status-items').textContent = '';
  const read = await read_file(file, file_limit);
  if (read.message) {
    $('status-items').textContent = '0 items';
    return say(read.message);
  }
  const result = fsu.openArchive(read.bytes, file.name);
  if (!result.ok) {
    $('status-items').textContent = '0 items';
    return say(result.message);
  }
  say(opened.common ? '' : need_common);
  opened.archive = read.bytes;
  opened.archive_name = file.name;
  remember_recent(settings, file.name);
  save();
  for (const hook of hooks.archive) hook();
  const items = fsu.items();
  $('status-items').textContent = `${items.length} items`;
  list.set(items);
  set_exports_enabled();
  if (items.length) list.choose(items[links.first_item(items.length)].index);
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
  $('export-progress').hidden = true;
  $('export-cancel').hidden = true;
  set_exports_enabled();
}

$('export-all').addEventListener('click', () => {
  if (!opened.archive || !opened.common) return say(need_common);
  exporting = new Worker('export-worker.js', { type: 'module' });
  set_exports_enabled();
  const progress = $('export-progress');
  progress.value = 0;
  progress.hidden = false;
  $('export-cancel').hidden = false;
  $('status-export').textContent = ' Exporting item #1';
  exporting.onmessage = async ({ data }) => {
    if (data.kind === 'progress') {
      progress.max = data.count;
      progress.value = data.done;
      $('status-export').textContent = ` Exporting item #${Math.min(data.done + 1, data.count)}`;
      return;
    }
    export_all_ended();
    if (data.kind === 'failed') return say(data.message);
    await deliver(data.files.map((f) => ({ name: f.path, bytes: f.bytes })), `${base_name()}.zip`);
    // The zip lacks those items' files: say so, as the window's summary does.
    if (data.passedOver.length) {
      say(`${data.passedOver.length} items with an empty bounding box, which PNG files and sheets cannot hold, were passed over.`);
    }
  };
  exporting.onerror = (e) => {
    export_all_ended();
    say(e.message);
  };
  exporting.postMessage({
    common: opened.common, commonName: opened.common_name,
    archive: opened.archive, archiveName: opened.archive_name,
    settings: display(), format: all_format(ctx),
  });
});

$('export-cancel').addEventListener('click', () => {
  export_all_ended();
  $('status-export').textContent = '';
});

// --- Controls.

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
  redraw();
});

$('zoom').checked = settings.zoom;
$('zoom').addEventListener('change', () => {
  settings.zoom = $('zoom').checked;
  save();
  redraw();
});

for (let s = defaults.minScale; s <= defaults.maxScale; s++) $('scale').add(new Option(`${s}x`, String(s)));
$('scale').add(new Option('Fit', 'fit'));
for (const s of speeds.filter((n) => n >= defaults.minSpeed && n <= defaults.maxSpeed)) $('speed').add(new Option(`${s} images per second`, String(s)));
$('scale').value = settings.fit ? 'fit' : String(settings.scale);
$('speed').value = String(settings.speed);
$('centre').checked = settings.centre;
$('checker').checked = settings.checkerboard;
$('format').value = settings.format;
bars.set_speed(settings.speed);

// Fit: the largest whole scale at which the picture fits its frame.
function fitted() {
  const frame = $('picture-frame');
  return fit_scale(picture.width, picture.height, frame.clientWidth, frame.clientHeight, defaults.minScale, defaults.maxScale);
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
  if (redraw_needed) redraw();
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

$('all-images').addEventListener('click', () => {
  const grid_el = $('grid');
  grid_el.hidden = !grid_el.hidden;
  $('all-images').setAttribute('aria-pressed', String(!grid_el.hidden));
  if (!grid_el.hidden) show_grid();
});

$('to-folder').disabled = !can_write_folders();
$('to-folder').parentElement.hidden = !can_write_folders();

function drawer(open) {
  document.body.classList.toggle('drawer-open', open);
  $('drawer-toggle').setAttribute('aria-expanded', String(open));
  if (open) $('items').focus();
  else if (getComputedStyle($('drawer-toggle')).display !== 'none') $('drawer-toggle').focus();
}
$('drawer-toggle').addEventListener('click', () => drawer(true));
$('drawer-close').addEventListener('click', () => drawer(false));
$('list-panel').addEventListener('keydown', (e) => {
  if (e.key === 'Escape' && document.body.classList.contains('drawer-open')) drawer(false);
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
  say('COMMON.FS forgotten.');
});

document.addEventListener('dragover', (e) => e.preventDefault());
document.addEventListener('drop', async (e) => {
  e.preventDefault();
  const { common, archive } = sort_dropped([...e.dataTransfer.files]);
  if (common) await open_common(common);
  if (archive) await open_archive(archive);
});

if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});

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
setup_launch(open_common, open_archive);
// The frame resized (the window, or the comparison or the palette opened beside it): fit again.
new ResizeObserver(() => {
  fitted_size = '';
  if (settings.fit) view_changed();
}).observe($('picture-frame'));
document.body.dataset.ready = 'true';
