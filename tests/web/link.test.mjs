// The receiver going away and coming back, as the page shows it: the link
// lost within 3 s of the simulated receiver stopping, and clear again once
// it runs again behind the same path.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, startReceiver, startRig, startStation, stop, stopRig } from './station.mjs';

let dir, receiver, station, browser;

before(async () => {
  ({ dir, receiver, station, browser } = await startRig('link'));
});

after(() => stopRig({ dir, receiver, station, browser }));

const linkIs = (page, text, ms) => page.waitForFunction((t) => document.getElementById('link').textContent === t, text, { timeout: ms });

test('stopping the receiver shows the link lost within 3 s, and starting it again clears it', async () => {
  const page = await openPage(browser, station);
  await linkIs(page, 'connected', 10000);
  await stop(receiver);
  const stopped = Date.now();
  await linkIs(page, 'lost', 3000);
  assert.ok(Date.now() - stopped <= 3000);
  assert.equal(await page.getAttribute('#link', 'class'), 'state down');
  // The page itself still reaches the station: no banner.
  assert.equal(await page.isHidden('#banner'), true);

  receiver = await startReceiver(dir);
  await linkIs(page, 'connected', 10000);
  assert.equal(await page.getAttribute('#link', 'class'), 'state up');
  const events = await page.$$eval('#events li', (lis) => lis.map((li) => li.textContent));
  assert.ok(events.some((e) => / link lost$/.test(e)), events.join('\n'));
  assert.ok(events[0].endsWith('link back') || events.some((e) => / link back$/.test(e)), events.join('\n'));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a page that loses the station says so and comes back by itself', async () => {
  const page = await openPage(browser, station);
  await linkIs(page, 'connected', 10000);
  const port = new URL(station.url).port;
  await stop(station);
  await page.waitForSelector('#banner', { state: 'visible', timeout: 5000 });
  assert.equal(await page.textContent('#link'), 'station unreachable');
  station = await startStation(dir, receiver.link, [], port);
  await page.waitForSelector('#banner', { state: 'hidden', timeout: 15000 });
  await linkIs(page, 'connected', 10000);
  await page.close();
});
