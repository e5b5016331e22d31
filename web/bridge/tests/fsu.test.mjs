// The web module against fsutool, in the same run: for the demo archive and odd.fsu (written by
// mkfixtures) every export's files, the sheets, the list and info fields, and the messages of a
// table of damaged archives and COMMON.FS files must be what fsutool writes and says, and the
// module must take the next file after each refusal. The picture, pixel report and bar positions
// are checked against the BMP and sheet JSON that fsutool wrote for the same item.
// Needs build-web/site (tools/web.sh) and the native build in build/ (FSU_SITE, FSU_NATIVE).
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const site = resolve(process.env.FSU_SITE ?? join(root, 'build-web/site'));
const native = resolve(process.env.FSU_NATIVE ?? join(root, 'build'));
const fsutool = join(native, 'tools/fsutool/fsutool');
const tools = [join(site, 'fsu.js'), fsutool, join(native, 'tools/mkdemo/mkdemo'),
    join(native, 'tests/web/mkfixtures')];
const missing = tools.filter((path) => !existsSync(path));
const skip = missing.length ? `not built: ${missing.join(', ')} (run tools/web.sh and the native build)` : false;

let fsu;
let work;
const archives = []; // {label, dir, file, common}

// fsutool in `cwd`: {status, out, err} with err's "fsutool: " taken off.
function tool(cwd, ...args) {
    const run = spawnSync(fsutool, [...args], { cwd, encoding: 'buffer', env: { ...process.env, TERM: 'dumb' } });
    const err = run.stderr.toString().trim().replace(/^fsutool: /, '');
    return { status: run.status, out: run.stdout.toString(), err };
}

// The items fsutool's warnings name as passed over for their empty bounding box, from 0.
const passedOver = (err) => [...err.matchAll(/item #(\d+) "[^"]*" has an empty bounding box/g)].map((m) => Number(m[1]) - 1);

// The viewer's message on one line, as fsutool prints it.
const oneLine = (text) => text.replace(/ *[\r\n][ \r\n]*/g, ' ').trim();

// Every file under `dir`, by its path inside it.
function filesUnder(dir) {
    const out = new Map();
    const walk = (d) => {
        for (const name of readdirSync(d)) {
            const path = join(d, name);
            if (statSync(path).isDirectory()) walk(path);
            else out.set(relative(dir, path), new Uint8Array(readFileSync(path)));
        }
    };
    walk(dir);
    return out;
}

function open(archive) {
    assert.deepEqual(fsu.openCommon(readFileSync(join(archive.dir, archive.common)), archive.common), { ok: true, message: '' });
    assert.deepEqual(fsu.openArchive(readFileSync(join(archive.dir, archive.file)), archive.file), { ok: true, message: '' });
}

// An 8-bit BMP as rows of indices (top first) and its colour table.
function readBmp(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const offset = view.getUint32(10, true);
    const width = view.getInt32(18, true);
    const height = view.getInt32(22, true);
    const stride = Math.ceil(width / 4) * 4;
    const colours = [];
    for (let i = 0; i < 256; ++i) {
        const at = 54 + i * 4;
        colours.push([bytes[at + 2], bytes[at + 1], bytes[at]]);
    }
    const rows = [];
    for (let y = 0; y < height; ++y) {
        const at = offset + (height - 1 - y) * stride;
        rows.push(bytes.subarray(at, at + width));
    }
    return { width, height, rows, colours };
}

// The settings of a run in both spellings: the module's and fsutool's options.
const runs = [
    { label: 'defaults', settings: {}, args: [] },
    { label: 'zoom, gamma 1.50, colours 7 and 9', settings: { zoom: 1, gammaPosition: 10, background: 7, shadow: 9 },
        args: ['--zoom', '--gamma', '1.50', '--background', '7', '--shadow', '9'] },
];
const defaults = { zoom: 0, gammaPosition: 6, background: 144, shadow: 136, shadowAlpha: 255, checkerboard: false, padding: 0, palette: false };

before(async () => {
    if (skip) return;
    const { loadFsu } = await import(pathToFileURL(join(site, 'fsu.js')));
    fsu = await loadFsu();
    work = mkdtempSync(join(tmpdir(), 'fsu-web-test-'));
    const demo = join(work, 'demo');
    execFileSync(join(native, 'tools/mkdemo/mkdemo'), [demo, join(root, 'help/help_eng.html')], { stdio: 'ignore' });
    const fixtures = join(work, 'fixtures');
    execFileSync(join(native, 'tests/web/mkfixtures'), [fixtures]);
    archives.push({ label: 'demo', dir: demo, file: 'UNITS.FSU', common: 'COMMON.FS' });
    archives.push({ label: 'odd', dir: fixtures, file: 'odd.fsu', common: 'COMMON.FS' });
});

after(() => {
    if (work) rmSync(work, { recursive: true, force: true });
});

describe('list and info', { skip }, () => {
    test('the items and every item\'s fields are fsutool\'s', () => {
        for (const archive of archives) {
            open(archive);
            const list = JSON.parse(tool(archive.dir, 'list', archive.file, '--json').out);
            assert.deepEqual(fsu.items().map(({ index, name, stored, imageCount }) => ({ index: index + 1, name, stored, image_count: imageCount })), list, archive.label);
            const info = JSON.parse(tool(archive.dir, 'info', archive.file, '--json').out);
            const mine = fsu.items().map(({ index }) => {
                assert.equal(fsu.loadItem(index).ok, true);
                const { name, stored, bounds, grouping, images } = fsu.itemInfo();
                return { index: index + 1, name, stored, image_count: grouping.image_count, x_min: bounds.x_min, x_max: bounds.x_max,
                    y_min: bounds.y_min, y_max: bounds.y_max, ...grouping, images };
            });
            assert.deepEqual(mine, info, archive.label);
        }
    });
});

describe('streamed export, the find rule, COMMON.FS by content, offered speeds', { skip }, () => {
    test('exportAll and exportEach hand each item\'s files over as they are written, the same files as at once', async () => {
        for (const archive of archives) {
            open(archive);
            for (const format of ['bmp', 'png', 'sheets']) {
                const whole = fsu.exportAll(defaults, format);
                const streamed = [];
                const progress = [];
                const rest = fsu.exportAll(defaults, format, (done, count) => progress.push([done, count, streamed.length]),
                    (files) => streamed.push(files));
                assert.deepEqual(rest, Object.assign([], { passedOver: whole.passedOver }), `${archive.label} ${format}`);
                assert.deepEqual(streamed.flat(), [...whole], `${archive.label} ${format}`);
                // One hand-over per item, each before that item's progress.
                const count = fsu.items().length;
                assert.deepEqual(progress, Array.from({ length: count }, (_, i) => [i + 1, count, i + 1]));
                // Item by item, each hand-over awaited before the next item is written.
                const each = [];
                const eachProgress = [];
                let waiting = false;
                const out = await fsu.exportEach(defaults, format, (done, n) => eachProgress.push([done, n]), (files) => {
                    assert.equal(waiting, false, 'an item written while the last one was still being taken');
                    waiting = true;
                    each.push(...files);
                    return new Promise((ok) => setImmediate(() => { waiting = false; ok(); }));
                });
                assert.deepEqual(each, [...whole], `${archive.label} ${format}`);
                assert.deepEqual(out, { passedOver: whole.passedOver });
                assert.deepEqual(eachProgress, progress.map(([done, n]) => [done, n]));
            }
        }
    });

    test('findItems is the window\'s Find and isCommon tells COMMON.FS by content', () => {
        open(archives[0]);
        for (const [query, found] of [['#2', [1]], ['#0', []], ['#6', []], [' #5 ', [4]], ['a', [0, 2, 3]], ['', [0, 1, 2, 3, 4]], ['zz', []]]) {
            assert.deepEqual(fsu.findItems(query), found, query);
        }
        const fixtures = archives[1].dir;
        assert.equal(fsu.isCommon(readFileSync(join(fixtures, 'COMMON.FS'))), true);
        for (const other of ['no-units.fs', 'no-system.fs', 'cut.fs', 'odd.fsu']) assert.equal(fsu.isCommon(readFileSync(join(fixtures, other))), false, other);
        assert.equal(fsu.isCommon(new Uint8Array(0)), false);
        assert.deepEqual([7, 14, 1, 30, 99].map((s) => fsu.offeredSpeed(s)), [6, 15, 2, 30, 30]);
        assert.deepEqual(fsu.viewDefaults().speeds, [2, 4, 6, 8, 10, 12, 15, 20, 25, 30]);
    });
});

describe('exports', { skip }, () => {
    for (const format of ['bmp', 'png']) {
        for (const run of runs) {
            test(`every item's ${format} files with ${run.label} are fsutool's, byte for byte`, () => {
                for (const archive of archives) {
                    const out = join(work, `export-${archive.label}-${format}-${runs.indexOf(run)}`);
                    const done = tool(archive.dir, 'export', archive.file, '-c', archive.common, '--all', '-o', out, '--format', format, ...run.args);
                    const passed = passedOver(done.err);
                    assert.equal(done.status, passed.length ? 2 : 0, done.err);
                    open(archive);
                    const progress = [];
                    const files = fsu.exportAll({ ...defaults, ...run.settings }, format, (doneCount, count) => progress.push([doneCount, count]));
                    assert.deepEqual(new Map(files.map(({ path, bytes }) => [path, bytes])), filesUnder(out), archive.label);
                    assert.deepEqual(files.passedOver, passed, archive.label);
                    const count = fsu.items().length;
                    assert.deepEqual(progress, Array.from({ length: count }, (_, i) => [i + 1, count]));
                }
            });
        }
    }

    test('one item\'s files, names taken twice included, and a PNG shadow alpha are fsutool\'s', () => {
        const archive = archives[1];
        const out = join(work, 'export-one');
        assert.equal(tool(archive.dir, 'export', archive.file, '-c', archive.common, '--item', '#1', '-o', out, '--format', 'png', '--shadow-alpha', '128').status, 0);
        open(archive);
        fsu.loadItem(0);
        const files = fsu.exportImages({ ...defaults, shadowAlpha: 128 }, 'png');
        assert.ok(files.some(({ name }) => name === 'A0a~2.png'));
        assert.deepEqual(new Map(files.map(({ name, bytes }) => [name, bytes])), filesUnder(out));
    });

    test('settings past their ranges are held to them, and one left out keeps its last value', () => {
        const archive = archives[0];
        const out = join(work, 'export-held');
        assert.equal(tool(archive.dir, 'export', archive.file, '-c', archive.common, '--item', '#2', '-o', out,
            '--zoom', '--gamma', '2.00', '--background', '255', '--shadow', '0').status, 0);
        open(archive);
        fsu.loadItem(1);
        fsu.draw(0, { ...defaults, zoom: 5, gammaPosition: 99, background: 300, shadow: 9 });
        const files = fsu.exportImages({ shadow: -4 }, 'bmp');
        assert.notDeepEqual(new Map(files.map(({ name, bytes }) => [name, bytes])), filesUnder(out), 'shadow -4 is not given');
        const held = fsu.exportImages({ shadow: 0 }, 'bmp');
        assert.deepEqual(new Map(held.map(({ name, bytes }) => [name, bytes])), filesUnder(out));
    });

    for (const [label, settings, args] of [
        ['defaults', {}, []],
        ['zoom, padding 3, palette, shadow alpha 0', { zoom: 1, padding: 3, palette: true, shadowAlpha: 0 },
            ['--zoom', '--padding', '3', '--palette', '--shadow-alpha', '0']],
    ]) {
        test(`every item's sheet and JSON with ${label} are fsutool's`, () => {
            for (const archive of archives) {
                open(archive);
                for (const { index, name } of fsu.items()) {
                    const out = join(work, `sheet-${archive.label}-${index}-${args.length}`);
                    const one = tool(archive.dir, 'sheet', archive.file, '-c', archive.common, '--item', `#${index + 1}`, '-o', out, ...args);
                    fsu.loadItem(index);
                    if (one.status !== 0 && passedOver(one.err).length === 0) { // refused: the same words
                        assert.throws(() => fsu.exportSheet({ ...defaults, ...settings }), (e) => oneLine(e.message) === one.err, one.err);
                        continue;
                    }
                    assert.equal(one.status, passedOver(one.err).length ? 2 : 0, one.err);
                    const expected = filesUnder(out);
                    if (expected.size === 0) {
                        assert.throws(() => fsu.exportSheet({ ...defaults, ...settings }), `${archive.label} ${name}`);
                        continue;
                    }
                    const { png, json } = fsu.exportSheet({ ...defaults, ...settings });
                    assert.deepEqual(new Map([[png.name, png.bytes], [json.name, json.bytes]]), expected, `${archive.label} ${name}`);
                }
                const out = join(work, `sheets-${archive.label}-${args.length}`);
                const done = tool(archive.dir, 'sheet', archive.file, '-c', archive.common, '--all', '-o', out, ...args);
                const passed = passedOver(done.err);
                if (done.status !== 0 && passed.length === 0) {
                    assert.throws(() => fsu.exportAll({ ...defaults, ...settings }, 'sheets'), (e) => oneLine(e.message) === done.err, done.err);
                    continue;
                }
                assert.equal(done.status, passed.length ? 2 : 0, done.err);
                const all = fsu.exportAll({ ...defaults, ...settings }, 'sheets');
                assert.deepEqual(new Map(all.map(({ path, bytes }) => [path, bytes])), filesUnder(out), `${archive.label} --all`);
                assert.deepEqual(all.passedOver, passed, `${archive.label} --all`);
            }
        });
    }
});

describe('browsing and the picture', { skip }, () => {
    test('bar positions, image indices and unreachable images agree with the sheet\'s cells', () => {
        for (const archive of archives) {
            open(archive);
            for (const { index } of fsu.items()) {
                const out = join(work, `cells-${archive.label}-${index}`);
                tool(archive.dir, 'sheet', archive.file, '-c', archive.common, '--item', `#${index + 1}`, '-o', out);
                const json = [...filesUnder(out)].find(([name]) => name.endsWith('.json'));
                if (!json) continue;
                const sheet = JSON.parse(new TextDecoder().decode(json[1]));
                const cells = sheet.images;
                fsu.loadItem(index);
                // Without azimuths the bars still stand at 0, 0 and show image 0, which the
                // sheet puts among the unreached images.
                if (sheet.grouping.azimuth_count === 0 && cells[0].group === 'none') {
                    assert.deepEqual(fsu.barPosition(0), { group: 0, lev1: 0, lev2: 0 });
                    cells[0] = { group: 'moving', azimuth: 0, frame: 0, bare: true };
                }
                cells.forEach((cell, image) => {
                    const position = fsu.barPosition(image);
                    if (cell.group === 'none') {
                        assert.equal(position, null);
                        return;
                    }
                    const expected = cell.group === 'standing' ? { group: 1, lev1: cell.azimuth, lev2: 0 }
                        : { group: 0, lev1: cell.azimuth, lev2: cell.group === 'slope' ? cell.slope : cell.frame };
                    assert.deepEqual(position, expected, `${archive.label} #${index + 1} image ${image}`);
                    assert.equal(fsu.imageIndex(position.group, position.lev1, position.lev2), image);
                    const { lev1, lev2 } = fsu.bars(position.group);
                    assert.ok(position.lev1 <= lev1.max && position.lev2 <= lev2.max);
                    if (!cell.bare) assert.equal(lev2.caption, cell.group === 'slope' ? 'Slope:' : 'Frame:');
                });
                assert.deepEqual(fsu.unreachable(), cells.flatMap((c, i) => (c.group === 'none' ? [i] : [])));
            }
        }
    });

    test('the picture and the pixel report are the pixels and colours of the exported BMP', () => {
        const archive = archives[0];
        for (const run of runs) {
            const out = join(work, `picture-${runs.indexOf(run)}`);
            tool(archive.dir, 'export', archive.file, '-c', archive.common, '--item', '#1', '-o', out, ...run.args);
            open(archive);
            fsu.loadItem(0);
            const settings = { ...defaults, ...run.settings };
            const background = settings.background;
            for (const [name, bmpBytes] of filesUnder(out)) {
                const image = fsu.itemInfo().images.findIndex((i) => `${i.name}.bmp` === name);
                const bmp = readBmp(bmpBytes);
                const plain = fsu.draw(image, settings);
                const checker = fsu.draw(image, { ...settings, checkerboard: true });
                assert.deepEqual([plain.width, plain.height], [bmp.width, bmp.height]);
                for (let y = 0; y < bmp.height; ++y) {
                    for (let x = 0; x < bmp.width; ++x) {
                        const at = (y * bmp.width + x) * 4;
                        const index = bmp.rows[y][x];
                        assert.deepEqual([...plain.rgba.subarray(at, at + 4)], [...bmp.colours[index], 255]);
                        if (checker.rgba[at + 3] === 0) assert.equal(index, background);
                        else assert.deepEqual([...checker.rgba.subarray(at, at + 4)], [...plain.rgba.subarray(at, at + 4)]);
                    }
                }
                for (const [x, y] of [[0, 0], [bmp.width >> 1, bmp.height >> 1], [bmp.width - 1, bmp.height - 1]]) {
                    const report = fsu.pixelReport(image, x, y, settings);
                    const index = bmp.rows[y][x];
                    assert.equal(report.index, index);
                    assert.deepEqual([report.red, report.green, report.blue], bmp.colours[index]);
                    const scale = settings.zoom + 1;
                    const info = fsu.itemInfo().bounds;
                    assert.deepEqual([report.column, report.row], [info.x_min + Math.floor(x / scale), info.y_min + Math.floor(y / scale)]);
                    assert.ok(report.text.startsWith(`column ${report.column}, row ${report.row}\nindex ${index}, RGB `));
                }
                assert.equal(fsu.pixelReport(image, bmp.width, 0, settings), null);
                assert.equal(fsu.pixelReport(image, -1, 0, settings), null);
            }
        }
    });
});

// Damages of a good archive's bytes: each a function of the bytes giving the damaged bytes.
const u32 = (bytes, at, value) => { const out = bytes.slice(); new DataView(out.buffer).setUint32(at, value >>> 0, true); return out; };
const i16 = (bytes, at, value) => { const out = bytes.slice(); new DataView(out.buffer).setInt16(at, value, true); return out; };
const tableOf = (bytes, item) => new DataView(bytes.buffer, bytes.byteOffset).getUint32(8 + 9 * item + 5, true);
const damages = [
    ['empty', (b) => b.subarray(0, 0)],
    ['header cut', (b) => b.subarray(0, 5)],
    ['item count past the directory', (b) => u32(b, 4, 0x7fffffff)],
    ['negative item count', (b) => u32(b, 4, -5)],
    ['directory cut', (b) => b.subarray(0, 8 + 9 + 4)],
    ['first table past the end', (b) => u32(b, 8 + 5, 0xfffffff0)],
    ['second table past the end', (b) => u32(b, 8 + 9 + 5, b.length + 1)],
    ['negative image count', (b) => i16(b, tableOf(b, 0), -1)],
    ['image count past the table', (b) => i16(b, tableOf(b, 0), 0x7fff)],
    ['first image past the end', (b) => u32(b, tableOf(b, 0) + 2 + 3, b.length)],
    ['first image of length 0', (b) => i16(b, tableOf(b, 0) + 2 + 7, 0)],
    ['packed data flipped', (b) => { const out = b.slice(); const at = new DataView(out.buffer).getUint32(tableOf(b, 0) + 5, true); for (let i = 0; i < 12; ++i) out[at + i] ^= 0xff; return out; }],
    ['cut in the last item', (b) => b.subarray(0, b.length - 7)],
];

describe('damaged files', { skip }, () => {
    for (const [label, damage] of damages) {
        test(`${label}: refused with fsutool's message, and the next archive opens`, () => {
            for (const archive of archives) {
                const bytes = damage(new Uint8Array(readFileSync(join(archive.dir, archive.file))));
                const name = `damaged-${label.replace(/\W+/g, '-')}.fsu`;
                writeFileSync(join(archive.dir, name), bytes);
                // info decodes every item (list reads only the tables).
                const list = tool(archive.dir, 'info', name, '--json');
                const opened = fsu.openArchive(bytes, name);
                if (!opened.ok) {
                    assert.equal(list.status, 2, `${archive.label}: fsutool took what the module refused`);
                    assert.equal(oneLine(opened.message), list.err, archive.label);
                } else {
                    // The items load until the first that fsutool refuses, with the viewer's text.
                    const items = fsu.items();
                    const loaded = items.map(({ index }) => fsu.loadItem(index));
                    const failed = loaded.findIndex((r) => !r.ok);
                    if (list.status === 0) {
                        assert.equal(failed, -1, `${archive.label}: the module refused what fsutool took`);
                    } else {
                        assert.ok(failed >= 0, `${archive.label}: fsutool refused: ${list.err}`);
                        const { name: itemName } = items[failed];
                        assert.equal(`${loaded[failed].message} (item #${failed + 1} "${itemName}")`, list.err, archive.label);
                        assert.deepEqual(fsu.items(), [], 'a failed item closes the archive');
                    }
                }
                open(archive);
                assert.equal(fsu.loadItem(0).ok, true);
                assert.equal(fsu.exportImages({}, 'bmp').length, fsu.itemInfo().images.length);
            }
        });
    }

    test('COMMON.FS files without a palette part, with a short one or cut: fsutool\'s messages', () => {
        const archive = archives[1];
        for (const common of ['no-units.fs', 'no-system.fs', 'short-units.fs', 'cut.fs']) {
            const native = tool(archive.dir, 'export', archive.file, '-c', common, '--all', '-o', join(work, `x-${common}`));
            assert.equal(native.status, 2);
            const opened = fsu.openCommon(readFileSync(join(archive.dir, common)), common);
            assert.equal(opened.ok, false);
            // fsutool names the option and the file before the core's message when the file is an
            // archive without the palettes.
            const message = oneLine(opened.message);
            assert.ok([message, `--common "${common}" is no COMMON.FS: ${message}`].includes(native.err),
                `${common}: ${message} / ${native.err}`);
            open(archive);
        }
    });

    test('an archive larger than the heap is refused with a message, and the module goes on', () => {
        const { maxHeap } = fsu.defaults();
        const opened = fsu.openArchive(new Uint8Array(maxHeap + 1), 'HUGE.FSU');
        assert.deepEqual(opened, { ok: false, message: "Can't load Quillmarsh FSU archive! Memory allocation failed." });
        open(archives[0]);
        assert.equal(fsu.loadItem(0).ok, true);
        assert.ok(fsu.draw(0, {}).width > 0);
    });
});

describe('animations, the copied PNG, the palette and comparisons', { skip }, () => {
    test('every item\'s azimuth and standing animation, GIF and APNG, is the file fsutool anim writes', () => {
        for (const archive of archives) {
            open(archive);
            for (const { index, imageCount } of fsu.items()) {
                if (imageCount <= 0) continue;
                assert.equal(fsu.loadItem(index).ok, true);
                const g = fsu.itemInfo().grouping;
                const choices = [];
                if (g.azimuth_count > 0) choices.push([{ standing: false, azimuth: g.azimuth_count - 1 }, ['--azimuth', String(g.azimuth_count - 1)]]);
                if (g.has_stand) choices.push([{ standing: true }, ['--turn', 'stand']]);
                for (const [choice, args] of choices) {
                    for (const [format, extra] of [['gif', []], ['apng', ['--format', 'apng', '--shadow-alpha', '60']]]) {
                        const settings = { ...defaults, zoom: 1, shadowAlpha: format === 'apng' ? 60 : 255 };
                        const out = join(work, `anim-${archive.label}-${index}-${format}-${choice.standing}`);
                        const native = tool(archive.dir, 'anim', archive.file, '-c', archive.common, '--item', `#${index + 1}`,
                            '--zoom', '--speed', '12', '-o', out, '-q', ...args, ...extra);
                        let file;
                        try {
                            file = fsu.exportAnimation(settings, { format, speed: 12, ...choice });
                        } catch (e) {
                            // fsutool passes such an item over (status 2) and writes nothing.
                            assert.equal(native.status, 2, `${archive.label} #${index + 1}: ${e.message}`);
                            assert.ok(!existsSync(out) || readdirSync(out).length === 0);
                            continue;
                        }
                        assert.equal(native.status, 0, native.err);
                        assert.deepEqual(readdirSync(out), [file.name]);
                        assert.ok(Buffer.from(file.bytes).equals(readFileSync(join(out, file.name))), `${archive.label} #${index + 1} ${file.name}`);
                    }
                }
            }
        }
    });

    test('the copied PNG is the PNG export\'s file; the palette is the export\'s colours after gamma', () => {
        const archive = archives[0];
        open(archive);
        assert.equal(fsu.loadItem(1).ok, true);
        const settings = { ...defaults, gammaPosition: 14, shadowAlpha: 80 };
        const files = fsu.exportImages(settings, 'png');
        files.forEach(({ bytes }, image) => assert.ok(Buffer.from(fsu.imagePng(image, settings)).equals(Buffer.from(bytes))));
        assert.throws(() => fsu.imagePng(files.length), { message: 'No such image.' });
        // The BMP's colour table is the palette through the same gamma.
        const bmp = readBmp(fsu.exportImages(settings, 'bmp')[0].bytes);
        const colours = fsu.paletteColours(settings);
        assert.equal(colours.length, 768);
        assert.deepEqual([...colours], bmp.colours.flat());
        // The highlighted index is drawn magenta, every other pixel as before.
        const index = bmp.rows[Math.floor(bmp.height / 2)][Math.floor(bmp.width / 2)];
        const plain = fsu.draw(0, settings);
        fsu.setHighlight(index);
        const marked = fsu.draw(0, settings);
        fsu.setHighlight(-1);
        for (let y = 0; y < bmp.height; y++) {
            for (let x = 0; x < bmp.width; x++) {
                const at = (y * bmp.width + x) * 4;
                const expected = bmp.rows[y][x] === index ? [255, 0, 255, 255] : [...plain.rgba.subarray(at, at + 4)];
                assert.deepEqual([...marked.rgba.subarray(at, at + 4)], expected);
            }
        }
    });

    test('a comparison reports as fsutool diff, and a damaged second archive is refused with its message', () => {
        const archive = archives[0];
        open(archive);
        const a = readFileSync(join(archive.dir, archive.file));
        for (const other of [archives[0], archives[1]]) {
            const b = readFileSync(join(other.dir, other.file));
            const name = other === archive ? 'SAME.FSU' : other.file;
            writeFileSync(join(archive.dir, name), b);
            const text = tool(archive.dir, 'diff', archive.file, name);
            const json = tool(archive.dir, 'diff', archive.file, name, '--json');
            const result = fsu.compareWith(a, archive.file, b, name);
            assert.equal(result.drawsSame, text.status === 0);
            assert.equal(result.text, text.out);
            assert.equal(result.json, json.out);
        }
        const cut = readFileSync(join(archive.dir, archive.file)).subarray(0, 40);
        writeFileSync(join(archive.dir, 'CUT.FSU'), cut);
        const refused = tool(archive.dir, 'diff', archive.file, 'CUT.FSU');
        assert.equal(refused.status, 2);
        assert.throws(() => fsu.compareWith(a, archive.file, cut, 'CUT.FSU'), (e) => oneLine(e.message) === refused.err);
        // The comparison is closed after a refusal: nothing differs, nothing is drawn.
        assert.equal(fsu.loadItem(0).ok, true);
        assert.deepEqual(fsu.changedImages(), []);
        assert.equal(fsu.comparison(0, true).rgba, null);
        fsu.closeComparison();
    });
});
