// The whole archive's export in a worker, with a module of its own, so the page stays live and
// Cancel can end it at once (the page terminates the worker): it opens the files it is given and
// runs the core's export of every item, posting progress. Each item's files leave the module as
// soon as they are written: into the streaming zip, whose bytes go to a file of the origin's
// private file system (or blobs of a few MiB where there is none), not this worker's memory, or
// posted to the page to write into a folder. At the end it posts the zip as one file, or the
// message.
// Touches: the core module, the zip libraries (vendor/fflate.js, vendor/zip.js) and its own folder
// of the origin's private storage.
import { loadFsu } from './fsu.js';
import { Zip, ZipPassThrough } from './vendor/fflate.js';
import { ZipWriter, Uint8ArrayReader } from './vendor/zip.js';

// Bytes gathered before they become one blob: few blobs, little held here.
const blob_bytes = 4 << 20;
// The origin's private folder of the zip being written: emptied by each export.
const scratch = 'fsuview-export';

// Where the zip's bytes go as they are made: a file of the origin's private file system where the
// browser has one (the zip offered is that file: the bytes are on disk, not in memory), else
// blobs of a few MiB in the browser's blob store.
async function zip_file() {
  try {
    const root = await navigator.storage.getDirectory();
    await root.removeEntry(scratch, { recursive: true }).catch(() => {});
    const dir = await root.getDirectoryHandle(scratch, { create: true });
    const file = await dir.getFileHandle('export.zip', { create: true });
    const access = await file.createSyncAccessHandle();
    let at = 0;
    // The zip's many small pieces (headers, small images) gathered into writes of a few MiB.
    const buffer = new Uint8Array(blob_bytes);
    let used = 0;
    const put = (bytes) => {
      // A full disk writes less, or throws: either way the export fails, saying so.
      if (access.write(bytes, { at }) !== bytes.length) throw new Error('The zip could not be written: the disk is full.');
      at += bytes.length;
    };
    const flush = () => {
      if (used) put(buffer.subarray(0, used));
      used = 0;
    };
    return {
      write(chunk) {
        if (used + chunk.length > buffer.length) flush();
        if (chunk.length > buffer.length) return put(chunk);
        buffer.set(chunk, used);
        used += chunk.length;
      },
      async end() {
        flush();
        access.flush();
        access.close();
        return file.getFile();
      },
      close: () => access.close(),
    };
  } catch {
    const parts = [];
    let pending = [];
    let size = 0;
    const flush = () => {
      if (!pending.length) return;
      parts.push(new Blob(pending));
      pending = [];
      size = 0;
    };
    return {
      write(chunk) {
        pending.push(chunk);
        size += chunk.length;
        if (size >= blob_bytes) flush();
      },
      async end() {
        flush();
        return new Blob(parts, { type: 'application/zip' });
      },
      close() {},
    };
  }
}

// The most files and bytes a zip without Zip64 records holds.
const small_files = 0xffff;
const small_bytes = 0xffffffff;
// No bound of an export's bytes is cheap (images' sizes are known once decoded), so archives up
// to this size, whose exports stay far below 4 GiB in practice, go to fflate; fflate's writer
// counts its bytes, so one that would pass 4 GiB is written again by zip.js, never broken.
const small_archive = 64 << 20;

// fflate's streaming zip: fast and of constant memory, without Zip64 records, so only for zips of
// at most 65,535 files and 4 GiB. Past 4 GiB it throws too_large before writing more.
const too_large = new Error('The zip needs Zip64 records.');
async function fflate_sink() {
  const out = await zip_file();
  let failure = null;
  let size = 0;
  const zip = new Zip((error, chunk) => {
    if (failure) return;
    try {
      if (error) throw error;
      size += chunk.length;
      if (size > small_bytes) throw too_large;
      out.write(chunk);
    } catch (e) {
      failure = e;
    }
  });
  const fail = () => {
    if (failure === too_large) out.close();
    throw failure;
  };
  return {
    // A promise, so that a failure reaches exportEach once the core's call has returned.
    async add(files) {
      for (const file of files) {
        const entry = new ZipPassThrough(file.path);
        zip.add(entry);
        entry.push(file.bytes, true);
      }
      if (failure) fail();
    },
    async end() {
      zip.end();
      if (failure) fail();
      return out.end();
    },
  };
}

// zip.js's writer: Zip64 records wherever a zip needs them (more than 65,535 files, more than
// 4 GiB), stored entries, no worker of its own; slower, and ~5 KB of memory a file.
async function zip64_sink() {
  const out = await zip_file();
  const zip = new ZipWriter(new WritableStream({ write: (chunk) => out.write(chunk) }), {
    level: 0,
    useWebWorkers: false,
    useCompressionStream: false,
  });
  return {
    async add(files) {
      for (const file of files) await zip.add(file.path, new Uint8ArrayReader(file.bytes));
    },
    async end() {
      await zip.close();
      return out.end();
    },
  };
}

// The most files the export writes: one an image, a sheet's two an item with images (items
// passed over write none).
function most_files(fsu, format) {
  const items = fsu.items();
  if (format === 'sheets') return 2 * items.filter((item) => item.imageCount > 0).length;
  return items.reduce((sum, item) => sum + item.imageCount, 0);
}

self.onmessage = async ({ data }) => {
  try {
    const fsu = await loadFsu();
    for (const opened of [fsu.openCommon(data.common, data.commonName), fsu.openArchive(data.archive, data.archiveName)]) {
      if (!opened.ok) {
        self.postMessage({ kind: 'failed', message: opened.message });
        return;
      }
    }
    // The files' bytes stay only in the module from here on.
    const archive_bytes = data.archive.byteLength;
    data.common = null;
    data.archive = null;
    // Each item's files are written before the next item is made.
    const run = async (zip) => {
      const take = zip
        ? (files) => zip.add(files)
        : (files) => self.postMessage({ kind: 'files', files }, files.map((f) => f.bytes.buffer));
      const written = await fsu.exportEach(data.settings, data.format, (done, count) =>
        self.postMessage({ kind: 'progress', done, count }), take);
      self.postMessage({ kind: 'done', zip: (await zip?.end()) ?? null, passedOver: written.passedOver });
    };
    if (data.into === 'folder') return await run(null);
    const small = archive_bytes <= small_archive && most_files(fsu, data.format) <= small_files;
    try {
      await run(small ? await fflate_sink() : await zip64_sink());
    } catch (e) {
      if (e !== too_large) throw e;
      await run(await zip64_sink());
    }
  } catch (e) {
    self.postMessage({ kind: 'failed', message: e.message });
  }
};
