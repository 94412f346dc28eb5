// The system's own Chromium, found on PATH or given by VEDUZ_CHROMIUM, driven
// headless through its DevTools protocol by playwright-core (which downloads
// no browser of its own). A page is watched for console errors, uncaught
// exceptions, failed requests and dialogs.
import fs from 'node:fs';
import path from 'node:path';

const NAMES = ['chromium', 'chromium-browser', 'google-chrome', 'google-chrome-stable'];

export function findChromium() {
  if (process.env.VEDUZ_CHROMIUM) return process.env.VEDUZ_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of NAMES) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) {
        // not here
      }
    }
  }
  return null;
}

// Headless, and nothing that reaches the network by itself. Chromium's
// sandbox stays on but for root, where Chromium will not start with it.
const FLAGS = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

export async function launch() {
  const executablePath = findChromium();
  if (!executablePath) {
    throw new Error('no Chromium found: install Debian\'s chromium (bash scripts/browser-deps.sh) ' +
      'or set VEDUZ_CHROMIUM to a Chromium or Chrome binary');
  }
  let playwright;
  try {
    playwright = await import('playwright-core');
  } catch (e) {
    throw new Error('playwright-core is not installed here: bash scripts/browser-deps.sh installs ' +
      'it from tests/browser/package-lock.json');
  }
  try {
    const root = process.getuid?.() === 0;
    return await playwright.chromium.launch({executablePath, headless: true, args: FLAGS,
      chromiumSandbox: !root});
  } catch (e) {
    throw new Error('Chromium at ' + executablePath + ' cannot start headless: ' +
      e.message.split('\n')[0]);
  }
}

// A page at a fixed viewport whose troubles are collected in page.troubles.
export async function openPage(browser, url, viewport = {width: 1400, height: 1000}) {
  const page = await browser.newPage({viewport});
  page.troubles = [];
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warning') page.troubles.push(m.type() + ': ' + m.text());
  });
  page.on('pageerror', (e) => page.troubles.push('exception: ' + e.message));
  page.on('requestfailed', (r) => page.troubles.push('failed request: ' + r.url()));
  page.on('dialog', async (d) => {
    page.troubles.push('dialog: ' + d.message());
    await d.dismiss();
  });
  const started = Date.now();
  await page.goto(url);
  await page.waitForSelector('html[data-ready="true"]', {timeout: 30000});
  page.openMillis = Date.now() - started;
  return page;
}
