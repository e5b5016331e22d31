// The whole archive's export in a worker, with a module of its own, so the page stays live and
// Cancel can end it at once (the page terminates the worker): it opens the files it is given and
// runs the core's export of every item, posting progress. Each item's files leave the module as
// soon as they are written: into the streaming zip, whose bytes are kept as blobs of a few MiB
// (the browser's blob store, not this worker's memory), or posted to the page to write into a
// folder. At the end it posts the zip as one blob, or the message.
// Touches: the core module and the zip library only.
import { loadFsu } from './fsu.js';
import { Zip, ZipPassThrough } from './vendor/fflate.js';

// Bytes gathered before they become one blob: few blobs, little held here.
const blob_bytes = 4 << 20;

function zip_sink() {
  const parts = [];
  let pending = [];
  let size = 0;
  const flush = () => {
    if (!pending.length) return;
    parts.push(new Blob(pending));
    pending = [];
    size = 0;
  };
  let failure = null;
  const zip = new Zip((error, chunk) => {
    if (error) {
      failure = error;
      return;
    }
    pending.push(chunk);
    size += chunk.length;
    if (size >= blob_bytes) flush();
  });
  return {
    add(files) {
      for (const file of files) {
        const entry = new ZipPassThrough(file.path);
        zip.add(entry);
        entry.push(file.bytes, true);
      }
      if (failure) throw failure;
    },
    end() {
      zip.end();
      if (failure) throw failure;
      flush();
      return new Blob(parts, { type: 'application/zip' });
    },
  };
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
    const zip = data.into === 'folder' ? null : zip_sink();
    const take = zip
      ? (files) => zip.add(files)
      : (files) => self.postMessage({ kind: 'files', files }, files.map((f) => f.bytes.buffer));
    const written = fsu.exportAll(data.settings, data.format, (done, count) =>
      self.postMessage({ kind: 'progress', done, count }), take);
    self.postMessage({ kind: 'done', zip: zip?.end() ?? null, passedOver: written.passedOver ?? [] });
  } catch (e) {
    self.postMessage({ kind: 'failed', message: e.message });
  }
};
