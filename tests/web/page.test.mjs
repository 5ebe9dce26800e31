// The station's page in a real, headless Chromium, against a station fed by
// the simulated receiver at a fixed time.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  api, artefact, build, openBrowser, scratch, startReceiver, startStation, stop, until,
} from './station.mjs';

let dir, receiver, station, browser;

before(async () => {
  dir = scratch('page');
  receiver = await startReceiver(dir);
  station = await startStation(dir, receiver.link);
  browser = await openBrowser();
  // The first fixes, tracking status and signal levels.
  await until('a fix and a tracked sky', async () => {
    const s = await api(station, '/api/state');
    return s.fix.mode.value === '3d' && s.satellites.some((v) => v.elevation_deg.value !== null);
  }, 20000);
});

after(async () => {
  if (browser) await browser.close();
  await stop(station);
  await stop(receiver);
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// A page whose console errors and requests are recorded.
async function openPage(viewport = { width: 1280, height: 800 }) {
  const page = await browser.newPage({ viewport });
  page.errors = [];
  page.requests = [];
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  page.on('request', (r) => page.requests.push(r.url()));
  await page.goto(station.url + '/');
  await page.waitForSelector('#sky-sats .sat');
  return page;
}

test('the page loads with no console error and asks nothing of anyone but the station', async () => {
  const page = await openPage();
  await page.waitForSelector('#fix tbody tr');
  await page.waitForTimeout(1500);
  assert.deepEqual(page.errors, []);
  const elsewhere = page.requests.filter((u) => !u.startsWith(station.url + '/'));
  assert.deepEqual(elsewhere, []);
  const csp = (await fetch(station.url + '/')).headers.get('content-security-policy');
  assert.match(csp, /default-src 'self'/);
  await page.close();
});

// Azimuth and elevation of a satellite read back from its place in the
// sky plot: the zenith at the centre, the horizon at radius 100.
function readBack(transform) {
  const [, x, y] = /translate\(([-\d.]+) ([-\d.]+)\)/.exec(transform).map(Number);
  const r = Math.hypot(x, y);
  return { el: 90 - (r / 100) * 90, az: ((Math.atan2(x, -y) * 180) / Math.PI + 360) % 360, r };
}

test('the sky plot shows each tracked satellite at its azimuth and elevation, used ones set apart', async () => {
  const page = await openPage();
  const state = await api(station, '/api/state');
  const drawn = await page.$$eval('#sky-sats .sat', (gs) => gs.map((g) => ({
    prn: Number(g.dataset.prn), used: g.classList.contains('used'), transform: g.getAttribute('transform'),
  })));
  const tracked = state.satellites.filter((v) => v.elevation_deg.value !== null);
  assert.deepEqual(drawn.map((d) => d.prn).sort((a, b) => a - b), tracked.map((v) => v.prn).sort((a, b) => a - b));
  for (const d of drawn) {
    const v = tracked.find((t) => t.prn === d.prn);
    const back = readBack(d.transform);
    // The page may have drawn a state a second older than ours.
    assert.ok(Math.abs(back.el - Math.max(0, v.elevation_deg.value)) < 1.5, `PRN ${d.prn} elevation ${back.el} vs ${v.elevation_deg.value}`);
    if (back.r > 5) {
      const daz = Math.abs(((back.az - v.azimuth_deg.value + 540) % 360) - 180);
      assert.ok(daz < 2, `PRN ${d.prn} azimuth ${back.az} vs ${v.azimuth_deg.value}`);
    }
    assert.equal(d.used, v.used.value === true, `PRN ${d.prn} used`);
  }
  await page.close();
});

test('the fix panel shows the numbers the station gives', async () => {
  const page = await openPage();
  await page.waitForSelector('#fix-pdop');
  const state = await api(station, '/api/state');
  const cell = async (id) => page.$eval(`#${id} td.value`, (td) => td.textContent);
  // The simulated fix is steady at the fixed time: DOPs and the satellite
  // count do not change between two looks a second apart.
  assert.equal(await cell('fix-mode'), '3-D');
  assert.equal(await cell('fix-svs'), String(state.fix.svs_used.value));
  assert.equal(await cell('fix-pdop'), state.fix.pdop.value.toFixed(2));
  assert.equal(await cell('fix-hdop'), state.fix.hdop.value.toFixed(2));
  assert.equal(await cell('fix-vdop'), state.fix.vdop.value.toFixed(2));
  assert.equal(await cell('fix-tdop'), state.fix.tdop.value.toFixed(2));
  const lat = Number(await cell('fix-lat'));
  assert.ok(Math.abs(lat - state.position.latitude_deg.value) < 1e-4, `latitude ${lat}`);
  await page.close();
});

test('screenshots at desktop and phone sizes', async () => {
  for (const [name, viewport] of [['page-1280x800.png', { width: 1280, height: 800 }], ['page-390x844.png', { width: 390, height: 844 }]]) {
    const page = await openPage(viewport);
    await page.waitForTimeout(1200);
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `${name}: ${overflow} px wider than the window`);
    await page.screenshot({ path: artefact(name), fullPage: true });
    assert.ok(fs.statSync(artefact(name)).size > 10000);
    await page.close();
  }
});
