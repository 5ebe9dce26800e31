// The station's live page. Everything shown comes from the station itself:
// /api/state (the latest facts, each with its age), /api/history (the last
// hour), /api/wander (the position statistics of a window), /logs, and the
// event stream /events, which brings the state every few seconds and tells
// the page of the station's changes.
'use strict';

const SVG = 'http://www.w3.org/2000/svg';
const $ = (id) => document.getElementById(id);

const page = {
  state: null,        // the last /api/state
  history: [],        // samples of /api/history, oldest first
  historyEvery: 10,   // seconds between samples
  stale: 10,          // the station's staleness limit, seconds
  unit: 'AMU',        // of the signal levels, as the receiver reports them
  charts: {},
  online: false,
  lastState: 0,       // when /api/state was last asked for (ms)
  stateAt: 0,         // when the state shown arrived (ms)
  statePending: false,
  wanderDue: 0,
  logsDue: 0,
};

function fmt(v, digits) {
  return v === null || v === undefined || Number.isNaN(v) ? '–' : Number(v).toFixed(digits);
}

function ago(seconds) {
  if (seconds === null || seconds === undefined) return '–';
  if (seconds < 1) return 'now';
  if (seconds < 90) return `${Math.round(seconds)} s ago`;
  if (seconds < 5400) return `${Math.round(seconds / 60)} min ago`;
  return `${(seconds / 3600).toFixed(1)} h ago`;
}

function duration(seconds) {
  const s = Math.floor(seconds);
  const d = Math.floor(s / 86400), h = Math.floor((s % 86400) / 3600), m = Math.floor((s % 3600) / 60);
  if (d) return `${d} d ${h} h`;
  if (h) return `${h} h ${m} min`;
  return `${m} min ${s % 60} s`;
}

function bytes(n) {
  if (n === null || n === undefined) return '–';
  if (n < 1000) return `${n} B`;
  if (n < 1e6) return `${(n / 1e3).toFixed(1)} kB`;
  if (n < 1e9) return `${(n / 1e6).toFixed(1)} MB`;
  return `${(n / 1e9).toFixed(2)} GB`;
}

function el(tag, attrs, text) {
  const e = tag.startsWith('svg:') ? document.createElementNS(SVG, tag.slice(4)) : document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  return e;
}

// Sky plot coordinates: the zenith in the centre, the horizon at radius
// 100, north up and east right.
function skyXY(azDeg, elDeg) {
  const r = ((90 - Math.max(0, Math.min(90, elDeg))) / 90) * 100;
  const a = (azDeg * Math.PI) / 180;
  return [r * Math.sin(a), -r * Math.cos(a)];
}

async function getJSON(url) {
  const r = await fetch(url, { cache: 'no-store' });
  if (!r.ok) throw new Error(`${url}: ${r.status}`);
  return r.json();
}

// The station sends its state every 2 s; the page asks for it only when
// none has come for this long. Between two states the ages move on here, so
// a value goes stale on the page when it would at the station.
const kStateEveryMs = 3500;
const since = () => (page.stateAt ? (Date.now() - page.stateAt) / 1000 : 0);

function fact(f) { return f && f.value !== undefined ? f.value : null; }
function age(f) { return f && f.age_s !== undefined ? f.age_s + since() : null; }
function fresh(f) { return !!f && f.value !== null && f.value !== undefined && age(f) <= page.stale; }

// The fix as the panel says it: 3-D, 2-D, or no fix once the reports it
// rests on are stale.
function modeText(f) {
  if (!fresh(f)) return 'no fix';
  return { 3: '3-D', 2: '2-D' }[fact(f)] || 'no fix';
}

function showHeader(s) {
  $('station-name').textContent = s.name || 'rowastation';
  document.title = `${s.name || 'rowastation'} – rowastation`;
  $('device').textContent = s.device;
  $('version').textContent = s.version;
  $('uptime').textContent = duration(s.uptime_s || 0);
  const link = $('link');
  link.textContent = s.link.connected ? 'connected' : 'lost';
  link.className = `state ${s.link.connected ? 'up' : 'down'}`;
  $('last-byte').textContent = ago(s.link.last_byte_age_s === undefined ? null : s.link.last_byte_age_s + since());
  $('log-file').textContent = s.log.file ? `${s.log.file} ${bytes(s.log.bytes_written)}` : 'no log';
}

// A satellite the receiver tracks now and whose place in the sky it gave.
function isTracked(v) {
  return fresh(v.tracked) && fact(v.tracked) === 1 && fresh(v.elevation_deg) && fresh(v.azimuth_deg);
}

function showSky(s) {
  const sats = $('sky-sats');
  sats.replaceChildren();
  const tracked = s.satellites.filter(isTracked);
  for (const v of tracked) {
    const [x, y] = skyXY(fact(v.azimuth_deg), fact(v.elevation_deg));
    const used = fact(v.used) === 1;
    const g = el('svg:g', {
      class: `sat${used ? ' used' : ''}`, 'data-prn': v.prn, transform: `translate(${x.toFixed(2)} ${y.toFixed(2)})`,
    });
    g.append(el('svg:title', {}, `PRN ${v.prn}: azimuth ${fmt(fact(v.azimuth_deg), 0)}°, elevation ${fmt(fact(v.elevation_deg), 0)}°${used ? ', used' : ''}`));
    g.append(el('svg:circle', { r: 7 }), el('svg:text', {}, String(v.prn)));
    sats.append(g);
  }
  $('sky-desc').textContent = tracked.length
    ? `Satellites tracked: ${tracked.map((v) => `PRN ${v.prn} at azimuth ${fmt(fact(v.azimuth_deg), 0)}, elevation ${fmt(fact(v.elevation_deg), 0)}${fact(v.used) ? ' (used)' : ''}`).join('; ')}.`
    : 'No satellites tracked.';
}

function showTrails() {
  const trails = new Map();
  for (const sample of page.history) {
    for (const v of sample.sats || []) {
      if (v.az === null || v.el === null) continue;
      if (!trails.has(v.prn)) trails.set(v.prn, []);
      trails.get(v.prn).push(skyXY(v.az, v.el));
    }
  }
  const g = $('sky-trails');
  g.replaceChildren();
  for (const [prn, pts] of trails) {
    if (pts.length < 2) continue;
    g.append(el('svg:polyline', { class: 'trail', 'data-prn': prn, points: pts.map(([x, y]) => `${x.toFixed(1)},${y.toFixed(1)}`).join(' ') }));
  }
}

function showSignals(s) {
  $('signal-unit').textContent = `(${page.unit})`;
  const list = $('signals');
  list.replaceChildren();
  const levels = s.satellites.filter((v) => fresh(v.signal_level_amu));
  const top = Math.max(20, ...levels.map((v) => fact(v.signal_level_amu)));
  for (const v of levels) {
    const used = fact(v.used) === 1;
    const row = el('div', { class: `bar${used ? ' used' : ''}`, role: 'listitem', 'data-prn': v.prn,
      'aria-label': `PRN ${v.prn}: ${fmt(fact(v.signal_level_amu), 1)} ${page.unit}${used ? ', used' : ''}` });
    const track = el('div', { class: 'track' });
    const fill = el('div', { class: 'fill' });
    fill.style.width = `${Math.max(0, Math.min(100, (fact(v.signal_level_amu) / top) * 100)).toFixed(1)}%`;
    track.append(fill);
    row.append(el('span', {}, String(v.prn)), track, el('span', { class: 'level' }, fmt(fact(v.signal_level_amu), 1)));
    list.append(row);
  }
  if (!levels.length) list.append(el('p', { class: 'unit' }, 'No signal levels.'));
}

function showFix(s) {
  const f = s.fix;
  const rows = [
    ['Fix', modeText(f.mode), f.mode, 'fix-mode'],
    ['Satellites used', fact(f.satellites_used), f.satellites_used, 'fix-svs'],
    ['PDOP', fmt(fact(f.pdop), 2), f.pdop, 'fix-pdop'],
    ['HDOP', fmt(fact(f.hdop), 2), f.hdop, 'fix-hdop'],
    ['VDOP', fmt(fact(f.vdop), 2), f.vdop, 'fix-vdop'],
    ['TDOP', fmt(fact(f.tdop), 2), f.tdop, 'fix-tdop'],
    ['Latitude', fmt(fact(f.latitude_deg), 7), f.latitude_deg, 'fix-lat'],
    ['Longitude', fmt(fact(f.longitude_deg), 7), f.longitude_deg, 'fix-lon'],
    ['Height (m)', fmt(fact(f.height_m), 2), f.height_m, 'fix-height'],
    ['GPS time', fact(f.gps_week) !== null ? `${fact(f.gps_week)}:${fmt(fact(f.gps_tow_s), 1)}` : '–', f.gps_tow_s, 'fix-gps'],
    ['UTC', fact(f.utc) || '–', f.utc, 'fix-utc'],
  ];
  const body = $('fix').tBodies[0];
  body.replaceChildren();
  for (const [label, value, f0, id] of rows) {
    const tr = el('tr', { id, class: fresh(f0) ? '' : 'stale' });
    tr.append(el('th', { scope: 'row' }, label), el('td', { class: 'value' }, value === null ? '–' : String(value)),
      el('td', { class: 'age' }, ago(age(f0))));
    body.append(tr);
  }
}

// The wander of the chosen window, as the station's statistics give it.
async function showWander() {
  const w = await getJSON(`/api/wander?window=${$('wander-window').value}`);
  const stats = [
    ['Fixes', w.fixes, 'fixes'],
    ['Mean latitude', fmt(w.mean_lat_deg, 7), 'mean_lat_deg'],
    ['Mean longitude', fmt(w.mean_lon_deg, 7), 'mean_lon_deg'],
    ['Mean height (m)', fmt(w.mean_height_m, 2), 'mean_height_m'],
    ['σ east (m)', fmt(w.std_east_m, 2), 'std_east_m'],
    ['σ north (m)', fmt(w.std_north_m, 2), 'std_north_m'],
    ['σ up (m)', fmt(w.std_up_m, 2), 'std_up_m'],
    ['2DRMS (m)', fmt(w.drms2_m, 2), 'drms2_m'],
    ['CEP50 (m)', fmt(w.cep50_m, 2), 'cep50_m'],
    ['CEP95 (m)', fmt(w.cep95_m, 2), 'cep95_m'],
    ['Largest (m)', fmt(w.max_dist_m, 2), 'max_dist_m'],
  ];
  const body = $('wander-stats').tBodies[0];
  body.replaceChildren();
  for (const [k, v, key] of stats) {
    const tr = el('tr', { 'data-stat': key });
    tr.append(el('th', { scope: 'row' }, k), el('td', {}, v === null || v === undefined ? '–' : String(v)));
    body.append(tr);
  }
  // The window the figures are of, as rowadump's --from and --to take it.
  const table = $('wander-stats');
  table.dataset.from = w.from || '';
  table.dataset.to = w.to || '';
  $('wander-span').textContent = w.from ? `GPS ${w.from} to ${w.to}` : '';
  const pts = w.points || [];
  const reach = Math.max(1, w.cep95_m || 0, ...pts.map(([e, n]) => Math.max(Math.abs(e), Math.abs(n))));
  const k = 95 / reach;
  const g = $('wander-points');
  g.replaceChildren();
  for (const [e, n] of pts) g.append(el('svg:circle', { class: 'fix', cx: (e * k).toFixed(2), cy: (-n * k).toFixed(2), r: 1.4 }));
  $('wander-cep50').setAttribute('r', ((w.cep50_m || 0) * k).toFixed(2));
  $('wander-cep95').setAttribute('r', ((w.cep95_m || 0) * k).toFixed(2));
  $('wander-scale').textContent = `edge ${fmt(reach * (100 / 95), 2)} m`;
  $('wander-desc').textContent = w.fixes
    ? `${w.fixes} fixes from their mean; CEP50 ${fmt(w.cep50_m, 2)} m, CEP95 ${fmt(w.cep95_m, 2)} m, 2DRMS ${fmt(w.drms2_m, 2)} m.`
    : 'No fixes in the window.';
}

async function showLogs() {
  const logs = await getJSON('/logs');
  logs.sort((a, b) => (b.modified || 0) - (a.modified || 0) || b.name.localeCompare(a.name));
  const body = $('logs').tBodies[0];
  body.replaceChildren();
  for (const f of logs) {
    const tr = el('tr');
    const td = el('td');
    td.append(el('a', { href: `/logs/${encodeURIComponent(f.name)}`, download: f.name }, f.name));
    tr.append(td, el('td', {}, bytes(f.size)), el('td', {}, f.modified_utc ? f.modified_utc.replace('T', ' ').replace('Z', '') : '–'));
    body.append(tr);
  }
}

// Spans of the history where the fix or the link was lost, shaded in the
// time series.
function lostSpans() {
  const spans = [];
  let start = null;
  for (const s of page.history) {
    const lost = !s.link || !s.fix;
    if (lost && start === null) start = s.t;
    if (!lost && start !== null) { spans.push([start, s.t]); start = null; }
  }
  if (start !== null && page.history.length) spans.push([start, page.history[page.history.length - 1].t]);
  return spans;
}

function shadePlugin() {
  return {
    hooks: {
      drawClear: (u) => {
        const ctx = u.ctx;
        ctx.save();
        ctx.fillStyle = getComputedStyle(document.documentElement).getPropertyValue('--shade');
        for (const [a, b] of lostSpans()) {
          const x0 = u.valToPos(a, 'x', true), x1 = u.valToPos(b, 'x', true);
          ctx.fillRect(x0, u.bbox.top, Math.max(1, x1 - x0), u.bbox.height);
        }
        ctx.restore();
      },
    },
  };
}

function chartData() {
  const t = page.history.map((s) => s.t);
  const prns = [...new Set(page.history.flatMap((s) => (s.sats || []).map((v) => v.prn)))].sort((a, b) => a - b);
  return {
    svs: [t, page.history.map((s) => s.svs_used)],
    dop: [t, page.history.map((s) => s.pdop), page.history.map((s) => s.hdop)],
    sig: [t, ...prns.map((p) => page.history.map((s) => {
      const v = (s.sats || []).find((x) => x.prn === p);
      return v && v.level !== undefined ? v.level : null;
    }))],
    prns,
  };
}

const clock = (t) => new Date(t * 1000).toISOString().slice(11, 19);

// The charts' time axis: from the oldest sample the page has (at most an
// hour back, and at least a minute, so a station just started is not
// drawn across a few seconds) up to now, so what there is fills the width.
const kSpanMinS = 60;
function timeSpan() {
  const now = Date.now() / 1000;
  const oldest = page.history.length ? page.history[0].t : now;
  return [Math.max(now - 3600, Math.min(oldest, now - kSpanMinS)), now];
}

// The charts in words, for a reader who cannot see them.
function describeHistory() {
  const h = page.history;
  if (!h.length) { $('history-desc').textContent = 'No samples yet.'; return; }
  const range = (key) => {
    const v = h.map((s) => s[key]).filter((x) => x !== null && x !== undefined);
    return v.length ? `${fmt(Math.min(...v), key === 'svs_used' ? 0 : 1)} to ${fmt(Math.max(...v), key === 'svs_used' ? 0 : 1)}` : 'unknown';
  };
  const spans = lostSpans();
  const lost = spans.length
    ? `No fix or no link ${spans.map(([a, b]) => `${clock(a)} to ${clock(b)}`).join(', ')} UTC.`
    : 'No fix or link lost.';
  $('history-desc').textContent = `From ${clock(h[0].t)} to ${clock(h[h.length - 1].t)} UTC: satellites used ${range('svs_used')}, PDOP ${range('pdop')}, HDOP ${range('hdop')}. ${lost}`;
}

function drawCharts() {
  describeHistory();
  if (typeof uPlot === 'undefined') return;
  const d = chartData();
  const width = (id) => Math.max(240, $(id).clientWidth || 600);
  const styles = getComputedStyle(document.documentElement);
  const used = styles.getPropertyValue('--used').trim(), muted = styles.getPropertyValue('--muted').trim();
  const line = styles.getPropertyValue('--line').trim();
  const axis = { stroke: muted, grid: { stroke: line, width: 1 }, ticks: { stroke: line, width: 1 } };
  const axes = [axis, axis];
  const make = (key, id, series, data) => {
    const c = page.charts[key];
    if (c && c.series.length === series.length + 1) { c.setData(data); return; }
    if (c) c.destroy();
    page.charts[key] = new uPlot({ width: width(id), height: 160, plugins: [shadePlugin()], axes,
      scales: { x: { time: true, range: timeSpan } }, legend: { show: true }, series: [{}, ...series] }, data, $(id));
  };
  make('svs', 'chart-svs', [{ label: 'used', stroke: used }], d.svs);
  make('dop', 'chart-dop', [{ label: 'PDOP', stroke: used }, { label: 'HDOP', stroke: muted }], d.dop);
  const palette = ['#1565c0', '#c62828', '#2e7d32', '#6a1b9a', '#ef6c00', '#00838f', '#ad1457', '#4e342e', '#558b2f', '#283593', '#9e9d24', '#00695c'];
  make('sig', 'chart-sig', d.prns.map((p, i) => ({ label: `PRN ${p}`, stroke: palette[i % palette.length] })), d.sig);
}

// A sample of the current state for the history, as the station keeps
// them, so the charts move on between two looks at /api/history.
function sampleOf(s) {
  return {
    t: Date.now() / 1000,
    link: s.link.connected,
    fix: fresh(s.fix.mode) ? fact(s.fix.mode) : 0,
    svs_used: fresh(s.fix.satellites_used) ? fact(s.fix.satellites_used) : null,
    pdop: fresh(s.fix.pdop) ? fact(s.fix.pdop) : null,
    hdop: fresh(s.fix.hdop) ? fact(s.fix.hdop) : null,
    sats: s.satellites.filter(isTracked).map((v) => ({
      prn: v.prn, az: fact(v.azimuth_deg), el: fact(v.elevation_deg), level: fresh(v.signal_level_amu) ? fact(v.signal_level_amu) : null, used: fact(v.used) === 1,
    })),
  };
}

function showState(s) {
  showHeader(s);
  showSky(s);
  showSignals(s);
  showFix(s);
}

// Shows a state, from the station's push or from a look at /api/state.
async function applyState(s) {
  page.state = s;
  page.stateAt = Date.now();
  page.stale = s.stale_limit_s || page.stale;
  showState(s);
  // A sample every so often as the station takes them, and one whenever
  // the fix or the link changes, so a lost span shows to the second.
  const last = page.history[page.history.length - 1];
  const now = sampleOf(s);
  if (!last || now.t - last.t >= page.historyEvery || now.fix !== last.fix || now.link !== last.link) {
    page.history.push(now);
    const horizon = Date.now() / 1000 - 3600;
    while (page.history.length && page.history[0].t < horizon) page.history.shift();
    showTrails();
    drawCharts();
  }
  if (Date.now() >= page.wanderDue) {
    // A window's figures move by a sixtieth of its fixes at most between
    // two looks: every 10 s for ten minutes, every minute for the hour.
    page.wanderDue = Date.now() + Math.max(5000, Number($('wander-window').value) * 1000 / 60);
    await showWander();
  }
  if (Date.now() >= page.logsDue) { page.logsDue = Date.now() + 30000; await showLogs(); }
}

async function refreshState() {
  if (page.statePending) return;
  page.statePending = true;
  page.lastState = Date.now();
  try {
    await applyState(await getJSON('/api/state'));
  } catch (e) {
    // The banner says the station is unreachable; the event stream's
    // reconnect brings the page back.
  } finally {
    page.statePending = false;
  }
}

// One line of the events list; `t` is when it happened (Unix seconds), now
// when not given.
function addEvent(text, bad, t) {
  const list = $('events');
  const when = new Date(t ? t * 1000 : Date.now()).toISOString().slice(11, 19);
  const li = el('li', { class: bad ? 'bad' : '' }, `${when} ${text}`);
  list.prepend(li);
  while (list.children.length > 200) list.lastChild.remove();
}

// The events worth a line: link, fix, log and console changes, and events
// the page missed.
function describe(ev) {
  const detail = ev.detail ? ` (${ev.detail})` : '';
  switch (ev.type) {
    case 'link': return [ev.event === 'lost' ? 'link lost' : 'link back', ev.event === 'lost'];
    case 'fix': return [`fix ${ev.event}${detail}`, ev.event === 'lost'];
    case 'log': return [`log ${ev.event}${detail}`, /error|fail/.test(ev.event)];
    case 'console': return [`console ${ev.event}${detail}`, ev.event === 'dropped'];
    case 'gap': return [ev.stream_bytes === null ? 'missed events' : `missed ${ev.stream_bytes} bytes of events`, true];
    default: return null;
  }
}

function connectEvents() {
  const es = new EventSource('/events?only=station');
  es.onopen = () => { page.online = true; $('banner').hidden = true; refreshState(); };
  es.onerror = () => {
    page.online = false;
    $('banner').hidden = false;
    const link = $('link');
    link.textContent = 'station unreachable';
    link.className = 'state down';
  };
  const onEvent = (m) => {
    let ev;
    try { ev = JSON.parse(m.data); } catch { return; }
    const d = describe(ev);
    if (d) addEvent(d[0], d[1]);
    // A log opened, closed or compressed changes the list of files.
    if (ev.type === 'log') page.logsDue = 0;
    // A change of the station's own is shown at once.
    refreshState();
  };
  // The reports themselves are not listened to: the state has their facts,
  // and a page that parsed every one would cost more than it shows.
  for (const t of ['link', 'fix', 'log', 'console', 'gap']) es.addEventListener(t, onEvent);
  // The station sends its state every couple of seconds on this stream, so
  // the page need not ask for it; it asks only when none has come lately.
  es.addEventListener('state', (m) => {
    let s;
    try { s = JSON.parse(m.data); } catch { return; }
    page.lastState = Date.now();
    applyState(s).catch(() => {});
  });
}

async function start() {
  try {
    const h = await getJSON('/api/history');
    page.historyEvery = h.interval_s || page.historyEvery;
    page.history = h.samples || [];
    for (const e of h.events || []) { const d = describe(e); if (d) addEvent(d[0], d[1], e.t); }
  } catch (e) { /* shown by the banner once the stream fails too */ }
  showTrails();
  drawCharts();
  $('wander-window').addEventListener('change', () => { page.wanderDue = 0; refreshState(); });
  window.addEventListener('resize', () => { for (const c of Object.values(page.charts)) c.setSize({ width: Math.max(240, c.root.parentElement.clientWidth), height: 160 }); });
  connectEvents();
  // Ages and the link keep moving while the receiver is silent.
  // A page nobody looks at (a tab in the background) asks nothing; it
  // catches up when shown again.
  document.addEventListener('visibilitychange', () => { if (!document.hidden && page.online) refreshState(); });
  setInterval(() => {
    if (!page.online || document.hidden) return;
    if (Date.now() - page.lastState >= kStateEveryMs) {
      refreshState();
    } else if (page.state) {
      showState(page.state);
    }
  }, 1000);
}

start();
