// Headless Debian Chromium under playwright-core, as the report's tests and the screenshot
// of docs/analyser.md use it: the browser SNPX_CHROMIUM names or the one on PATH, never one
// downloaded.
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

export function findChromium() {
  const named = process.env.SNPX_CHROMIUM;
  if (named) return fs.existsSync(named) ? named : '';
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* not this one */ }
  }
  return '';
}

export async function launch(reportDir, executablePath) {
  const require = createRequire(path.resolve(reportDir, 'package.json'));
  const { chromium } = require('playwright-core');
  // playwright-core starts Chromium without its sandbox itself (the default chromiumSandbox:
  // false), as it must as root; the page under test is our own.
  return chromium.launch({ executablePath, headless: true, args: ['--disable-gpu'] });
}
