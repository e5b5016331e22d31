// Loading: starts the core's module and hands it the bytes of the files the person chose or
// dropped. Every rule about what a file holds is the core's: this module reads the file and
// forwards, refusing only a file larger than the module's memory can take in.
// Touches: the core module (fsu.js) and the browser's File objects.
import { loadFsu } from './fsu.js';

export async function start_core() {
  return loadFsu();
}

const mib = (bytes) => `${Math.ceil(bytes / 2 ** 20)} MiB`;

// Reads `file` into bytes, or gives {message} when it cannot be held: past `limit` it is refused
// before it is read, as reading it could end the page.
export async function read_file(file, limit) {
  if (file.size > limit) {
    return { message: `Can't open "${file.name}": the file (${mib(file.size)}) is larger than the page can hold (${mib(limit)}).` };
  }
  try {
    return { bytes: new Uint8Array(await file.arrayBuffer()) };
  } catch (e) {
    return { message: `Cannot read ${file.name}: ${e.message}` };
  }
}

// Sorts dropped files: the one named COMMON.FS (any case) to `common`, the first other to
// `archive`.
export function sort_dropped(files) {
  const sorted = { common: null, archive: null };
  for (const file of files) {
    if (file.name.toUpperCase() === 'COMMON.FS') sorted.common ??= file;
    else sorted.archive ??= file;
  }
  return sorted;
}
