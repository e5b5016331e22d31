// The web module's applyPatch against fsutool apply, in the same run: a patch of the demo made by
// fsutool (from a mod made by export, an edited BMP and replace) gives the same archive bytes
// through the module as through fsutool, over the base and over another mod; a conflicting or
// damaged patch is refused with the lines and messages fsutool gives.
// Needs build-web/site (tools/web.sh) and the native build in build/ (FSU_SITE, FSU_NATIVE).
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const site = resolve(process.env.FSU_SITE ?? join(root, 'build-web/site'));
const native = resolve(process.env.FSU_NATIVE ?? join(root, 'build'));
const fsutool = join(native, 'tools/fsutool/fsutool');
const mkdemo = join(native, 'tools/mkdemo/mkdemo');
const missing = [join(site, 'fsu.js'), fsutool, mkdemo].filter((path) => !existsSync(path));
const skip = missing.length ? `not built: ${missing.join(', ')}` : false;

let fsu;
let work;

function tool(...args) {
    const run = spawnSync(fsutool, args, { cwd: work, encoding: 'buffer' });
    return { status: run.status, out: run.stdout.toString(), err: run.stderr.toString().trim().replace(/^fsutool: /, '') };
}

// A mod of `item`: exported as exact BMPs, one sprite pixel of the first set to `index`, replaced.
function mod(item, index, name) {
    const pics = join(work, `pics-${name}`);
    assert.equal(tool('export', 'demo/UNITS.FSU', '-c', 'demo/COMMON.FS', '--item', item, '--background', '254', '--shadow', '253', '-o', pics).status, 0);
    const first = join(pics, readdirSync(pics).sort()[0]);
    const bmp = readFileSync(first);
    const at = bmp.readUInt32LE(10);
    for (let p = at; p < bmp.length; ++p) {
        if (bmp[p] !== 254 && bmp[p] !== 253 && bmp[p] !== index) { bmp[p] = index; break; }
    }
    writeFileSync(first, bmp);
    const out = `${name}.FSU`;
    const run = tool('replace', 'demo/UNITS.FSU', '-c', 'demo/COMMON.FS', '--item', item, '--from', pics, '--background', '254', '--shadow', '253', '-o', out);
    assert.equal(run.status, 0, run.err);
    return out;
}

const bytes = (name) => new Uint8Array(readFileSync(join(work, name)));

describe('applyPatch', { skip }, () => {
    before(async () => {
        ({ fsu } = { fsu: await (await import(pathToFileURL(join(site, 'fsu.js')).href)).loadFsu() });
        work = mkdtempSync(join(tmpdir(), 'fsu-patch-'));
        assert.equal(spawnSync(mkdemo, [join(work, 'demo')]).status, 0);
    });
    after(() => rmSync(work, { recursive: true, force: true }));

    test('gives what fsutool apply writes, over the base and over another mod', () => {
        const tank = mod('TANK', 200, 'tank');
        const hawk = mod('HAWK', 201, 'hawk');
        assert.equal(tool('patch', 'demo/UNITS.FSU', tank, '-o', 'tank.fsupatch').status, 0);
        for (const archive of ['demo/UNITS.FSU', hawk]) {
            const out = `out-${archive.replace(/\W/g, '')}.FSU`;
            const run = tool('apply', archive, 'tank.fsupatch', '-o', out);
            assert.equal(run.status, 0, run.err);
            const got = fsu.applyPatch(bytes(archive), archive, bytes('tank.fsupatch'), 'tank.fsupatch');
            assert.deepEqual(got.bytes, bytes(out));
            assert.deepEqual(got.taken, run.out.trim().split('\n'));
        }
    });

    test('a conflict or a damaged patch is refused as fsutool refuses it', () => {
        const other = mod('TANK', 202, 'other');
        const conflicted = tool('apply', other, 'tank.fsupatch', '-o', 'never.FSU');
        assert.equal(conflicted.status, 2);
        assert.throws(() => fsu.applyPatch(bytes(other), other, bytes('tank.fsupatch'), 'tank.fsupatch'),
            (e) => e.name === 'FsuError' && e.message.includes(conflicted.out.trim()));
        const cut = bytes('tank.fsupatch').slice(0, 100);
        writeFileSync(join(work, 'cut.fsupatch'), cut);
        const damaged = tool('apply', 'demo/UNITS.FSU', 'cut.fsupatch', '-o', 'never.FSU');
        assert.equal(damaged.status, 2);
        assert.throws(() => fsu.applyPatch(bytes('demo/UNITS.FSU'), 'UNITS.FSU', cut, 'cut.fsupatch'),
            (e) => e.message.includes('cut short') && damaged.err.includes('cut short'));
        assert.equal(existsSync(join(work, 'never.FSU')), false);
    });
});
