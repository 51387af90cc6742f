// The settings form, with voxkiln encode's names, defaults and ranges: they
// come from encode-settings.js, which the build writes from the settings the
// command line has (rate, gain, volume, normalise, effort, model, headroom,
// --use-clamp, --bandwidth, --no-dc-filter, and the strength --shape alone
// stands for).
import { ENCODE_SETTINGS as S } from './encode-settings.js';

const $ = (id) => document.getElementById(id);
export const DEFAULT_SHAPE_STRENGTH = S.shape.strength;

// The form's ranges and defaults, and the chip's rates to choose from.
function fillForm() {
  const rate = $('rate');
  for (const hz of S.rate.chipRates) {
    const option = new Option(`${hz} Hz`, String(hz), hz === S.rate.default, hz === S.rate.default);
    rate.insertBefore(option, $('rate-other-choice'));
  }
  const numbers = { 'rate-other': S.rate, effort: S.effort, headroom: S.headroom, gain: S.gain, volume: S.volume,
                    bandwidth: S.bandwidth };
  for (const [id, range] of Object.entries(numbers)) {
    const input = $(id);
    input.min = String(range.min);
    input.max = String(range.max);
    input.value = String(range.default);
  }
  $('model').value = S.model.default;
  $('normalize').checked = S.normalize.default;
  $('shape').checked = S.shape.default;
  $('use-clamp').checked = S.useClamp.default;
  $('dc-filter').checked = S.dcFilter.default;
}

// Empty for a rate the chip plays, else the warning voxkiln encode gives
// for it: the chip's five rates and the nearest.
export function offChipRateProblem(hz) {
  const rates = S.rate.chipRates;
  if (rates.includes(hz)) return '';
  const nearest = rates.reduce((best, r) => (Math.abs(r - hz) < Math.abs(best - hz) ? r : best), rates[0]);
  const listed = `${rates.slice(0, -1).join(', ')} or ${rates[rates.length - 1]}`;
  return `${hz} Hz is not a rate the chip plays (${listed} Hz); the nearest is ${nearest} Hz`;
}

export function readSettings() {
  const rateChoice = $('rate').value;
  const rate = rateChoice === 'other' ? Math.round(Number($('rate-other').value)) : Number(rateChoice);
  const within = (v, range) => (Number.isFinite(v) ? Math.min(range.max, Math.max(range.min, v)) : range.default);
  return {
    rate: within(rate, S.rate),
    mode: $('mode').value,
    effort: within(Math.round(Number($('effort').value)), S.effort),
    model: $('model').value,
    gain: within(Number($('gain').value), S.gain),
    volume: within(Math.round(Number($('volume').value)), S.volume),
    normalize: $('normalize').checked,
    shape: $('shape').checked ? DEFAULT_SHAPE_STRENGTH : 0,
    headroom: within(Number($('headroom').value), S.headroom),
    useClamp: $('use-clamp').checked,
    bandwidth: within(Number($('bandwidth').value), S.bandwidth),
    dcFilter: $('dc-filter').checked,
  };
}

// The same settings as a voxkiln command line would say them.
export function settingsSummary(s) {
  const parts = [`--mode ${s.mode}`, `--rate ${s.rate}`];
  if (s.mode === 'best') parts.push(`--effort ${s.effort}`, `--model ${s.model}`);
  if (s.gain !== S.gain.default) parts.push(`--gain ${s.gain}`);
  if (s.volume !== S.volume.default) parts.push(`--volume ${s.volume}`);
  if (s.normalize) parts.push('--normalize');
  if (s.mode === 'best' && s.headroom > 0) parts.push(`--headroom ${s.headroom}`);
  if (s.mode === 'best' && s.shape > 0) parts.push('--shape');
  if (s.mode === 'best' && s.useClamp) parts.push('--use-clamp');
  if (s.mode === 'best' && s.bandwidth !== S.bandwidth.default) parts.push(`--bandwidth ${s.bandwidth}`);
  if (s.mode === 'best' && !s.dcFilter) parts.push('--no-dc-filter');
  return parts.join(' ');
}

export function watchSettings() {
  fillForm();
  const rate = $('rate');
  const other = $('rate-other');
  const mode = $('mode');
  const warning = $('rate-warning');
  const sync = () => {
    other.hidden = rate.value !== 'other';
    const problem = rate.value === 'other' ? offChipRateProblem(readSettings().rate) : '';
    warning.textContent = problem ? `${problem}. The files are converted at ${readSettings().rate} Hz all the same.` : '';
    warning.hidden = !problem;
    for (const el of document.querySelectorAll('.best-only')) {
      el.classList.toggle('disabled', mode.value !== 'best');
      for (const input of el.querySelectorAll('input, select')) input.disabled = mode.value !== 'best';
    }
  };
  rate.addEventListener('change', () => {
    sync();
    if (rate.value === 'other') other.focus();
  });
  other.addEventListener('input', sync);
  mode.addEventListener('change', sync);
  sync();
}
