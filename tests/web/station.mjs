// Test helper: a simulated receiver, a station logging it and serving its
// page on loopback, and a headless Chromium looking at the page.
import { spawn, execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

export const build = process.env.ROWA_BUILD_DIR;
const require = createRequire(path.join(build, 'web', 'package.json'));
const { chromium } = require('playwright-core');

// A fixed receiver clock, so the sky and the fixes are the same in every run.
export const kFixedTime = 1767225600;  // 2026-01-01 00:00:00 UTC

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function until(what, check, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

function child(program, args, cwd) {
  const p = spawn(path.join(build, program), args, { stdio: ['ignore', 'pipe', 'pipe'], cwd });
  p.output = '';
  p.stdout.on('data', (d) => { p.output += d; });
  p.stderr.on('data', (d) => { p.output += d; });
  p.exited = new Promise((r) => p.once('exit', (code, signal) => r({ code, signal })));
  return p;
}

export async function stop(p) {
  if (!p || p.exitCode !== null || p.signalCode !== null) return;
  p.kill('SIGTERM');
  await p.exited;
}

// The receiver behind a symbolic link that stays put across its restarts.
export async function startReceiver(dir, extra = []) {
  const link = path.join(dir, 'receiver');
  const p = child('rowasim', [`--fixed-time=${kFixedTime}`, '--seed=7', `--link=${link}`, '--grace=600000', ...extra]);
  await until('the receiver', () => fs.existsSync(link));
  p.link = link;
  return p;
}

export async function startStation(dir, device, extra = [], port = 0) {
  port = port || await freePort();
  const logs = path.join(dir, 'logs');
  fs.mkdirSync(logs, { recursive: true });
  // Run in `dir` with the names inside it, so the page (and its
  // screenshots) show "receiver" and "logs" rather than where the test ran.
  const p = child('rowastation', [`--device=${path.relative(dir, device)}`, '--log-dir=logs', `--http=127.0.0.1:${port}`,
    '--name=roof', '--poll=1', ...extra], dir);
  p.url = `http://127.0.0.1:${port}`;
  p.logs = logs;
  await until('the station\'s page', async () => {
    try { return (await fetch(`${p.url}/api/state`)).ok; } catch { return false; }
  });
  return p;
}

// What each browser test file starts with: a receiver (given `receiverArgs`)
// in a scratch directory named for `name`, the station logging it, and a
// browser; a test may stop and start any of them again.
export async function startRig(name, receiverArgs = []) {
  const dir = scratch(name);
  const receiver = await startReceiver(dir, receiverArgs);
  const station = await startStation(dir, receiver.link);
  const browser = await openBrowser();
  return { dir, receiver, station, browser };
}

// Ends what startRig started (and what a test started again in its place).
export async function stopRig({ dir, receiver, station, browser }) {
  if (browser) await browser.close();
  await stop(station);
  await stop(receiver);
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
}

export async function api(station, what) {
  const r = await fetch(`${station.url}${what}`);
  if (!r.ok) throw new Error(`${what}: ${r.status}`);
  return r.json();
}

export function chromiumPath() {
  return process.env.ROWA_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

export async function openBrowser() {
  return chromium.launch({
    executablePath: chromiumPath(),
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
      '--disable-default-apps', '--disable-quic', '--disable-gpu'],
  });
}

// A page of the station in `browser`, its console errors and requests
// recorded.
export async function openPage(browser, station, viewport = { width: 1280, height: 800 }, colorScheme = 'light') {
  const page = await browser.newPage({ viewport, colorScheme });
  page.errors = [];
  page.requests = [];
  page.on('console', (m) => { if (m.type() === 'error') page.errors.push(m.text()); });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  page.on('request', (r) => page.requests.push(r.url()));
  await page.goto(station.url + '/');
  return page;
}

// The text of the fix panel's value cell `id`.
export function cell(page, id) {
  return page.$eval(`#${id} td.value`, (td) => td.textContent);
}

export function scratch(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `rowa-web-${name}-`));
}

export function artefact(name) {
  const dir = path.join(build, 'test-artefacts');
  fs.mkdirSync(dir, { recursive: true });
  return path.join(dir, name);
}
