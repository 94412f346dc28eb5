// The report page in a real browser: veduz-replay writes reports of real
// sequences (MOT17-05 scored with Lif_T's published results, the MOT15
// benchmark with CEM's) and of a small sequence with images, and headless
// Chromium opens them from disk. The checks read the DOM and its data
// attributes, never pixels, except that one screenshot must not be blank.
//
// Environment: VEDUZ_REPLAY_TOOL (the built veduz-replay), VEDUZ_MOT_DATA
// (tests/data/mot), VEDUZ_BROWSER_OUT (a scratch folder); VEDUZ_CHROMIUM
// (optional) the browser; VEDUZ_SCREENSHOT (optional) where to keep the
// screenshot.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { launch, openPage } from './browser.mjs';
import { decodePng, encodePng } from './png.mjs';

const replay = process.env.VEDUZ_REPLAY_TOOL;
const data = process.env.VEDUZ_MOT_DATA;
const out = process.env.VEDUZ_BROWSER_OUT;
const mot17 = path.join(data, 'gt/MOT17-train/MOT17-05');
const lifT = path.join(data, 'trackers/MOT17-train/Lif_T/data/MOT17-05.txt');

let browser;

function run(args) {
  const started = process.hrtime.bigint();
  execFileSync(replay, args, {stdio: ['ignore', 'pipe', 'inherit']});
  return Number(process.hrtime.bigint() - started) / 1e6;
}

function url(file) {
  return pathToFileURL(file).href;
}

// Rows of a MOTChallenge file: [frame, id, left, top, width, height].
function motRows(file) {
  return fs.readFileSync(file, 'utf8').trim().split('\n').map((line) => line.split(',').map(Number));
}

function csvRows(file) {
  const [head, ...lines] = fs.readFileSync(file, 'utf8').trim().split('\n');
  const names = head.split(',');
  return lines.map((line) => Object.fromEntries(line.split(',').map((v, k) => [names[k], v])));
}

// A three-frame sequence with PNG images under img1/.
function writeImageSequence(dir) {
  fs.mkdirSync(path.join(dir, 'img1'), {recursive: true});
  fs.mkdirSync(path.join(dir, 'gt'), {recursive: true});
  fs.writeFileSync(path.join(dir, 'seqinfo.ini'),
    '[Sequence]\nname=pictures\nimDir=img1\nframeRate=5\nseqLength=3\nimWidth=64\nimHeight=48\nimExt=.png\n');
  for (let f = 1; f <= 3; ++f) {
    const rgb = new Uint8Array(64 * 48 * 3).map((_, k) => (k * f) % 251);
    fs.writeFileSync(path.join(dir, 'img1', String(f).padStart(6, '0') + '.png'), encodePng(64, 48, rgb));
  }
  fs.writeFileSync(path.join(dir, 'gt/gt.txt'), '1,1,5,5,20,30,1,1,1\n2,1,6,5,20,30,1,1,1\n3,1,7,5,20,30,1,1,1\n');
  fs.writeFileSync(path.join(dir, 'result.txt'), '1,4,5,5,20,30,1,-1,-1,-1\n2,4,6,5,20,30,1,-1,-1,-1\n');
}

before(async () => {
  fs.rmSync(out, {recursive: true, force: true});
  fs.mkdirSync(out, {recursive: true});
  const millis = run(['--score', lifT, mot17, '-o', path.join(out, 'mot17'), '--json',
    path.join(out, 'mot17.json'), '--events', path.join(out, 'mot17.csv'), '--report']);
  console.log('writing the MOT17-05 report (--score, --json, --events): ' + millis.toFixed(0) + ' ms');
  run(['--score', path.join(data, 'trackers/MOT15-train/CEM'), path.join(data, 'gt'), '-o',
    path.join(out, 'bench'), '--report']);
  const pictures = path.join(out, 'pictures');
  writeImageSequence(pictures);
  for (const [name, more] of [['linked', []], ['embedded', ['--report-images']]]) {
    run(['--score', path.join(pictures, 'result.txt'), pictures, '-o', path.join(out, name),
      '--report', ...more]);
  }
  run(['--score', lifT, mot17, '-o', path.join(out, 'hostile'), '--name',
    '<img src=x onerror=alert(1)>', '--report']);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
});

const reportOf = (dir, name) => url(path.join(out, dir, name));
const mot17Report = () => reportOf('mot17', 'MOT17-05.report.html');

function boxesShown(page) {
  return page.$$eval('#frame-view g.box', (boxes) => boxes.map((b) => ({
    side: b.dataset.side, id: Number(b.dataset.id), state: b.dataset.state,
    box: [Number(b.dataset.x), Number(b.dataset.y), Number(b.dataset.w), Number(b.dataset.h)],
    label: b.querySelector('text').textContent, focus: b.classList.contains('focus'),
  })));
}

const shownFrame = (page) => page.$eval('#frame-view', (v) => Number(v.dataset.frame));

test('the MOT17-05 report opens with no console error and no failed request', async () => {
  const page = await openPage(browser, mot17Report());
  const timings = await page.evaluate(() => window.veduzReport.timings);
  console.log('opening it in headless Chromium: ' + page.openMillis + ' ms to the first frame ' +
    '(table drawn ' + timings.table.toFixed(0) + ' ms, first frame ' +
    timings.firstFrame.toFixed(0) + ' ms after navigation start)');
  assert.deepEqual(page.troubles, []);
  assert.equal(await shownFrame(page), 1);
  await page.close();
});

test('the table shows the figures of the JSON written beside it', async () => {
  const json = JSON.parse(fs.readFileSync(path.join(out, 'mot17.json'), 'utf8'));
  const page = await openPage(browser, mot17Report());
  const rows = await page.$$eval('#metrics tbody tr', (trs) => trs.map((tr) => ({
    sequence: tr.dataset.sequence, cls: tr.dataset.class,
    cells: Array.from(tr.querySelectorAll('td[data-key]')).map((td) => ({
      key: td.dataset.key, value: Number(td.dataset.value), text: td.textContent})),
  })));
  assert.equal(rows.length, 2);
  const where = {HOTA: 'scores', DetA: 'scores', AssA: 'scores', MOTA: 'scores', IDF1: 'scores',
    IDSW: ['counts', 'idSwitches'], Frag: ['counts', 'fragmentations'],
    FP: ['counts', 'falsePositives'], FN: ['counts', 'misses']};
  for (const row of rows) {
    const entry = row.sequence === 'COMBINED' ? json.combined.classes[0]
      : json.sequences.find((s) => s.name === row.sequence).classes.find((c) => c.class === row.cls);
    assert.deepEqual(row.cells.map((c) => c.key), Object.keys(where));
    for (const cell of row.cells) {
      const expected = where[cell.key] === 'scores' ? entry.scores[cell.key]
        : entry[where[cell.key][0]][where[cell.key][1]];
      assert.equal(cell.value, expected, row.sequence + ' ' + cell.key);
      assert.equal(cell.text, where[cell.key] === 'scores' ? expected.toFixed(3) : String(expected));
    }
  }
  assert.equal(rows[0].cells[0].text, '56.371');
  assert.deepEqual(page.troubles, []);
  await page.close();
});

test('next event from frame 1 is the first identity switch, with its two tracker ids', async () => {
  const first = csvRows(path.join(out, 'mot17.csv')).find((r) => r.event === 'id switch');
  const page = await openPage(browser, mot17Report());
  await page.selectOption('#event-kind', 'switch');
  await page.keyboard.press('Home');
  await page.keyboard.press('n');
  assert.equal(await shownFrame(page), Number(first['first frame']));
  const detail = await page.$eval('#event-detail', (d) => Object.assign({text: d.textContent}, d.dataset));
  assert.equal(detail.kind, 'switch');
  assert.equal(detail.gtId, first['gt id']);
  assert.equal(detail.trackerIdBefore, first['tracker id before']);
  assert.equal(detail.trackerId, first['tracker id']);
  assert.match(detail.text, new RegExp('from tracker ' + first['tracker id before'] + ' to tracker ' +
    first['tracker id'] + '$'));
  const boxes = await boxesShown(page);
  const gt = boxes.find((b) => b.side === 'gt' && b.id === Number(first['gt id']));
  assert.equal(gt.state, 'switched');
  assert.ok(gt.focus);
  assert.equal(gt.label, 'gt ' + first['gt id'] + ': ' + first['tracker id before'] + '\u2192' +
    first['tracker id']);
  assert.equal(boxes.find((b) => b.side === 'tracker' && b.id === Number(first['tracker id'])).state,
    'switched');
  // The next one, and back.
  const second = csvRows(path.join(out, 'mot17.csv')).filter((r) => r.event === 'id switch')[1];
  await page.click('#next-event');
  assert.equal(await shownFrame(page), Number(second['first frame']));
  await page.keyboard.press('p');
  assert.equal(await shownFrame(page), Number(first['first frame']));
  assert.deepEqual(page.troubles, []);
  await page.close();
});

test('the boxes of a chosen frame are exactly that frame\'s rows', async () => {
  const gt = motRows(path.join(mot17, 'gt/gt.txt'));
  const results = motRows(lifT);
  const page = await openPage(browser, mot17Report());
  for (const frame of [1, 200, 837]) {
    await page.evaluate((f) => window.veduzReport.goTo(f), frame);
    assert.equal(await shownFrame(page), frame);
    const shown = (await boxesShown(page)).map((b) => [b.side, b.id, ...b.box].join(',')).sort();
    const rows = [...gt.filter((r) => r[0] === frame).map((r) => ['gt', ...r.slice(1, 6)]),
      ...results.filter((r) => r[0] === frame).map((r) => ['tracker', ...r.slice(1, 6)])]
      .map((r) => r.join(',')).sort();
    assert.ok(rows.length > 0);
    assert.deepEqual(shown, rows, 'frame ' + frame);
  }
  await page.close();
});

test('the states of every frame add up to the figures', async () => {
  const json = JSON.parse(fs.readFileSync(path.join(out, 'mot17.json'), 'utf8'));
  const page = await openPage(browser, mot17Report());
  const totals = await page.evaluate(() => {
    const sum = {};
    for (let f = 1; f <= 837; ++f) {
      window.veduzReport.goTo(f);
      for (const b of document.querySelectorAll('#frame-view g.box')) {
        sum[b.dataset.side + ' ' + b.dataset.state] = (sum[b.dataset.side + ' ' + b.dataset.state] || 0) + 1;
      }
    }
    return sum;
  });
  const counts = json.sequences[0].classes[0].counts;
  assert.equal(totals['tracker false-positive'], counts.falsePositives);
  assert.equal(totals['gt missed'], counts.misses);
  assert.equal(totals['gt switched'], counts.idSwitches);
  assert.equal(totals['gt matched'] + totals['gt switched'], counts.matches);
  await page.close();
});

test('keys, buttons, the slider, the event list and the timeline move through the frames', async () => {
  const page = await openPage(browser, mot17Report());
  await page.keyboard.press('ArrowRight');
  assert.equal(await shownFrame(page), 2);
  await page.keyboard.press('Shift+ArrowRight');
  assert.equal(await shownFrame(page), 12);
  await page.keyboard.press('ArrowLeft');
  assert.equal(await shownFrame(page), 11);
  await page.click('#step-forward');
  assert.equal(await shownFrame(page), 12);
  await page.keyboard.press('End');
  assert.equal(await shownFrame(page), 837);
  await page.$eval('#slider', (s) => {
    s.value = '400';
    s.dispatchEvent(new Event('input'));
  });
  assert.equal(await shownFrame(page), 400);
  await page.keyboard.press(' ');
  await page.waitForFunction(() => Number(document.getElementById('frame-view').dataset.frame) > 401);
  await page.keyboard.press(' ');
  const paused = await shownFrame(page);
  await page.waitForTimeout(300);
  assert.equal(await shownFrame(page), paused);
  // An event of the list, then a frame of the timeline.
  await page.selectOption('#event-kind', 'missed');
  const row = (await page.$$('#event-list tr[data-index]'))[2];
  const frame = Number(await row.$eval('td', (td) => td.textContent));
  await row.click();
  assert.equal(await shownFrame(page), frame);
  assert.equal(await page.$eval('#event-detail', (d) => d.dataset.kind), 'missed');
  await page.$eval('#timeline-wrap', (w) => w.scrollIntoView());
  const target = await page.$eval('#timeline', (c) => {
    const r = c.getBoundingClientRect();
    return {x: r.left, y: r.top};
  });
  // Above the lanes, on the frame axis: frame 100 (150 px of labels first).
  const pixels = await page.evaluate(() => (document.getElementById('timeline').width - 158) / 837);
  await page.mouse.click(Math.round(target.x + 150 + 99.5 * pixels), Math.round(target.y + 8));
  assert.equal(await shownFrame(page), 100);
  assert.deepEqual(page.troubles, []);
  await page.close();
});

test('a screenshot at a fixed viewport is not blank', async () => {
  const page = await openPage(browser, mot17Report(), {width: 1400, height: 1500});
  await page.selectOption('#event-kind', 'switch');
  await page.keyboard.press('n');
  const shot = await page.screenshot();
  if (process.env.VEDUZ_SCREENSHOT) fs.writeFileSync(process.env.VEDUZ_SCREENSHOT, shot);
  const png = decodePng(shot);
  assert.equal(png.width, 1400);
  assert.equal(png.height, 1500);
  const colours = new Set();
  let inked = 0;
  for (let k = 0; k < png.pixels.length; k += png.channels) {
    const [r, g, b] = png.pixels.subarray(k, k + 3);
    colours.add((r << 16) | (g << 8) | b);
    if (r + g + b < 600) ++inked;
  }
  assert.ok(colours.size > 100, colours.size + ' colours');
  assert.ok(inked > png.width * png.height / 10, inked + ' pixels drawn');
  await page.close();
});

test('a sequence\'s own images are linked by relative path, or travel embedded', async () => {
  const linked = await openPage(browser, reportOf('linked', 'result.report.html'));
  const href = await linked.$eval('#frame-view image', (i) => i.getAttribute('href'));
  assert.equal(href, '../pictures/img1/000001.png');
  const width = (page) => page.$eval('#frame-view image', (i) => new Promise((done) => {
    const probe = new Image();
    probe.onload = () => done(probe.naturalWidth);
    probe.onerror = () => done(-1);
    probe.src = i.getAttribute('href');
  }));
  assert.equal(await width(linked), 64);
  assert.deepEqual(linked.troubles, []);
  await linked.close();
  // The embedded page alone in another folder still shows them.
  const alone = path.join(out, 'travelled');
  fs.mkdirSync(alone, {recursive: true});
  fs.copyFileSync(path.join(out, 'embedded', 'result.report.html'), path.join(alone, 'r.html'));
  const embedded = await openPage(browser, url(path.join(alone, 'r.html')));
  await embedded.keyboard.press('ArrowRight');
  const src = await embedded.$eval('#frame-view image', (i) => i.getAttribute('href'));
  assert.ok(src.startsWith('data:image/png;base64,'));
  assert.equal(await width(embedded), 64);
  assert.deepEqual(embedded.troubles, []);
  await embedded.close();
});

test('a benchmark report opens each sequence from its row', async () => {
  const page = await openPage(browser, reportOf('bench', 'report.html'));
  const names = await page.$$eval('#metrics tbody tr', (trs) => trs.map((t) => t.dataset.sequence));
  assert.deepEqual(names, ['TUD-Campus', 'TUD-Stadtmitte', 'COMBINED']);
  assert.equal(await page.$eval('#frame-view', (v) => v.dataset.sequence), 'TUD-Campus');
  await page.click('#metrics tbody tr[data-sequence="TUD-Stadtmitte"]');
  assert.equal(await page.$eval('#frame-view', (v) => v.dataset.sequence), 'TUD-Stadtmitte');
  assert.equal(await page.$eval('#sequence-name', (h) => h.textContent), 'TUD-Stadtmitte');
  assert.equal(await shownFrame(page), 1);
  assert.deepEqual(page.troubles, []);
  await page.close();
});

test('names from the input are shown as text, never run as markup', async () => {
  const name = '<img src=x onerror=alert(1)>';
  const page = await openPage(browser, reportOf('hostile', name + '.report.html'));
  assert.equal(await page.$eval('#sequence-name', (h) => h.textContent), name);
  assert.equal(await page.$eval('#metrics tbody td', (td) => td.textContent), name);
  assert.equal(await page.$$eval('img', (imgs) => imgs.length), 0);
  assert.equal(await page.title(), 'veduz-replay --score: ' + name);
  assert.deepEqual(page.troubles, []);
  await page.close();
});
