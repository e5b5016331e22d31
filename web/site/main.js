// The page: starts the core, wires the controls to it and keeps the settings. Every rule of
// browsing, naming and exporting is the core's (through fsu.js); this module forwards the
// person's choices to it and shows what it answers, with the status texts of the window.
// Touches: the page's elements, the core, storage and the browser's downloads.
import { Bars } from './bars.js';
import { can_write_folders, offer, write_into_folder, zip_files } from './exports.js';
import { Grid } from './grid.js';
import { ItemList } from './list.js';
import { read_file, sort_dropped, start_core } from './loading.js';
import { Picture } from './picture.js';
import { forget_common, keep_common, kept_common, read_settings, remember_recent, write_settings } from './storage.js';

const $ = (id) => document.getElementById(id);
const speeds = [2, 4, 6, 8, 10, 12, 15, 20, 25, 30];
const overwrite_question = 'Some files already exists in this folder!\nDo you want to overwrite them?';
const need_common = 'COMMON.FS path not specified! Choose the game\'s COMMON.FS to see the units in its palette.';

const fsu = await start_core();
const defaults = fsu.defaults();
const settings = read_settings({ ...defaults, speeds });
let archive_name = '';
let image = -1; // the image shown
let exporting = null; // {cancelled} while an export runs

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
  };
}

function save() {
  write_settings(settings);
}

const picture = new Picture($('picture'), $('picture-frame'), $('inspector'), (x, y) =>
  image >= 0 ? fsu.pixelReport(image, x, y, display()) : '');

function redraw() {
  if (image < 0) return;
  const drawn = fsu.draw(image, display());
  const name = fsu.itemInfo().images[image]?.name ?? '';
  $('status-name').textContent = name;
  picture.show(drawn, name);
  if (!$('grid').hidden) show_grid();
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
    if (index < 0 || index === image) return;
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
  const names = fsu.itemInfo().images;
  const unreachable = new Set(fsu.unreachable());
  const rows = fsu.gridRows().map((row) =>
    row.map((i) => ({ image: i, name: names[i].name, drawn: fsu.draw(i, display()), unreachable: unreachable.has(i) })));
  grid.show(rows);
}

function item_chosen(index) {
  bars.play(false);
  $('status-item').textContent = `#${index + 1}`;
  const loaded = fsu.loadItem(index);
  if (!loaded.ok) {
    say(loaded.message);
    close_archive(false);
    return;
  }
  say('');
  const info = fsu.itemInfo();
  $('status-images').textContent = `${info.imageCount} images`;
  image = -1;
  if (info.imageCount > 0) bars.item_loaded(info);
  set_exports_enabled();
}

const list = new ItemList($('items'), $('filter'), $('filter-count'), item_chosen);

function set_exports_enabled() {
  const has = image >= 0 && !exporting;
  $('export-images').disabled = !has;
  $('export-sheet').disabled = !has;
  $('export-all').disabled = !archive_name || Boolean(exporting);
}

function close_archive(clear_status) {
  fsu.closeArchive?.();
  archive_name = '';
  image = -1;
  list.set([]);
  picture.clear();
  if (clear_status) $('status-items').textContent = '0 items';
  set_exports_enabled();
}

async function open_common(file) {
  const read = await read_file(file, fsu.maxFileBytes);
  if (read.message) return say(read.message);
  const opened = fsu.openCommon(read.bytes);
  if (!opened.ok) return say(opened.message);
  await keep_common(file.name, read.bytes);
  $('common-forget').hidden = false;
  say('');
  redraw();
}

async function open_archive(file) {
  close_archive(true);
  $('status-items').textContent = '';
  const read = await read_file(file, fsu.maxFileBytes);
  if (read.message) {
    $('status-items').textContent = '0 items';
    return say(read.message);
  }
  const opened = fsu.openArchive(read.bytes, file.name);
  if (!opened.ok) {
    $('status-items').textContent = '0 items';
    return say(opened.message);
  }
  say(fsu.hasPalette?.() === false ? need_common : '');
  archive_name = file.name;
  remember_recent(settings, file.name);
  save();
  const items = fsu.items();
  $('status-items').textContent = `${items.length} items`;
  list.set(items);
  set_exports_enabled();
  if (items.length) list.choose(items[0].index);
}

// --- Exports.

function base_name() {
  return archive_name.replace(/\.[^.]*$/, '') || 'UNITS';
}

async function deliver(files, zip_name) {
  if ($('to-folder').checked && can_write_folders()) {
    const written = await write_into_folder(files, (existing) => window.confirm(overwrite_question));
    if (written !== null) $('status-export').textContent = ' Export done!';
    return;
  }
  if (files.length === 1) offer($('downloads'), new Blob([files[0].bytes]), files[0].name);
  else offer($('downloads'), zip_files(files), zip_name);
  $('status-export').textContent = ' Export done!';
}

function export_failed(result) {
  say(result.message);
  return null;
}

$('export-images').addEventListener('click', async () => {
  const result = fsu.exportImages(display(), $('format').value);
  if (!result.ok) return export_failed(result);
  const item = fsu.items()[list.selected];
  await deliver(result.files, `${item.name}.zip`);
});

$('export-sheet').addEventListener('click', async () => {
  const result = fsu.exportSheet(display());
  if (!result.ok) return export_failed(result);
  await deliver(result.files, `${fsu.items()[list.selected].name}-sheet.zip`);
});

$('export-all').addEventListener('click', async () => {
  exporting = { cancelled: false };
  set_exports_enabled();
  const progress = $('export-progress');
  progress.hidden = false;
  $('export-cancel').hidden = false;
  const files = [];
  const count = fsu.items().length;
  progress.max = count;
  let failed = null;
  for (let i = 0; i < count && !exporting.cancelled; i++) {
    progress.value = i;
    $('status-export').textContent = ` Exporting item #${i + 1}`;
    const result = fsu.exportItemFiles(i, display(), $('format').value);
    if (!result.ok) {
      failed = result;
      break;
    }
    files.push(...result.files);
    // Let the page paint the progress and take a click on Cancel.
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  const cancelled = exporting.cancelled;
  progress.hidden = true;
  $('export-cancel').hidden = true;
  exporting = null;
  // Browsing goes on with the shown item, which the export's loads replaced.
  if (list.selected >= 0) {
    const shown = list.selected;
    list.selected = -1;
    list.choose(shown);
  }
  set_exports_enabled();
  if (failed) return export_failed(failed);
  if (cancelled) {
    $('status-export').textContent = '';
    return;
  }
  await deliver(files, `${base_name()}.zip`);
});

$('export-cancel').addEventListener('click', () => {
  if (exporting) exporting.cancelled = true;
});

// --- Controls.

function gamma_label() {
  $('gamma-label').textContent = `Gamma (${(1 + settings.gammaPosition * 0.05).toFixed(2)}):`;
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
for (const s of speeds) $('speed').add(new Option(`${s} images per second`, String(s)));
$('scale').value = String(settings.scale);
$('speed').value = String(settings.speed);
$('centre').checked = settings.centre;
$('checker').checked = settings.checkerboard;
$('format').value = settings.format;
bars.set_speed(settings.speed);

function view_changed() {
  settings.scale = Number($('scale').value);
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

$('drawer-toggle').addEventListener('click', () => {
  const open = document.body.classList.toggle('drawer-open');
  $('drawer-toggle').setAttribute('aria-expanded', String(open));
});

// Ctrl++ / Ctrl+- / Ctrl+0 on the picture, as the window's view scale keys; Space plays.
$('picture-frame').addEventListener('keydown', (e) => {
  if (e.key === ' ') {
    e.preventDefault();
    bars.play(!bars.timer);
  }
});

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
$('common-forget').addEventListener('click', async () => {
  await forget_common();
  $('common-forget').hidden = true;
  say(need_common);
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
  const opened = fsu.openCommon(kept.bytes);
  if (opened.ok) $('common-forget').hidden = false;
  else say(opened.message);
} else {
  say(need_common);
}
if (settings.recent.length) {
  $('recent').hidden = false;
  $('recent').textContent = `Recent: ${settings.recent.join(', ')}`;
}
set_exports_enabled();
document.body.dataset.ready = 'true';
