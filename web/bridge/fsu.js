// fsu.js: the viewer's core in the browser (and node), as one ES module with plain values.
// It loads fsu_core.wasm beside it and hands every question to the session inside; nothing is
// decided here. Files go in and out as Uint8Array through the module's in-memory file system.
//
//   import { loadFsu } from './fsu.js';
//   const fsu = await loadFsu();
//   fsu.openCommon(bytes, fileName)      -> {ok, message}   the palette from COMMON.FS
//   fsu.openArchive(bytes, fileName)     -> {ok, message}   a UNITS.FSU archive
//   fsu.isCommon(bytes)                  -> whether the bytes are a COMMON.FS (both palettes)
//   fsu.findItems(query)                 -> [item indices] the window's Find: '#N' or a part
//   fsu.items()                          -> [{index, name, stored, imageCount}]
//   fsu.loadItem(index)                  -> {ok, message}   (a failure closes the archive)
//   fsu.itemInfo()                       -> {index, name, stored, bounds, grouping, images: [...]} | null
//   fsu.groups()                         -> {enabled, select, options: [{group, caption}]}
//   fsu.bars(group)                      -> {lev1: {max, caption}, lev2: {max, caption, role}}
//   fsu.imageIndex(group, lev1, lev2)    -> image index, -1 for none
//   fsu.barPosition(image)               -> {group, lev1, lev2} | null
//   fsu.unreachable()                    -> [image indices no bar position shows]
//   fsu.draw(image, settings)            -> {width, height, rgba: Uint8Array}
//   fsu.drawView(image, settings)        -> the same, rgba a view valid until the next call
//   fsu.pixelReport(image, x, y, settings) -> {column, row, index, red, green, blue, kind, text} | null
//   fsu.exportImages(settings, format)   -> [{name, bytes}]        format 'bmp' or 'png'
//   fsu.exportSheet(settings)            -> {png: {name, bytes}, json: {name, bytes}}
//   fsu.exportAll(settings, format, onProgress, onFiles) -> [{path, bytes}]  path
//                                        'INDEX-NAME/NAME.bmp'; format 'sheets': 'INDEX-NAME.png'
//                                        and '.json' per item; .passedOver: items of an empty box
//                                        ('png', 'sheets'); with onFiles(files) each item's files
//                                        go there as they are written (the array is then empty)
//   await fsu.exportEach(settings, format, onProgress, onFiles) -> {passedOver}  the same, item
//                                        by item, awaiting what onFiles returns before the next
//   fsu.gridRows()                       -> [[image, ...], ...] the all-images grid's rows
//   fsu.defaults()                       -> the settings' defaults and ranges
//   fsu.viewDefaults()                   -> {minSpeed, maxSpeed, speed, minScale, maxScale, scale}
//   fsu.nextPosition(position, last)     -> the second bar's next position in playback
//   fsu.offeredSpeed(speed)              -> the offered speed nearest speed
//   fsu.gammaLabel(gammaPosition)        -> "Gamma (1.30):"
//   fsu.exportAnimation(settings, {format, speed, standing, azimuth}) -> {name, bytes}
//                                        format 'gif' or 'apng': as fsutool anim --azimuth A
//                                        (standing: --turn stand) writes it
//   fsu.imagePng(image, settings)        -> Uint8Array: the PNG export's file of that image
//   fsu.paletteColours(settings)         -> Uint8Array(768) the colours after gamma | null
//   fsu.setHighlight(index)              -> the palette index draw paints magenta (-1 none)
//   fsu.compareWith(bytesA, nameA, bytesB, nameB) -> {drawsSame, text, json}  (fsutool diff)
//   fsu.comparison(image, mark, settings) -> {note, item, pixels, width, height, rgba | null}
//   fsu.changedImages()                  -> the loaded item's images that differ in B
//   fsu.closeComparison()
//   fsu.applyPatch(archive, archiveName, patch, patchName) -> {bytes, taken}  a mod's patch
//                                        applied to an archive's bytes (fsutool apply's rules)
//
// What is shown, in one place (the core's view state): every browsing call changes it and each
// change is told once to the listeners with the parts it changed and a snapshot of what is shown.
//   fsu.onChange(listener)               -> listener({parts, state}) after every change; parts:
//                                        {archive, item, image, display, view, comparison,
//                                        status} true for each changed
//   fsu.state()                          -> the snapshot: {archive: {open, items}, item: {index,
//                                        name, images}, group: {value, enabled, standing}, bars: {lev1,
//                                        lev2, lev1Max, lev2Max, lev1Caption, lev2Caption,
//                                        lev2Role, canPlay}, image: {index, name}, display:
//                                        {gammaPosition, gammaLabel, zoom, background, shadow,
//                                        palette}, view: {scale, centre, checkerboard, speed,
//                                        playing, highlight}, comparison: {open, name,
//                                        markChanged}, status: {items, item, images, image,
//                                        message, paletteLine, pixelLine, failure}}
//   fsu.open(bytes, fileName)            -> {ok, message}  as openArchive, with the first item
//                                        selected
//   fsu.closeArchive(); fsu.selectItem(i) -> whether decoded; setGroup(g), setLev1(p), setLev2(p), showImage(i),
//   setGammaPosition(p), setZoom(b), setColours(background, shadow) (-1 keeps one), setScale(s),
//   setCentre(b), setCheckerboard(b), setSpeed(n), play(), stop(), togglePlay(), step(),
//   setMarkChanged(b), exportingImage(i), exportingItem(i), exportDone('item' | 'archive'),
//   imageCopied(), setMessage(text, ['item', ...]), setPaletteLine(text), setPixelLine(text)
//   fsu.exportSettings()                 -> {shadowAlpha, padding, palette, paletteUsed} as held
//   fsu.setSettings(settings)            -> takes settings (below) as the calls with them do
// settings: {zoom, background, shadow, gammaPosition, checkerboard, shadowAlpha, padding,
// palette, paletteUsed}; a field left out keeps its last value (at first the defaults). draw and the exports
// throw an FsuError whose message is the text the viewer shows.

import createFsuCore from './fsu_core.mjs';

export class FsuError extends Error {
    constructor(message) {
        super(message);
        this.name = 'FsuError';
    }
}

const inputDir = '/input';
const exportDir = '/export';

async function wasmBytes(url) {
    if (url.protocol === 'file:') {
        const { readFile } = await import('node:fs/promises');
        return readFile(url);
    }
    const response = await fetch(url);
    if (!response.ok) throw new FsuError(`Cannot load ${url}: ${response.status}`);
    return new Uint8Array(await response.arrayBuffer());
}

// The last part of a path the person gave, as the file's name in the module.
function baseName(fileName, fallback) {
    const name = String(fileName ?? '').split(/[/\\]/).pop();
    return name === '' || name === '.' || name === '..' ? fallback : name;
}

function check(result) {
    if (!result.ok) throw new FsuError(result.message);
    return result;
}

// The view state's calls, handed over as they are.
const forwarded = ['closeArchive', 'selectItem', 'setGroup', 'setLev1', 'setLev2', 'showImage', 'setGammaPosition',
    'setZoom', 'setColours', 'setScale', 'setCentre', 'setCheckerboard', 'setSpeed', 'play', 'stop',
    'togglePlay', 'step', 'setMarkChanged', 'exportingImage', 'exportingItem', 'imageCopied',
    'setPaletteLine', 'setPixelLine', 'exportSettings'];

class Fsu {
    #core;
    #session;
    #bits;
    #listeners = [];

    constructor(core) {
        this.#core = core;
        this.#session = new core.FsuSession();
        this.#bits = core.FsuSession.partBits();
        core.FS.mkdir(inputDir);
        core.FS.mkdir(exportDir);
        core.FS.chdir(inputDir);
        for (const name of forwarded) this[name] = (...args) => this.#session[name](...args);
    }

    // The snapshot is made only once someone listens (the export's worker does not); each change
    // then brings only the sections of the parts it changed, laid over the snapshot before.
    onChange(listener) {
        if (!this.#listeners.length) {
            const b = this.#bits;
            let state = this.state();
            this.#session.onChange((bits, sections) => {
                const parts = {
                    archive: (bits & b.archive) !== 0, item: (bits & b.item) !== 0, image: (bits & b.image) !== 0,
                    display: (bits & b.display) !== 0, view: (bits & b.view) !== 0,
                    comparison: (bits & b.comparison) !== 0, status: (bits & b.status) !== 0,
                };
                state = Object.assign({}, state, JSON.parse(sections));
                for (const told of [...this.#listeners]) told({ parts, state });
            });
        }
        this.#listeners.push(listener);
    }

    state() { return JSON.parse(this.#session.snapshot()); }

    #about(names) {
        return [names].flat().reduce((bits, name) => bits | (this.#bits[name] ?? 0), 0);
    }

    exportDone(about) { this.#session.exportDone(this.#about(about)); }
    setMessage(text, about) { this.#session.setMessage(String(text), this.#about(about)); }

    open(bytes, fileName = 'UNITS.FSU') {
        return this.#open(bytes, fileName, 'UNITS.FSU', (name) => this.#session.viewOpen(name));
    }

    // The bytes are the file `name` only while the session reads them.
    #open(bytes, fileName, fallback, open) {
        const name = baseName(fileName, fallback);
        const FS = this.#core.FS;
        try {
            FS.writeFile(name, bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes));
            return open(name);
        } finally {
            try { FS.unlink(name); } catch { /* never written */ }
        }
    }

    #collect(path) {
        const bytes = this.#core.FS.readFile(path);
        this.#core.FS.unlink(path);
        return bytes;
    }

    openCommon(bytes, fileName = 'COMMON.FS') {
        return this.#open(bytes, fileName, 'COMMON.FS', (name) => this.#session.openCommon(name));
    }

    openArchive(bytes, fileName = 'UNITS.FSU') {
        return this.#open(bytes, fileName, 'UNITS.FSU', (name) => this.#session.openArchive(name));
    }

    applyPatch(archive, archiveName, patch, patchName = 'MOD.fsupatch') {
        const out = `${exportDir}/patched.fsu`;
        // The patch under its own name (the core's messages name it), unless the archive has it.
        const name = baseName(patchName, 'MOD.fsupatch');
        const result = check(this.#open(archive, archiveName, 'UNITS.FSU', (a) =>
            this.#open(patch, name === a ? `patch-${name}` : name, 'MOD.fsupatch',
                (p) => this.#core.applyPatch(a, p, out))));
        return { bytes: this.#collect(out), taken: result.taken };
    }

    isCommon(bytes) {
        return this.#open(bytes, 'COMMON.FS', 'COMMON.FS', (name) => this.#core.FsuSession.isCommon(name));
    }

    items() { return JSON.parse(this.#session.items()); }
    findItems(query) { return this.#session.findItems(String(query)); }
    loadItem(index) { return this.#session.loadItem(index); }
    itemInfo() { return JSON.parse(this.#session.itemInfo()); }
    groups() { return this.#session.groups(); }
    bars(group) { return this.#session.bars(group); }
    imageIndex(group, lev1, lev2) { return this.#session.imageIndex(group, lev1, lev2); }
    barPosition(image) { return this.#session.barPosition(image); }
    unreachable() { return this.#session.unreachable(); }
    gridRows() { return this.#session.gridRows(); }
    defaults() { return this.#core.FsuSession.defaults(); }
    viewDefaults() { return this.#core.FsuSession.viewDefaults(); }
    nextPosition(position, last) { return this.#core.FsuSession.nextPosition(position, last); }
    offeredSpeed(speed) { return this.#core.FsuSession.offeredSpeed(speed); }
    gammaLabel(position) { return this.#core.FsuSession.gammaLabel(position); }

    // A field left out (or no number) is -1 to the session: the current value stays.
    #apply(settings) {
        if (settings === undefined || settings === null) return;
        const n = (v) => (typeof v === 'boolean' ? Number(v) : Number.isFinite(v) ? Math.trunc(v) : -1);
        const s = settings;
        this.#session.setSettings(n(s.zoom), n(s.background), n(s.shadow), n(s.gammaPosition),
            n(s.checkerboard), n(s.shadowAlpha), n(s.padding), n(s.palette),
            n(s.paletteUsed));
    }

    setSettings(settings) { this.#apply(settings); }

    draw(image, settings = undefined) {
        const { width, height, rgba } = this.drawView(image, settings);
        return { width, height, rgba: rgba.slice() };
    }

    // draw without the copy: rgba views the module's memory and holds only until the next call,
    // for a picture put on a canvas at once. A bar step then allocates nothing; a fresh buffer
    // for each picture took a fifth of the step.
    drawView(image, settings = undefined) {
        this.#apply(settings);
        const message = this.#session.draw(image);
        if (message !== '') throw new FsuError(message);
        const [width, height, offset, length] = this.#session.picture();
        return { width, height, rgba: this.#core.HEAPU8.subarray(offset, offset + length) };
    }

    pixelReport(image, x, y, settings = undefined) {
        this.#apply(settings);
        return this.#session.pixelReport(image, x, y);
    }

    exportImages(settings = undefined, format = 'bmp') {
        this.#apply(settings);
        const { files } = check(this.#session.exportImages(format, exportDir));
        return files.map(({ name, path }) => ({ name, bytes: this.#collect(path) }));
    }

    exportSheet(settings = undefined) {
        this.#apply(settings);
        const { png, json } = check(this.#session.exportSheet(exportDir));
        return {
            png: { name: png.name, bytes: this.#collect(png.path) },
            json: { name: json.name, bytes: this.#collect(json.path) },
        };
    }

    exportAnimation(settings, { format = 'gif', speed = 10, standing = false, azimuth = 0 } = {}) {
        this.#apply(settings);
        const { name, path } = check(this.#session.exportAnimation(format, speed, standing, azimuth, exportDir));
        return { name, bytes: this.#collect(path) };
    }

    imagePng(image, settings = undefined) {
        this.#apply(settings);
        const view = this.#session.imagePng(image);
        if (view === null) throw new FsuError('No such image.');
        return view.slice();
    }

    paletteColours(settings = undefined) {
        this.#apply(settings);
        return this.#session.paletteColours()?.slice() ?? null;
    }

    setHighlight(index) { this.#session.setHighlight(index); }

    // Both files are in the module only while the diff reads them (B stays open in memory).
    compareWith(bytesA, nameA, bytesB, nameB) {
        const a = baseName(nameA, 'A.FSU');
        let b = baseName(nameB, 'B.FSU');
        if (b === a) b = `${b} `;  // two files of one name: still two files
        return this.#open(bytesA, a, a, () =>
            check(this.#open(bytesB, b, b, (bname) => this.#session.compareWith(a, bname))));
    }

    closeComparison() { this.#session.closeComparison(); }
    changedImages() { return this.#session.changedImages(); }

    comparison(image, mark, settings = undefined) {
        this.#apply(settings);
        const out = this.#session.comparison(image, mark);
        const rgba = out.length ? this.#core.HEAPU8.slice(out.offset, out.offset + out.length) : null;
        return { note: out.note, item: out.item, pixels: out.pixels, width: out.width, height: out.height, rgba };
    }

    // The export's files [{name, path}] as [{path: name, bytes}], taken out of the module.
    #take(files) {
        return files.map(({ name, path }) => ({ path: name, bytes: this.#collect(path) }));
    }

    exportAll(settings = undefined, format = 'bmp', onProgress = undefined, onFiles = undefined) {
        this.#apply(settings);
        const progress = (done, count, itemFiles) => {
            // Taken out of the module's memory item by item: it never holds the whole export.
            if (onFiles) onFiles(this.#take(itemFiles));
            if (onProgress) onProgress(done, count);
        };
        const { files, passedOver } = check(this.#session.exportAll(format, exportDir, 0, 0x7fffffff, progress));
        const out = onFiles ? [] : this.#take(files);
        out.passedOver = passedOver;
        return out;
    }

    async exportEach(settings, format, onProgress, onFiles) {
        this.#apply(settings);
        const passedOver = [];
        let taken = null;
        const progress = (done, count, itemFiles) => {
            taken = onFiles(this.#take(itemFiles));
            if (onProgress) onProgress(done, count);
        };
        for (let item = 0, count = 1; item < count; ++item) {
            // One item a call: whoever takes the files may wait for them to be written away.
            const out = check(this.#session.exportAll(format, exportDir, item, item + 1, progress));
            count = out.count;
            passedOver.push(...out.passedOver);
            await taken;
            taken = null;
        }
        return { passedOver };
    }
}

// Loads the module once per call; options.wasmBinary (the bytes of fsu_core.wasm) skips the fetch.
export async function loadFsu(options = {}) {
    const wasmBinary =
        options.wasmBinary ?? (await wasmBytes(new URL('./fsu_core.wasm', import.meta.url)));
    const core = await createFsuCore({
        wasmBinary,
        print: options.print ?? (() => {}),
        printErr: options.printErr ?? ((text) => console.warn(text)),
    });
    return new Fsu(core);
}
