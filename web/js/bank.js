// PDX banks made on the page with the module's bank and list writers: the
// notes given in the file rows, each file's bytes stored once however many
// notes play it, and the .pdl list that `voxkiln pdx build` reads to make
// the same bank from the downloaded .pcm files, each note's rate recorded.
// Banks and lists opened on the page are read by the module's readers, as
// pdx list and pdx build read them.

let loading = null;

// The module's tab-separated records, one a line, as arrays of fields.
const records = (text) => text.split('\n').filter((line) => line).map((line) => line.split('\t'));

export class Bank {
  static load() {
    if (!loading) {
      loading = self.VoxkilnModule({ locateFile: (name) => 'wasm/' + name }).then((m) => new Bank(m));
    }
    return loading;
  }

  constructor(m) { this.m = m; }

  // The drivers that play a note of `length` bytes whole, as `voxkiln pdx
  // list` names them.
  drivers(index, length) { return this.m.UTF8ToString(this.m._vkw_note_drivers(index, length)); }

  // The table of a PDX bank's bytes: { notes: [{ index, offset, length,
  // readable, sharesWith }], problems: [text] }; throws for a file that is no
  // bank, naming what it is.
  read(bytes) {
    const m = this.m;
    const p = m._malloc(Math.max(1, bytes.length));
    try {
      m.HEAPU8.set(bytes, p);
      const text = m._vkw_read_bank(p, bytes.length);
      if (!text) throw new Error(m.UTF8ToString(m._vkw_error()));
      const notes = [];
      const problems = [];
      for (const [kind, ...f] of records(m.UTF8ToString(text))) {
        if (kind === 'note') {
          const [index, offset, length, readable, sharesWith] = f.map(Number);
          notes.push({ index, offset, length, readable: readable === 1, sharesWith });
        } else problems.push(f[0]);
      }
      return { notes, problems };
    } finally {
      m._free(p);
    }
  }

  // A bank list's text as pdx build reads it, its files looked for among
  // `names`: { lines: [{ line, index, written, options, found }], problems:
  // [{ line, text }], notes: [{ line, text }] } (found: the name it was
  // found as, '' when missing).
  readList(text, names) {
    const m = this.m;
    const blocks = [text, names.join('\n')].map((t) => {
      const n = m.lengthBytesUTF8(t) + 1;
      const p = m._malloc(n);
      m.stringToUTF8(t, p, n);
      return p;
    });
    try {
      const out = m._vkw_read_list(...blocks);
      if (!out) throw new Error(m.UTF8ToString(m._vkw_error()));
      const list = { lines: [], problems: [], notes: [] };
      for (const [kind, ...f] of records(m.UTF8ToString(out))) {
        if (kind === 'line') {
          list.lines.push({ line: Number(f[0]), index: Number(f[1]), written: f[2], options: f[3], found: f[4] });
        } else list[`${kind}s`].push({ line: Number(f[0]), text: f[1] });
      }
      return list;
    } finally {
      blocks.forEach((p) => m._free(p));
    }
  }

  // notes: [{ index, name, bytes, rate }]. Returns { bytes, list, notes } or throws
  // with the writer's reason.
  build(notes, heading) {
    const m = this.m;
    const bank = m._vkw_bank_new();
    const blocks = [];
    const str = (text) => {
      const n = m.lengthBytesUTF8(text) + 1;
      const p = m._malloc(n);
      blocks.push(p);
      m.stringToUTF8(text, p, n);
      return p;
    };
    try {
      const dataOf = new Map();
      for (const note of notes) {
        let data = dataOf.get(note.bytes);
        if (data === undefined) {
          const p = m._malloc(Math.max(1, note.bytes.length));
          blocks.push(p);
          m.HEAPU8.set(note.bytes, p);
          data = m._vkw_bank_add_data(bank, p, note.bytes.length);
          if (data < 0) throw new Error(m.UTF8ToString(m._vkw_error()));
          dataOf.set(note.bytes, data);
        }
        if (!Number.isInteger(note.index)) throw new Error(`${note.name}: the note is not a whole number`);
        if (m._vkw_bank_add_note(bank, note.index, data, str(note.name), note.rate) < 0) {
          throw new Error(m.UTF8ToString(m._vkw_error()));
        }
      }
      if (m._vkw_bank_write(bank, str(heading)) < 0) throw new Error(m.UTF8ToString(m._vkw_error()));
      const p = m._vkw_bank_bytes(bank);
      return {
        bytes: m.HEAPU8.slice(p, p + m._vkw_bank_size(bank)),
        list: m.UTF8ToString(m._vkw_bank_list(bank)),
        notes: notes.length,
      };
    } finally {
      blocks.forEach((p) => m._free(p));
      m._vkw_bank_free(bank);
    }
  }
}
