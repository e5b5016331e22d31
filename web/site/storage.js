// Storage: the page's settings in localStorage (held to the ranges the core gives with its
// defaults) and the bytes of COMMON.FS in IndexedDB, so that a later visit asks only for the
// archive. The display and view settings are the core's view state: handed to it at the start
// and kept as it holds them after each change (keep_view).
// Touches only the browser's storage (and the view state it is handed).

const settings_key = 'fsuview.settings';
const db_name = 'fsuview';
const store_name = 'files';
const common_key = 'COMMON.FS';
const recent_max = 8;

function held(value, low, high, fallback) {
  const n = Number(value);
  return Number.isInteger(n) && n >= low && n <= high ? n : fallback;
}

// `defaults` come from the core (fsu.defaults()), with the ranges the window keeps.
export function read_settings(defaults) {
  let kept = {};
  try {
    kept = JSON.parse(localStorage.getItem(settings_key) ?? '{}') ?? {};
  } catch {
    kept = {};
  }
  return {
    gammaPosition: held(kept.gammaPosition, 0, defaults.gammaPositionMax, defaults.gammaPosition),
    zoom: kept.zoom === true,
    background: held(kept.background, 0, 255, defaults.background),
    shadow: held(kept.shadow, 0, 255, defaults.shadow),
    scale: held(kept.scale, defaults.minScale, defaults.maxScale, defaults.scale),
    speed: held(kept.speed, defaults.minSpeed, defaults.maxSpeed, defaults.speed),
    centre: kept.centre === true,
    checkerboard: kept.checkerboard === true,
    format: kept.format === 'png' ? 'png' : 'bmp',
    shadowAlpha: held(kept.shadowAlpha, 0, 255, defaults.shadowAlpha),
    padding: held(kept.padding, 0, defaults.paddingMax, defaults.padding),
    palette: kept.palette === true,
    paletteUsed: kept.paletteUsed === true,
    allAs: kept.allAs === 'sheets' ? 'sheets' : 'images',
    animFormat: kept.animFormat === 'apng' ? 'apng' : 'gif',
    // Fit at first; a scale chosen on an earlier visit stays.
    fit: 'fit' in kept ? kept.fit === true : !('scale' in kept),
    theme: ['light', 'dark'].includes(kept.theme) ? kept.theme : 'system',
    recent: Array.isArray(kept.recent)
      ? kept.recent.filter((n) => typeof n === 'string').slice(0, recent_max)
      : [],
  };
}

export function write_settings(settings) {
  try {
    localStorage.setItem(settings_key, JSON.stringify(settings));
  } catch {
    // Storage full or refused (a private window): the settings last for this visit only.
  }
}

// The kept display and view settings into the view state, then each of their changes kept.
export function keep_view(fsu, settings) {
  fsu.setGammaPosition(settings.gammaPosition);
  fsu.setZoom(settings.zoom);
  fsu.setColours(settings.background, settings.shadow);
  fsu.setScale(settings.scale);
  fsu.setCentre(settings.centre);
  fsu.setCheckerboard(settings.checkerboard);
  // The Speed box shows only the speeds the core offers: a kept speed between them takes the nearest.
  fsu.setSpeed(fsu.offeredSpeed(settings.speed));
  fsu.setSettings({ shadowAlpha: settings.shadowAlpha, padding: settings.padding, palette: settings.palette, paletteUsed: settings.paletteUsed });
  fsu.onChange(({ parts, state }) => {
    if (!parts.display && !parts.view) return;
    const { display, view } = state;
    Object.assign(settings, {
      gammaPosition: display.gammaPosition, zoom: display.zoom, background: display.background, shadow: display.shadow,
      scale: view.scale, centre: view.centre, checkerboard: view.checkerboard, speed: view.speed,
    });
    write_settings(settings);
  });
}

// The archive's name first, once, at most recent_max names.
export function remember_recent(settings, name) {
  settings.recent = [name, ...settings.recent.filter((n) => n !== name)].slice(0, recent_max);
}

function open_db() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(db_name, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(store_name);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

async function in_store(mode, act) {
  const db = await open_db();
  try {
    return await new Promise((resolve, reject) => {
      const tx = db.transaction(store_name, mode);
      const request = act(tx.objectStore(store_name));
      tx.oncomplete = () => resolve(request.result);
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error);
    });
  } finally {
    db.close();
  }
}

// {name, bytes} of the kept COMMON.FS, or null.
export async function kept_common() {
  try {
    const kept = await in_store('readonly', (s) => s.get(common_key));
    return kept && kept.bytes instanceof Uint8Array ? kept : null;
  } catch {
    return null;
  }
}

export async function keep_common(name, bytes) {
  try {
    await in_store('readwrite', (s) => s.put({ name, bytes }, common_key));
    return true;
  } catch {
    return false;
  }
}

export async function forget_common() {
  try {
    await in_store('readwrite', (s) => s.delete(common_key));
  } catch {
    // Nothing kept, or storage refused: nothing to forget.
  }
}

// A value kept in IndexedDB under `key` (file handles, which localStorage cannot hold), or null.
export async function kept_value(key) {
  try {
    return (await in_store('readonly', (s) => s.get(key))) ?? null;
  } catch {
    return null;
  }
}

export async function keep_value(key, value) {
  try {
    await in_store('readwrite', (s) => s.put(value, key));
    return true;
  } catch {
    return false;
  }
}
