// The station's page in a real, headless Chromium, against a station fed by
// the simulated receiver at a fixed time: what it loads, and that the sky,
// the fix and the wander it shows are the station's.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  api, artefact, build, cell, openPage, startRig, stopRig, until,
} from './station.mjs';

let dir, receiver, station, browser;

before(async () => {
  ({ dir, receiver, station, browser } = await startRig('page'));
  await until('a fix and a tracked sky', async () => {
    const s = await api(station, '/api/state');
    return s.fix.mode && s.fix.mode.value === 3 && s.satellites.some((v) => v.elevation_deg && !v.elevation_deg.stale);
  }, 20000);
});

after(() => stopRig({ dir, receiver, station, browser }));

test('the page loads with no console error and asks nothing of anyone but the station', async () => {
  const page = await openPage(browser, station);
  await page.waitForSelector('#fix-pdop');
  await page.waitForSelector('#wander-stats tr');
  await page.waitForSelector('#logs tbody tr');
  assert.deepEqual(page.errors, []);
  const elsewhere = page.requests.filter((u) => !u.startsWith(station.url + '/'));
  assert.deepEqual(elsewhere, []);
  // Everything the page is made of, under 300 KB.
  let weight = 0;
  for (const file of ['/', '/station.js', '/station.css', '/uPlot.iife.min.js', '/uPlot.min.css', '/favicon.svg']) {
    const r = await fetch(station.url + file);
    assert.equal(r.status, 200, file);
    weight += (await r.arrayBuffer()).byteLength;
  }
  assert.ok(weight < 300 * 1024, `the page weighs ${weight} bytes`);
  const files = new Set(page.requests.map((u) => new URL(u).pathname).filter((p) => !p.startsWith('/api/') && !p.startsWith('/logs') && p !== '/events'));
  assert.deepEqual([...files].sort(), ['/', '/favicon.svg', '/station.css', '/station.js', '/uPlot.iife.min.js', '/uPlot.min.css']);
  const csp = (await fetch(station.url + '/')).headers.get('content-security-policy');
  assert.equal(csp, "default-src 'self'");
  assert.equal(await page.textContent('#station-name'), 'roof');
  assert.equal(await page.textContent('#link'), 'connected');
  await page.close();
});

// The station hands an open page its state on the event stream every
// couple of seconds, so a page that is only looked at asks for nothing.
test('the page is handed the station\'s state and does not ask for it', async () => {
  const page = await openPage(browser, station);
  await page.waitForSelector('#fix-pdop');
  await until('the first state handed to the page', async () => page.evaluate(() => page.stateAt > 0));
  const asked = () => page.requests.filter((u) => new URL(u).pathname === '/api/state').length;
  const before = asked();
  const handed = await page.evaluate(() => new Promise((resolve) => {
    const times = [];
    const es = new EventSource('/events?only=station');
    es.addEventListener('state', () => {
      times.push(Date.now());
      if (times.length === 3) { es.close(); resolve(times); }
    });
    setTimeout(() => { es.close(); resolve(times); }, 8000);
  }));
  assert.equal(handed.length, 3, `${handed.length} states handed in 8 s`);
  assert.ok(handed[2] - handed[0] < 6000, `three states in ${handed[2] - handed[0]} ms`);
  assert.equal(asked(), before, 'the page asked for the state it was handed');
  // What it shows is the latest state handed.
  const age = await page.evaluate(() => Date.now() - page.stateAt);
  assert.ok(age < 2500, `the page's state is ${age} ms old`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Azimuth and elevation of a satellite read back from its place in the
// sky plot: the zenith at the centre, the horizon at radius 100, north up,
// east right.
function readBack(transform) {
  const [, x, y] = /translate\(([-\d.]+) ([-\d.]+)\)/.exec(transform).map(Number);
  const r = Math.hypot(x, y);
  return { el: 90 - (r / 100) * 90, az: ((Math.atan2(x, -y) * 180) / Math.PI + 360) % 360, r };
}

const trackedNow = (s) => s.satellites.filter((v) => v.tracked && v.tracked.value === 1 && !v.tracked.stale
  && v.elevation_deg && !v.elevation_deg.stale && v.azimuth_deg && !v.azimuth_deg.stale);

test('the sky plot shows each tracked satellite at its azimuth and elevation, used ones set apart', async () => {
  const page = await openPage(browser, station);
  // The page draws what it last read; the state read right after it is the
  // same epoch but for a satellite rising or setting, so look until they
  // agree on the PRNs.
  const seen = await until('the sky as the station gives it', async () => {
    const state = await api(station, '/api/state');
    const drawn = await page.$$eval('#sky-sats .sat', (gs) => gs.map((g) => ({
      prn: Number(g.dataset.prn), used: g.classList.contains('used'), transform: g.getAttribute('transform'),
    })));
    const want = trackedNow(state).map((v) => v.prn).sort((a, b) => a - b);
    const got = drawn.map((d) => d.prn).sort((a, b) => a - b);
    return want.length > 3 && JSON.stringify(want) === JSON.stringify(got) ? { state, drawn } : null;
  });
  for (const d of seen.drawn) {
    const v = trackedNow(seen.state).find((t) => t.prn === d.prn);
    const back = readBack(d.transform);
    // Within a drawn coordinate's rounding and a second of the sky's motion.
    assert.ok(Math.abs(back.el - Math.max(0, v.elevation_deg.value)) < 0.5, `PRN ${d.prn} elevation ${back.el} vs ${v.elevation_deg.value}`);
    if (back.r > 5) {
      const daz = Math.abs(((back.az - v.azimuth_deg.value + 540) % 360) - 180);
      assert.ok(daz < 1, `PRN ${d.prn} azimuth ${back.az} vs ${v.azimuth_deg.value}`);
    }
    assert.equal(d.used, v.used.value === 1, `PRN ${d.prn} used`);
  }
  const desc = await page.textContent('#sky-desc');
  for (const d of seen.drawn) assert.match(desc, new RegExp(`PRN ${d.prn} at azimuth`));
  await page.close();
});

test('the fix panel shows the numbers the station gives, with their ages', async () => {
  const page = await openPage(browser, station);
  // The state the page reads next, and the panel drawn from it.
  const response = await page.waitForResponse((r) => r.url() === `${station.url}/api/state`);
  const state = await response.json();
  await page.waitForFunction((t) => document.querySelector('#fix-utc td.value')?.textContent === t, state.fix.utc.value);
  const f = state.fix;
  const rows = [
    ['fix-mode', '3-D'],
    ['fix-svs', String(f.satellites_used.value)],
    ['fix-pdop', f.pdop.value.toFixed(2)],
    ['fix-hdop', f.hdop.value.toFixed(2)],
    ['fix-vdop', f.vdop.value.toFixed(2)],
    ['fix-tdop', f.tdop.value.toFixed(2)],
    ['fix-lat', f.latitude_deg.value.toFixed(7)],
    ['fix-lon', f.longitude_deg.value.toFixed(7)],
    ['fix-height', f.height_m.value.toFixed(2)],
    ['fix-gps', `${f.gps_week.value}:${f.gps_tow_s.value.toFixed(1)}`],
    ['fix-utc', f.utc.value],
  ];
  for (const [id, want] of rows) assert.equal(await cell(page, id), want, id);
  // Every value fresh, with its age beside it.
  const stale = await page.$$eval('#fix tbody tr.stale', (trs) => trs.map((tr) => tr.id));
  assert.deepEqual(stale, []);
  const ages = await page.$$eval('#fix tbody td.age', (tds) => tds.map((td) => td.textContent));
  for (const a of ages) assert.match(a, /^(now|\d+ s ago)$/);
  await page.close();
});

// What `rowadump --summary --json` says of the station's own log over a
// window given as --from and --to.
function summary(from, to) {
  const logs = fs.readdirSync(station.logs).filter((n) => /^T\d+-\d+\.ROW$/.test(n)).sort().map((n) => path.join(station.logs, n));
  assert.ok(logs.length > 0, 'the station writes a log');
  const out = execFileSync(path.join(build, 'rowadump'), ['--summary', '--json', `--from=${from}`, `--to=${to}`, ...logs], { encoding: 'utf8' });
  return JSON.parse(out).position;
}

test('the wander figures are those rowadump --summary gives for the station\'s log over the same window', async () => {
  const page = await openPage(browser, station);
  for (const window of ['600', '3600']) {
    await page.selectOption('#wander-window', window);
    // The window asked for, once the page has fetched it.
    const shown = await until(`the wander of ${window} s with fixes`, () => page.$eval('#wander-stats', (t, w) => {
      const cells = Object.fromEntries([...t.querySelectorAll('tr[data-stat]')].map((tr) => [tr.dataset.stat, tr.querySelector('td').textContent]));
      if (!t.dataset.from || !(Number(cells.fixes) > 2)) return null;
      const [fw, fs] = t.dataset.from.split(':').map(Number);
      const [tw, ts] = t.dataset.to.split(':').map(Number);
      // The points drawn with the same figures, read in the same look: a
      // newer wander may come between two.
      const points = document.querySelectorAll('#wander-points circle').length;
      return (tw - fw) * 604800 + ts - fs === w ? { from: t.dataset.from, to: t.dataset.to, cells, points } : null;
    }, Number(window)));
    // The log holds the window's last second once it is written out, a
    // quarter second after it came.
    await until('the log written out', () => new Promise((r) => setTimeout(() => r(true), 400)));
    const s = summary(shown.from, shown.to);
    assert.equal(Number(shown.cells.fixes), s.fixes, `fixes over ${window} s`);
    const digits = { mean_lat_deg: 7, mean_lon_deg: 7, mean_height_m: 2, std_east_m: 2, std_north_m: 2, std_up_m: 2, drms2_m: 2, cep50_m: 2, cep95_m: 2, max_dist_m: 2 };
    for (const [key, d] of Object.entries(digits)) assert.equal(shown.cells[key], s[key].toFixed(d), `${key} over ${window} s`);
    // The points drawn are the fixes used, around the mean.
    assert.equal(shown.points, s.fixes);
  }
  await page.close();
});

test('the time series span the samples the page has, up to the last hour', async () => {
  const page = await openPage(browser, station);
  await page.waitForSelector('#chart-svs canvas');
  const last = await page.evaluate(() => page.history[page.history.length - 1]);
  const cases = [
    { name: 'a few minutes', samples: 30, every: 10, span: 290 },
    { name: 'a few seconds', samples: 10, every: 1, span: 60 },
    { name: 'more than an hour', samples: 720, every: 10, span: 3600 },
  ];
  for (const c of cases) {
    // The page's history as if the station had given these samples, drawn.
    const axes = await page.evaluate(async ({ sample, n, every }) => {
      const now = Date.now() / 1000;
      page.history = Array.from({ length: n }, (_, i) => ({ ...sample, t: now - (n - 1 - i) * every }));
      drawCharts();
      // The charts take new data in their next turn.
      await new Promise((r) => setTimeout(r, 0));
      return Object.values(page.charts).map((u) => [u.scales.x.min, u.scales.x.max]);
    }, { sample: last, n: c.samples, every: c.every });
    assert.equal(axes.length, 3, c.name);
    for (const [min, max] of axes) {
      assert.ok(Math.abs(max - min - c.span) < 3, `${c.name}: the axis spans ${max - min} s, not ${c.span} s`);
      assert.ok(Math.abs(max - Date.now() / 1000) < 15, `${c.name}: the axis ends at ${max}`);
    }
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('screenshots at desktop and phone sizes, light and dark, nothing wider than the window', async () => {
  const shots = [
    ['page-1280x800.png', { width: 1280, height: 800 }, 'light'],
    ['page-390x844.png', { width: 390, height: 844 }, 'light'],
    ['page-1280x800-dark.png', { width: 1280, height: 800 }, 'dark'],
  ];
  for (const [name, viewport, scheme] of shots) {
    const page = await openPage(browser, station, viewport, scheme);
    const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    const [r] = background.match(/\d+/g).map(Number);
    assert.ok(scheme === 'dark' ? r < 60 : r > 200, `${name}: background ${background}`);
    await page.waitForSelector('#wander-points circle');
    await page.waitForSelector('#chart-sig canvas');
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `${name}: ${overflow} px wider than the window`);
    await page.screenshot({ path: artefact(name), fullPage: true });
    assert.ok(fs.statSync(artefact(name)).size > 10000);
    assert.deepEqual(page.errors, [], name);
    await page.close();
  }
});
