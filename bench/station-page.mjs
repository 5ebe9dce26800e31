// The station's page under measurement, in one run against one station fed
// by the simulated receiver:
//  - the station's CPU with two pages open against none (the same
//    station, the same length of time each), the time without pages taken
//    before and after the pages' and the two averaged, so that a drift of
//    the station's own load over the run (the receiver's sky filling, say)
//    is not counted as the pages'; target at most 1.2 times;
//  - the page's own CPU in Chromium while it shows an hour of history and
//    the live updates, from the browser's own performance metrics (the
//    time its main thread spent in tasks over the wall time); target under
//    5 % of one core.
// The hour a page opened now is given is one the station has not had time
// to gather: the page's request for it is answered with an hour made of
// the station's own present sample, every ten seconds back. Run with
// ROWA_BUILD_DIR set; STATION_SECONDS sets the length of each measurement.
import fs from 'node:fs';
import { api, openBrowser, openPage, scratch, sleep, startReceiver, startStation, stop, until } from '../tests/web/station.mjs';

const seconds = Number(process.env.STATION_SECONDS || 20);

// CPU nanoseconds of every thread of process `pid` so far.
function cpuNs(pid) {
  let sum = 0n;
  for (const t of fs.readdirSync(`/proc/${pid}/task`)) {
    try { sum += BigInt(fs.readFileSync(`/proc/${pid}/task/${t}/schedstat`, 'utf8').split(' ')[0]); } catch { /* thread ended */ }
  }
  return sum;
}

async function stationCpu(station) {
  const c0 = cpuNs(station.pid);
  const t0 = process.hrtime.bigint();
  await sleep(seconds * 1000);
  return Number(cpuNs(station.pid) - c0) / Number(process.hrtime.bigint() - t0) * 100;
}

// An hour of samples, ten seconds apart, each the station's latest.
async function anHour(station) {
  const h = await api(station, '/api/history');
  const last = h.samples[h.samples.length - 1];
  const now = Date.now() / 1000;
  const samples = [];
  for (let t = now - 3600; t <= now; t += h.interval_s) {
    samples.push({ ...last, t, sats: last.sats.map((v) => ({ ...v, az: (v.az + (t - now) / 240 + 360) % 360 })) });
  }
  return JSON.stringify({ ...h, samples });
}

const dir = scratch('bench');
let receiver, station, browser;
try {
  receiver = await startReceiver(dir);
  station = await startStation(dir, receiver.link);
  await until('a fix', async () => (await api(station, '/api/state')).fix.mode?.value === 3, 20000);
  await sleep(11000);  // a history sample with the fix in it
  const hour = await anHour(station);
  browser = await openBrowser();

  const alone = await stationCpu(station);
  const pages = [];
  for (let i = 0; i < 2; ++i) {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.route('**/api/history', (r) => r.fulfill({ status: 200, contentType: 'application/json', body: hour }));
    await page.goto(`${station.url}/`);
    await page.waitForSelector('#chart-sig canvas');
    pages.push(page);
  }
  await sleep(3000);
  const cdp = await pages[0].context().newCDPSession(pages[0]);
  await cdp.send('Performance.enable');
  const metric = async () => {
    const m = (await cdp.send('Performance.getMetrics')).metrics;
    return Object.fromEntries(m.map(({ name, value }) => [name, value]));
  };
  const p0 = await metric();
  const watched = await stationCpu(station);
  const p1 = await metric();
  const pageCpu = ((p1.TaskDuration - p0.TaskDuration) / (p1.Timestamp - p0.Timestamp)) * 100;
  const shown = await pages[0].evaluate(() => page.history.length);
  for (const p of pages) await p.close();
  await sleep(3000);
  const after = await stationCpu(station);

  const none = (alone + after) / 2;
  const ratio = none > 0 ? watched / none : 0;
  console.log(`station, no page open:    ${none.toFixed(3)} % of one core (${alone.toFixed(3)} before the pages, ${after.toFixed(3)} after)`);
  console.log(`station, two pages open:  ${watched.toFixed(3)} % of one core (${ratio.toFixed(2)} times)`);
  console.log(`page in Chromium:         ${pageCpu.toFixed(2)} % of one core, showing ${shown} samples and the live updates`);
  const ok = ratio <= 1.2 && pageCpu < 5 && shown >= 350;
  console.log(ok ? 'PASS' : 'FAIL');
  process.exitCode = ok ? 0 : 1;
} finally {
  if (browser) await browser.close();
  await stop(station);
  await stop(receiver);
  fs.rmSync(dir, { recursive: true, force: true });
}
