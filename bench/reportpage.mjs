// How the page of a big report behaves in headless Chromium: the time until it is drawn, and
// the time of one redraw of the timeline over the whole run, zoomed in and panned.
//   node bench/reportpage.mjs PAGE.html
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { findChromium, launch } from '../tests/report/browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const browser = await launch(path.join(here, '../analyser/report'), findChromium());
const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
const start = Date.now();
await page.goto('file://' + path.resolve(process.argv[2]));
await page.waitForFunction(() => window.snpxReport && window.snpxReport.ready, null, { timeout: 120000 });
const openMs = Date.now() - start;
const figures = await page.evaluate(() => {
  const tl = window.snpxReport.timeline;
  const X = window.snpxReport.data.exchanges;
  const first = X.t0[0], last = X.r1[X.r1.length - 1];
  const time = (fn, n) => { const t0 = performance.now(); for (let k = 0; k < n; k++) fn(k); return (performance.now() - t0) / n; };
  const whole = time(() => tl.whole(), 10);
  const drawnWhole = tl.drawn.length, aggregated = tl.aggregated;
  const span = (last - first) / 20;
  const pan = time((k) => tl.setView(first + k * span / 10, first + k * span / 10 + span), 50);
  const oneFrame = time((k) => tl.setView(X.t0[k * 7], X.t1[k * 7]), 50);
  return { whole, drawnWhole, aggregated, pan, oneFrame, exchanges: X.t0.length };
});
console.log(`page of ${figures.exchanges} exchanges: drawn ${openMs} ms after opening; one redraw of the timeline: `
  + `whole run ${figures.whole.toFixed(1)} ms (${figures.drawnWhole} faults drawn one by one, ${figures.aggregated} good ones `
  + `as columns), a twentieth of it panned ${figures.pan.toFixed(1)} ms, one frame ${figures.oneFrame.toFixed(2)} ms`);
await browser.close();
