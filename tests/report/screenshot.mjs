// node screenshot.mjs REPORT_DIR PAGE.html OUT.png: the picture of a report in docs/analyser.md
// (scripts/report-screenshot): the timeline zoomed to the first bad reply and a little around
// it, the pointer on that reply so that its decode shows.
import path from 'node:path';
import { findChromium, launch } from './browser.mjs';

const [reportDir, page, out] = process.argv.slice(2);
const browser = await launch(reportDir, findChromium());
const tab = await browser.newPage({ viewport: { width: 1200, height: 1000 } });
await tab.goto('file://' + path.resolve(page));
await tab.waitForFunction(() => window.snpxReport && window.snpxReport.ready);
const at = await tab.evaluate(() => {
  const r = window.snpxReport, X = r.data.exchanges;
  for (let i = 0; i < X.t0.length; i++) {
    if (r.data.outcomes[X.outcome[i]] !== 'bad') continue;
    r.timeline.setView(X.t0[i] - 120000, X.t0[i] + 200000);
    return r.timeline.frameCentre(i, 'reply');
  }
  return null;
});
if (at) await tab.mouse.move(at.x, at.y);
await tab.screenshot({ path: out, fullPage: false });
await browser.close();
