// `snpx report` in a real browser: reports of a capture and a poll log made by the tool from a
// simulated run with faults, opened in headless Chromium, checked against what `snpx decode`
// says of the same capture and what the log holds.
//   node report.test.mjs SNPX REPORT_DIR WORK_DIR      (exit 77: no Chromium here, skipped)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { findChromium, launch } from './browser.mjs';

const [snpx, reportDir, workArg] = process.argv.slice(2);
const chromiumPath = findChromium();
if (!chromiumPath) {
  // CI ran scripts/setup, which installs it: missing there, it is a failure, not a skip.
  const why = process.env.SNPX_CHROMIUM ? `no Chromium: SNPX_CHROMIUM names ${process.env.SNPX_CHROMIUM}, which is not there`
    : 'no Chromium: none on PATH and SNPX_CHROMIUM not set (scripts/setup installs Debian\'s chromium)';
  console.log((process.env.CI ? 'FAILED: ' : 'SKIPPED: ') + why);
  process.exit(process.env.CI ? 1 : 77);
}
const work = fs.mkdtempSync(path.join(workArg || '/tmp', 'report-'));
const at = (name) => path.join(work, name);

function tool(args, expectStatus = 0) {
  const run = spawnSync(snpx, args, { cwd: work, encoding: 'utf8', timeout: 120000 });
  assert.equal(run.status, expectStatus, `snpx ${args.join(' ')}: ${run.stderr}`);
  return run;
}

// The run: attach, two reads a cycle, faults of every kind; cycles apart, so that the screen,
// which logs the cycles it shows, sees most of them even on a loaded machine.
tool(['poll', '--simulate', '--no-pacing', '--cycles', '12', '--interval', '20', '--read', '%R1:4', '--read', '%M1:8',
  '--faults', '0.08', '--seed', '2', '--timeout', '60', '--trace-file', 'trace.txt', '--log', 'run.jsonl', '--log-format', 'json']);
tool(['decode', 'trace.txt', '--pcap', 'run.pcap', '--no-figures']);
// What `snpx decode` says of the capture the report is made of.
const decodeText = tool(['decode', 'run.pcap', '--no-figures']).stdout.trimEnd().split('\n');
const decodeJson = tool(['decode', 'run.pcap', '--json', '--no-figures']).stdout.trimEnd().split('\n').map((l) => JSON.parse(l));
tool(['report', 'run.pcap', '-o', 'capture.html']);
tool(['report', 'run.jsonl', '-o', 'log.html']);

// What the decode says of the exchanges: each request, the first frame of the PLC's before the
// next request its reply; good when the reply has no problem.
function decodedExchanges() {
  const exchanges = [];
  decodeJson.forEach((f, line) => {
    if (f.event) return;
    if (f.from === 'panel' && f.kind !== 'garbage') exchanges.push({ request: line, reply: -1, good: false });
    else if (f.from === 'plc' && exchanges.length && exchanges.at(-1).reply < 0 && !f.problems.includes('no-request')) {
      Object.assign(exchanges.at(-1), { reply: line, good: f.problems.length === 0 && f.check !== 'bad' });
    }
  });
  return exchanges;
}

let browser;
before(async () => { browser = await launch(reportDir, chromiumPath); });
after(async () => { await browser.close(); fs.rmSync(work, { recursive: true, force: true }); });

// Opens a page, and notes every console error and every request other than the page itself.
async function open(file) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
  const problems = [];
  const url = 'file://' + at(file);
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('error: ' + e.message));
  page.on('request', (r) => { if (r.url() !== url) problems.push('request: ' + r.url()); });
  await page.goto(url);
  await page.waitForFunction(() => window.snpxReport && window.snpxReport.ready);
  return { page, problems };
}

test('a capture\'s report opens offline with one mark per exchange and its faults marked', async () => {
  const { page, problems } = await open('capture.html');
  const expected = decodedExchanges();
  const drawn = await page.evaluate(() => { window.snpxReport.timeline.whole(); return window.snpxReport.timeline.drawn; });
  const aggregated = await page.evaluate(() => window.snpxReport.timeline.aggregated);
  assert.equal(aggregated, 0);
  assert.deepEqual(drawn.map((m) => m.i).sort((a, b) => a - b), expected.map((_, i) => i));
  const faulty = (list) => list.filter((x) => !x).length;
  assert.ok(faulty(expected.map((x) => x.good)) > 0, 'the run has faults');
  const byIndex = new Map(drawn.map((m) => [m.i, m]));
  expected.forEach((x, i) => assert.equal(byIndex.get(i).outcome === 'good', x.good, `exchange ${i}`));
  assert.ok(drawn.some((m) => m.event === 'retry'), 'a retry is marked');
  assert.deepEqual(problems, []);
  await page.close();
});

test('pointing at a frame shows its decode as snpx decode prints it', async () => {
  const { page } = await open('capture.html');
  const expected = decodedExchanges();
  const i = expected.findIndex((x) => x.reply >= 0 && !x.good);
  assert.ok(i >= 0, 'a bad reply to point at');
  for (const [part, line] of [['reply', expected[i].reply], ['request', expected[i].request]]) {
    const where = await page.evaluate(([n, p]) => {
      const r = window.snpxReport, X = r.data.exchanges;
      r.timeline.setView(X.t0[n] - 2000, Math.max(X.r1[n], X.t1[n]) + 2000);
      return r.timeline.frameCentre(n, p);
    }, [i, part]);
    await page.mouse.move(where.x, where.y);
    assert.equal(await page.textContent('#decode .frame'), decodeText[line], part);
    assert.equal(await page.isVisible('#decode'), true);
  }
  await page.close();
});

test('a variable\'s trend shows the logged values', async () => {
  const { page, problems } = await open('log.html');
  const logged = fs.readFileSync(at('run.jsonl'), 'utf8').trim().split('\n').map((l) => JSON.parse(l))
    .filter((o) => o.cycle !== undefined);
  assert.ok(logged.length >= 2, `${logged.length} cycles logged`);
  for (const [name, read, k] of [['%R1', 0, 0], ['%R4', 0, 3], ['%M2', 1, 1]]) {
    const drawnValues = await page.evaluate((n) => Array.from(window.snpxReport.charts[n].data[1]), name);
    assert.deepEqual(drawnValues, logged.map((o) => o.reads[read].values[k]), name);
  }
  assert.equal(await page.evaluate(() => window.snpxReport.data.series.find((s) => s.name === '%M2').bit), true);
  assert.match(await page.textContent('#figures pre'), /^exchanges +\d+ in/);
  assert.deepEqual(problems, []);
  await page.close();
});

// Two links side by side: the same run logged as link A and, 3 ms later, as link B.
test('a log of two links draws each in its own lane, with its own decodes and values', async () => {
  const lines = fs.readFileSync(at('run.jsonl'), 'utf8').trim().split('\n').map((l) => JSON.parse(l));
  const shifted = (e, ms) => Object.fromEntries(Object.entries(e).map(([k, v]) => [k, k.endsWith('Ms') && v >= 0 ? v + ms : v]));
  const ofLink = (link, ms) => lines.filter((o) => o.exchange || o.cycle !== undefined)
    .map((o) => (o.exchange ? { link, exchange: shifted(o.exchange, ms) } : { link, ...o }));
  const both = [lines[0], ...ofLink('A', 0), ...ofLink('B', 3), lines.at(-1)];
  fs.writeFileSync(at('links.jsonl'), both.map((o) => JSON.stringify(o)).join('\n') + '\n');
  tool(['report', 'links.jsonl', '-o', 'links.html']);
  const { page, problems } = await open('links.html');
  const perLink = lines.filter((o) => o.exchange).length;
  const seen = await page.evaluate(() => {
    const r = window.snpxReport;
    r.timeline.whole();
    const X = r.data.exchanges;
    const b = X.link.findIndex((k, i) => k === 1 && X.r0[i] >= 0);
    const a = X.link.findIndex((k, i) => k === 0 && X.r0[i] >= 0);
    return { links: r.data.links, drawn: r.timeline.drawn.map((m) => m.link), a, b, request: X.request[b],
      yA: r.timeline.frameCentre(a, 'request').y, yB: r.timeline.frameCentre(b, 'request').y };
  });
  assert.deepEqual(seen.links, ['A', 'B']);
  assert.deepEqual([0, 1].map((k) => seen.drawn.filter((l) => l === k).length), [perLink, perLink]);
  assert.ok(seen.yB > seen.yA, 'link B has a lane below link A\'s');
  // Pointing at link B's frame shows its decode, though link A's frame lies at almost the same time.
  const where = await page.evaluate((n) => {
    const r = window.snpxReport, X = r.data.exchanges;
    r.timeline.setView(X.t0[n] - 5000, X.r1[n] + 5000);
    return r.timeline.frameCentre(n, 'request');
  }, seen.b);
  await page.mouse.move(where.x, where.y);
  assert.equal(await page.textContent('#decode .frame'), seen.request);
  assert.match(await page.textContent('#decode b'), /^B: /);
  const logged = lines.filter((o) => o.cycle !== undefined).map((o) => o.reads[0].values[0]);
  for (const name of ['A %R1', 'B %R1']) {
    assert.deepEqual(await page.evaluate((n) => Array.from(window.snpxReport.charts[n].data[1]), name), logged, name);
  }
  assert.equal(await page.evaluate(() => window.snpxReport.charts.cycleTime.series.length), 3);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a cut capture, one with bad frames and a truncated log give reports that say what was skipped', async () => {
  const capture = fs.readFileSync(at('run.pcap'));
  fs.writeFileSync(at('cut.pcap'), capture.subarray(0, capture.length - 5));
  const log = fs.readFileSync(at('run.jsonl'), 'utf8');
  fs.writeFileSync(at('cut.jsonl'), log.slice(0, Math.floor(log.length / 2)));
  // Noise on the line between the first reply and the next request.
  const trace = fs.readFileSync(at('trace.txt'), 'utf8').split('\n');
  const noiseAt = (parseFloat(trace[1]) + parseFloat(trace[2])) / 2;
  trace.splice(2, 0, `${noiseAt.toFixed(4)} ? 00 11 22 33`);
  fs.writeFileSync(at('noise.txt'), trace.join('\n'));
  tool(['decode', 'noise.txt', '--pcap', 'noise.pcap', '--no-figures']);
  tool(['report', 'cut.pcap', '-o', 'cut-capture.html']);
  tool(['report', 'noise.pcap', '-o', 'noise.html']);
  tool(['report', 'cut.jsonl', '-o', 'cut-log.html']);
  for (const [file, said] of [['cut-capture.html', /cut short after \d+ whole records/],
    ['noise.html', /bytes that start no frame \(noise\): 4, in stretches: 1/], ['cut-log.html', /last line is cut short/]]) {
    const { page, problems } = await open(file);
    assert.match(await page.textContent('#skipped'), said, file);
    assert.deepEqual(problems, []);
    await page.close();
  }
  const { page } = await open('cut-log.html');
  assert.match(await page.textContent('#skipped'), /no figures at its end/);
  await page.close();
});

test('a file that is no capture gets a clear error and no report', () => {
  fs.writeFileSync(at('notes.txt'), 'these are notes, not a capture\n');
  const run = tool(['report', 'notes.txt', '-o', 'notes.html'], 2);
  assert.match(run.stderr, /neither a capture \(pcap, pcapng\) nor a poll log/);
  assert.equal(fs.existsSync(at('notes.html')), false);
});
