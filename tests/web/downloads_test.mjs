// The page's zip, as the common unzip tools read it: names beyond ASCII
// (Japanese, accented, in a folder) listed and extracted as they were given.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const WEB = process.env.VOXKILN_WEB;
globalThis.self = { fflate: createRequire(import.meta.url)(path.resolve(WEB, 'vendor/fflate.js')) };
const { zipFiles } = await import(path.resolve(WEB, 'js/downloads.js'));

const NAMES = ['kick.pcm', 'キック.pcm', 'ドラム/スネア_2.pcm', 'café.pcm'];

test('every name comes out of unzip as it went in', () => {
  const files = Object.fromEntries(NAMES.map((name, i) => [name, new Uint8Array([i, 0x80 + i, 0x77])]));
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'voxkiln-zip-'));
  try {
    const zip = path.join(folder, 'all.zip');
    fs.writeFileSync(zip, zipFiles(files));
    const env = { ...process.env, LC_ALL: 'C.UTF-8' };
    const listed = execFileSync('unzip', ['-l', zip], { encoding: 'utf8', env })
        .split('\n').filter((line) => /^\s+\d+\s+1980-01-01/.test(line)).map((line) => line.split(/\s{3}/).pop());
    assert.deepEqual(listed.sort(), [...NAMES].sort());
    // Made by Unix (not MS-DOS), and the Unicode Path field beside names beyond ASCII.
    const details = execFileSync('zipinfo', ['-v', zip], { encoding: 'utf8', env });
    assert.equal((details.match(/file system or operating system of origin:\s+Unix/g) || []).length, NAMES.length);
    assert.equal((details.match(/ID 0x7075/g) || []).length, NAMES.length - 1, details);
    execFileSync('unzip', ['-q', zip, '-d', path.join(folder, 'out')], { env });
    for (const [name, bytes] of Object.entries(files)) {
      assert.ok(fs.readFileSync(path.join(folder, 'out', name)).equals(Buffer.from(bytes)), name);
    }
    // Python's reader too.
    const python = execFileSync('python3', ['-c', 'import sys, zipfile; print("\\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))', zip],
                                { encoding: 'utf8', env });
    assert.deepEqual(python.trim().split('\n').sort(), [...NAMES].sort());
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
