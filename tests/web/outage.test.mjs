// A fix lost and regained, as the page shows it: with `rowasim --outage`
// the fix panel says "no fix", the span is shaded in the last hour's
// charts and told in words, and the events list the loss and the return.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cell, openPage, startRig, stopRig } from './station.mjs';

// No satellites usable from 5 s after the receiver starts, for 8 s.
const kOutage = '5+8';

let dir, receiver, station, browser;

before(async () => {
  ({ dir, receiver, station, browser } = await startRig('outage', [`--outage=${kOutage}`]));
});

after(() => stopRig({ dir, receiver, station, browser }));

const modeIs = (page, text, ms) => page.waitForFunction(
  (t) => document.querySelector('#fix-mode td.value')?.textContent === t, text, { timeout: ms });

test('an outage shows no fix, shades its span and adds the events', async () => {
  const page = await openPage(browser, station);
  await modeIs(page, '3-D', 10000);
  await modeIs(page, 'no fix', 15000);
  await modeIs(page, '3-D', 20000);

  // The station tells the fix's return within a second of the page's look.
  await page.waitForFunction(() => /fix back/.test(document.querySelector('#events li')?.textContent), null, { timeout: 5000 });
  const events = await page.$$eval('#events li', (lis) => lis.map((li) => ({ text: li.textContent, bad: li.classList.contains('bad') })));
  const lost = events.find((e) => / fix lost/.test(e.text));
  assert.ok(lost, events.map((e) => e.text).join('\n'));
  assert.ok(lost.bad, 'a lost fix stands out');
  // Newest first: the fix came back after it was lost.
  const back = events.findIndex((e) => / fix back/.test(e.text));
  assert.ok(back >= 0 && back < events.indexOf(lost), events.map((e) => e.text).join('\n'));

  // The span without a fix, as the page keeps it, in words and in the
  // drawing: the shade's colour inside it, none outside.
  const spans = await page.evaluate(() => lostSpans());
  const outage = spans.find(([a, b]) => b - a >= 4);
  assert.ok(outage, JSON.stringify(spans));
  assert.ok(outage[1] - outage[0] <= 12, `span of ${outage[1] - outage[0]} s for an outage of 8 s`);
  assert.match(await page.textContent('#history-desc'), /No fix or no link \d\d:\d\d:\d\d to \d\d:\d\d:\d\d/);
  const shade = await page.evaluate(([a, b]) => {
    const u = page.charts.svs;
    const y = Math.round(u.bbox.top + 3);
    const px = (t) => [...u.ctx.getImageData(Math.round(u.valToPos(t, 'x', true)), y, 1, 1).data];
    // Before the first sample the axis still shows its shortest span, with
    // nothing in it to shade.
    const before = (u.scales.x.min + Math.min(a, page.history[0].t)) / 2;
    return { inside: px((a + b) / 2), outside: px(b + 2), before: px(before), drawn: before > u.scales.x.min };
  }, outage);
  const reddish = ([r, g]) => r - g > 8;
  assert.ok(reddish(shade.inside), `inside the span ${shade.inside}`);
  assert.ok(shade.drawn, 'a place on the chart before the span');
  assert.ok(!reddish(shade.before), `before the span ${shade.before}`);
  assert.deepEqual(page.errors, []);
  await page.close();
});
