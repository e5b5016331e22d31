// Exports: offers the files the core wrote (their names and bytes as the session plans them)
// as one download, a zip for more than one file, or writes them into a folder the person picks
// where the browser can, asking once before any existing file is replaced. A cancelled or
// failed export offers nothing. (The whole archive's zip is made by its worker as it goes.)
// Touches: the zip library (vendor/fflate.js), downloads and the File System Access folder.
import { Zip, ZipPassThrough } from './vendor/fflate.js';

// A zip of `files` ({name, bytes}, names with '/' for folders), stored: the images are
// compressed already or small, and storing keeps the zip as quick as a copy.
export function zip_files(files) {
  const chunks = [];
  const zip = new Zip((error, chunk) => {
    if (error) throw error;
    chunks.push(chunk);
  });
  for (const file of files) {
    const entry = new ZipPassThrough(file.name);
    zip.add(entry);
    entry.push(file.bytes, true);
  }
  zip.end();
  return new Blob(chunks, { type: 'application/zip' });
}

// Offers `blob` as a download named `name`; the link stays in `shelf` so it can be taken again.
export function offer(shelf, blob, name) {
  const old = shelf.querySelector('a');
  if (old) URL.revokeObjectURL(old.href);
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.textContent = `Download ${name}`;
  shelf.replaceChildren(link);
  link.click();
}

export function can_write_folders() {
  return typeof window.showDirectoryPicker === 'function';
}

async function exists(dir, parts) {
  try {
    let at = dir;
    for (const part of parts.slice(0, -1)) at = await at.getDirectoryHandle(part);
    await at.getFileHandle(parts.at(-1));
    return true;
  } catch {
    return false;
  }
}

// The folder the person picks to write into, or null when they picked none.
export async function pick_folder() {
  try {
    return await window.showDirectoryPicker({ mode: 'readwrite' });
  } catch {
    return null;
  }
}

async function write_file(dir, file) {
  const parts = file.name.split('/');
  let at = dir;
  for (const part of parts.slice(0, -1)) at = await at.getDirectoryHandle(part, { create: true });
  const handle = await at.getFileHandle(parts.at(-1), { create: true });
  const stream = await handle.createWritable();
  await stream.write(file.bytes);
  await stream.close();
}

// Writes files into `dir` as they come (`write(files)`, in order), for an export whose files are
// not all known at its start: before the first existing file would be replaced, `ask()` decides
// once; a No stops the writing there (nothing is replaced), and so does `stop()` (a Cancel).
// `done()` gives the number written, or null after a No or a stop.
export function folder_writer(dir, ask) {
  let stopped = false;
  let replace = null;
  let written = 0;
  let chain = Promise.resolve(true);
  return {
    write(files) {
      chain = chain.then(async (going) => {
        if (!going) return false;
        for (const file of files) {
          if (stopped) return false;
          if (replace === null && await exists(dir, file.name.split('/'))) {
            replace = Boolean(ask());
            if (!replace) return false;
          }
          await write_file(dir, file);
          written++;
        }
        return true;
      });
      return chain;
    },
    async done() {
      return (await chain) && !stopped ? written : null;
    },
    stop() {
      stopped = true;
    },
  };
}

// Writes `files` under a folder the person picks. Before anything is written, when any target
// exists, `ask(existing)` decides once whether they are replaced. Gives the number written, or
// null when the person declined or picked no folder.
export async function write_into_folder(files, ask) {
  let dir;
  try {
    dir = await window.showDirectoryPicker({ mode: 'readwrite' });
  } catch {
    return null;
  }
  const existing = [];
  for (const file of files) if (await exists(dir, file.name.split('/'))) existing.push(file.name);
  if (existing.length && !ask(existing)) return null;
  let written = 0;
  for (const file of files) {
    await write_file(dir, file);
    written++;
  }
  return written;
}
