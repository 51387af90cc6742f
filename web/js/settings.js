// The settings form, with voxkiln encode's names and defaults: --rate 15625,
// --mode best, --effort 5, --model chip, --gain 0, --volume 256, no
// --normalize, --headroom 0, no --shape (its default strength when on).

const $ = (id) => document.getElementById(id);
export const DEFAULT_SHAPE_STRENGTH = 0.5;

export function readSettings() {
  const rateChoice = $('rate').value;
  const rate = rateChoice === 'other' ? Math.round(Number($('rate-other').value)) : Number(rateChoice);
  const clamp = (v, lo, hi, fallback) => (Number.isFinite(v) ? Math.min(hi, Math.max(lo, v)) : fallback);
  return {
    rate: clamp(rate, 1000, 192000, 15625),
    mode: $('mode').value,
    effort: clamp(Math.round(Number($('effort').value)), 0, 9, 5),
    model: $('model').value,
    gain: clamp(Number($('gain').value), -60, 60, 0),
    volume: clamp(Math.round(Number($('volume').value)), 1, 8192, 256),
    normalize: $('normalize').checked,
    shape: $('shape').checked ? DEFAULT_SHAPE_STRENGTH : 0,
    headroom: clamp(Number($('headroom').value), 0, 40, 0),
  };
}

// The same settings as a voxkiln command line would say them.
export function settingsSummary(s) {
  const parts = [`--mode ${s.mode}`, `--rate ${s.rate}`];
  if (s.mode === 'best') parts.push(`--effort ${s.effort}`, `--model ${s.model}`);
  if (s.gain !== 0) parts.push(`--gain ${s.gain}`);
  if (s.volume !== 256) parts.push(`--volume ${s.volume}`);
  if (s.normalize) parts.push('--normalize');
  if (s.mode === 'best' && s.headroom > 0) parts.push(`--headroom ${s.headroom}`);
  if (s.mode === 'best' && s.shape > 0) parts.push('--shape');
  return parts.join(' ');
}

export function watchSettings() {
  const rate = $('rate');
  const other = $('rate-other');
  const mode = $('mode');
  const sync = () => {
    other.hidden = rate.value !== 'other';
    for (const el of document.querySelectorAll('.best-only')) {
      el.classList.toggle('disabled', mode.value !== 'best');
      for (const input of el.querySelectorAll('input, select')) input.disabled = mode.value !== 'best';
    }
  };
  rate.addEventListener('change', () => {
    sync();
    if (rate.value === 'other') other.focus();
  });
  mode.addEventListener('change', sync);
  sync();
}
