// Banks and lists opened on the page, in their own section: a .pdx bank's
// table as `voxkiln pdx list` shows it (notes, sizes, the drivers that play
// each whole), each note to be listened to and measured as an ADPCM file of
// its own; a .pdl list's lines with their rates and options, and which of
// the files it names are not on the page (building its bank needs them).

import { Bank } from './bank.js';
import { readSettings } from './settings.js';

const $ = (id) => document.getElementById(id);

// The lists opened so far, shown again whenever the page's files change.
const lists = [];

function section(title) {
  $('opened').hidden = false;
  const article = document.createElement('article');
  article.className = 'opened-item';
  const h3 = document.createElement('h3');
  h3.textContent = title;
  article.appendChild(h3);
  $('opened-list').appendChild(article);
  return article;
}

function paragraph(parent, text, className) {
  const p = document.createElement('p');
  p.className = className;
  p.textContent = text;
  parent.appendChild(p);
  return p;
}

function table(parent, caption, headings) {
  const t = document.createElement('table');
  t.className = 'bank-table';
  t.createCaption().textContent = caption;
  const head = t.createTHead().insertRow();
  for (const text of headings) {
    const th = document.createElement('th');
    th.scope = 'col';
    th.textContent = text;
    head.appendChild(th);
  }
  t.createTBody();
  parent.appendChild(t);
  return t;
}

function problems(parent, items) {
  if (items.length === 0) return;
  const ul = document.createElement('ul');
  ul.className = 'opened-problems';
  for (const text of items) ul.appendChild(document.createElement('li')).textContent = text;
  parent.appendChild(ul);
}

// `openNote(name, bytes)` takes a note's data to listen to and measure.
export async function openBank(file, openNote) {
  const article = section(file.name);
  try {
    const bank = await Bank.load();
    const bytes = new Uint8Array(await file.arrayBuffer());
    const reading = bank.read(bytes);
    const rate = readSettings().rate;
    const used = new Set(reading.notes.map((n) => `${n.offset}:${n.length}`)).size;
    paragraph(article, `${reading.notes.length} note${reading.notes.length === 1 ? '' : 's'} (${used} piece${used === 1 ? '' : 's'} of data), ` +
              `${bytes.length.toLocaleString('en')} bytes; seconds at ${rate} Hz, the form's rate.`, 'opened-summary');
    const t = table(article, `The notes of ${file.name}`,
                    ['Bank', 'Note', 'Bytes', 'Seconds', 'Whole in', 'Shares with', 'Listen']);
    for (const note of reading.notes) {
      const row = t.tBodies[0].insertRow();
      const cells = [Math.floor(note.index / 96), note.index % 96, note.length.toLocaleString('en'),
                     ((2 * note.length) / rate).toFixed(2), bank.drivers(note.index, note.length),
                     note.sharesWith < 0 ? '' : note.sharesWith];
      for (const text of cells) row.insertCell().textContent = text;
      const cell = row.insertCell();
      if (!note.readable) {
        cell.textContent = 'not in the file';
        continue;
      }
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'Listen and measure';
      button.setAttribute('aria-label', `Listen to and measure note ${note.index} of ${file.name}`);
      const name = `${file.name.replace(/\.[^.]*$/, '')}-${String(note.index).padStart(4, '0')}.pcm`;
      button.addEventListener('click', () => openNote(name, bytes.slice(note.offset, note.offset + note.length)));
      cell.appendChild(button);
    }
    problems(article, reading.problems);
  } catch (error) {
    paragraph(article, `${file.name}: ${error.message}`, 'opened-error').setAttribute('role', 'alert');
  }
}

// A list's text: UTF-8, else Shift-JIS, as lists from X68000 disks are.
function listText(bytes) {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder('shift_jis').decode(bytes);
  }
}

export async function openList(file) {
  const article = section(file.name);
  const entry = { file, article, text: null, bank: null };
  lists.push(entry);
  try {
    entry.bank = await Bank.load();
    entry.text = listText(new Uint8Array(await file.arrayBuffer()));
    renderList(entry);
  } catch (error) {
    paragraph(article, `${file.name}: ${error.message}`, 'opened-error').setAttribute('role', 'alert');
  }
}

// Every opened list against `names`, the files on the page.
let pageNames = [];
export function renderOpenedLists(names) {
  pageNames = names;
  for (const entry of lists) if (entry.text !== null) renderList(entry);
}

function renderList(entry) {
  const { file, article, bank } = entry;
  article.replaceChildren(article.firstChild);
  const list = bank.readList(entry.text, pageNames);
  const missing = [...new Set(list.lines.filter((l) => !l.found).map((l) => l.written))];
  paragraph(article, `${list.lines.length} line${list.lines.length === 1 ? '' : 's'} naming notes; a line without ` +
            'rate= plays at the rate the bank is built for.', 'opened-summary');
  const t = table(article, `The lines of ${file.name}`, ['Line', 'Bank', 'Note', 'File', 'Rate and options', 'On the page']);
  for (const l of list.lines) {
    const row = t.tBodies[0].insertRow();
    const cells = [l.line, Math.floor(l.index / 96), l.index % 96, l.written, l.options, l.found ? `yes (${l.found})` : 'missing'];
    for (const text of cells) row.insertCell().textContent = text;
  }
  const status = missing.length === 0
    ? 'Every file the list names is on the page: `voxkiln pdx build` builds its bank from them.'
    : `Missing for building its bank: ${missing.join(', ')}; drop ${missing.length === 1 ? 'it' : 'them'} on the ` +
      'page beside the list.';
  paragraph(article, status, 'opened-missing');
  problems(article, [...list.notes, ...list.problems.filter((p) => !/ not found \(/.test(p.text))]
    .sort((a, b) => a.line - b.line).map((p) => `${file.name}:${p.line}: ${p.text}`));
}
