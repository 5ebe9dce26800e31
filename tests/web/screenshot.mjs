// The page's picture for the README (docs/station-page.png), not one of the
// tests: a station that has run for a few minutes, with a fix lost for a
// while and back, seen by a page opened then, at 1280x800. Run by hand with
// ROWA_BUILD_DIR set and the PNG's path as the argument; SHOT_SECONDS sets
// how long the station runs first.
import assert from 'node:assert/strict';
import { openPage, sleep, startRig, stopRig } from './station.mjs';

const out = process.argv[2];
assert.ok(out, 'give the path of the PNG to write');
const seconds = Number(process.env.SHOT_SECONDS || 240);
// The fix lost from a minute and a half in, for forty seconds.
const rig = await startRig('screenshot', ['--outage=90+40']);
try {
  await sleep(seconds * 1000);
  const page = await openPage(rig.browser, rig.station);
  await page.waitForSelector('#wander-points circle');
  await page.waitForSelector('#chart-sig canvas');
  await page.waitForFunction(() => /fix lost/.test(document.getElementById('events').textContent));
  // The page's first look at the state and the wander, drawn.
  await sleep(3000);
  assert.deepEqual(page.errors, []);
  await page.screenshot({ path: out, fullPage: true });
  await page.close();
} finally {
  await stopRig(rig);
}
