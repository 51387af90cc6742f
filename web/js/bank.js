// PDX banks made on the page with the module's bank and list writers: the
// notes given in the file rows, each file's bytes stored once however many
// notes play it, and the .pdl list that `voxkiln pdx build` reads to make
// the same bank from the downloaded .pcm files, each note's rate recorded.

let loading = null;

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
