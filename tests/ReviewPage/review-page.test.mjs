// A reviewer's session on "Open Review.html" opened from the file system in headless Chromium: the
// downloaded feedback file must pass the songwriter's importer, and nothing from the song may run as script.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const require = createRequire(join(process.env.PLAYWRIGHT_PACKAGE_DIR, 'package.json'));
const { chromium } = require('playwright-core');
const fixture = process.env.REVIEW_PACK_FIXTURE;

let browser;
let work;

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'review-page-'));
  // The page is our own file; Chromium's sandbox needs user namespaces that containers and root lack.
  browser = await chromium.launch({ executablePath: process.env.CHROMIUM, headless: true, args: ['--no-sandbox'] });
});

after(async () => {
  if (browser) await browser.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

// Writes a pack of the test song ("Northbound (Demo)", one take labelled "Band demo"); the optional
// arguments replace the chorus's second line, the verse's label and the song's title.
function writePack(name, ...lyric) {
  const folder = join(work, name);
  mkdirSync(folder);
  const pack = execFileSync(fixture, ['build', folder, ...lyric], { encoding: 'utf8' }).trim();
  return { folder, url: pathToFileURL(join(pack, 'Open Review.html')).href };
}

// Opens the page and records whatever should never happen: a script error, a dialog, a request that
// leaves the local files.
async function openPage(url, options = {}) {
  const context = await browser.newContext({ acceptDownloads: true, ...options });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`script error: ${error.message}`));
  page.on('dialog', async (dialog) => {
    problems.push(`dialog: ${dialog.message()}`);
    await dialog.dismiss();
  });
  page.on('request', (request) => {
    if (!/^(file|blob|data):/.test(request.url())) problems.push(`request: ${request.url()}`);
  });
  await page.goto(url);
  return { context, page, problems };
}

async function addComment(page, { name, anchor, time, body }) {
  await page.fill('#name', name);
  await page.selectOption('#anchor', { label: anchor });
  if (time !== undefined) await page.fill('#audioTime', time);
  await page.fill('#body', body);
  await page.click('button[type=submit]');
}

test('comments on a line and a moment of a take come back through the importer', async () => {
  const { folder, url } = writePack('northbound');
  const { context, page, problems } = await openPage(url);
  try {
    assert.equal(await page.textContent('h1'), 'Northbound (Demo)');
    assert.equal(await page.getAttribute('audio', 'aria-label'), 'Listen to Band demo');

    // Only spaces in the name or the comment add nothing.
    await addComment(page, { name: '   ', anchor: 'Whole version', body: 'Fine.' });
    await addComment(page, { name: 'Robin', anchor: 'Whole version', body: ' \n\t ' });
    assert.equal(await page.locator('#comments li').count(), 0);
    assert.equal(await page.isDisabled('#download'), true);

    // The take lasts three minutes: a moment past its end adds nothing either.
    await addComment(page, { name: 'Robin', anchor: 'Band demo · audio time', time: '9:00', body: 'Too late.' });
    assert.equal(await page.locator('#comments li').count(), 0);

    await addComment(page, { name: ' Robin ', anchor: 'Chorus · line 2', body: '  Lift the last word.  ' });
    assert.equal(await page.isVisible('#timeRow'), false);
    await addComment(page, { name: 'Robin', anchor: 'Band demo · audio time', time: '2:05', body: 'The drums drop out.' });
    assert.equal(await page.isVisible('#timeRow'), true);
    assert.deepEqual(await page.locator('#comments li small').allTextContents(),
      ['Chorus · line 2 · Robin', 'Band demo · audio time · Robin']);
    assert.equal(await page.inputValue('#body'), '');

    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    assert.equal(download.suggestedFilename(), 'Northbound-Demo-First-complete-pass.zuvezidozirari');
    const file = join(folder, download.suggestedFilename());
    await download.saveAs(file);

    const written = JSON.parse(readFileSync(file, 'utf8'));
    assert.deepEqual(Object.keys(written), ['format', 'formatVersion', 'songID', 'versionID', 'exportedAt', 'feedback']);
    assert.deepEqual(Object.keys(written.feedback[0]),
      ['id', 'songID', 'versionID', 'authorName', 'anchor', 'body', 'createdAt']);
    assert.deepEqual(Object.keys(written.feedback[0].anchor), ['kind', 'label', 'sectionID', 'lineID']);

    const accepted = JSON.parse(execFileSync(fixture, ['decode', folder, file], { encoding: 'utf8' }));
    assert.equal(accepted.length, 2);
    assert.equal(accepted[0].kind, 'line');
    assert.equal(accepted[0].label, 'Chorus · line 2');
    assert.equal(accepted[0].body, 'Lift the last word.');
    assert.equal(accepted[0].authorName, 'Robin');
    assert.equal(accepted[1].kind, 'audio');
    assert.equal(accepted[1].seconds, 125);

    // A second download repeats the same comments.
    const [again] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    const repeated = JSON.parse(readFileSync(await again.path(), 'utf8'));
    assert.deepEqual(repeated.feedback, written.feedback);

    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('markup in a lyric or a comment is shown as text and never runs', async () => {
  const hostile = '</script><script>alert(1)</script>';
  const { url } = writePack('hostile', hostile);
  const { context, page, problems } = await openPage(url);
  try {
    const lines = await page.locator('.line').allTextContents();
    assert.ok(lines.includes(`[D]${hostile}`), JSON.stringify(lines));

    const markup = '<img src=x onerror="alert(2)"><script>alert(3)</script>';
    await addComment(page, { name: markup, anchor: 'Chorus · line 2', body: markup });
    assert.equal(await page.textContent('#comments li strong'), markup);
    assert.equal(await page.locator('#app script, #app img').count(), 0);
    await page.waitForTimeout(250);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('on a phone-sized window the takes and notes panels keep the same margins', async () => {
  const { url } = writePack('phone');
  const { context, page, problems } = await openPage(url);
  try {
    await page.setViewportSize({ width: 390, height: 844 });
    const takes = await page.locator('.takes').boundingBox();
    const notes = await page.locator('.notes').boundingBox();
    assert.ok(takes.x > 0, `takes panel at ${takes.x}`);
    assert.equal(takes.x, notes.x);
    assert.equal(takes.x + takes.width, notes.x + notes.width);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('long words in the title, a label and a line never widen the page on a phone', async () => {
  const word = 'Donaudampfschifffahrtsgesellschaftskapitaensmuetze';
  const title = word.slice(0, 47);
  assert.equal(title.length, 47);
  const { url } = writePack('long-words', `${word}${word}`, `Verse ${word}`, title);
  const { context, page, problems } = await openPage(url);
  try {
    assert.equal(await page.textContent('h1'), title);
    for (const width of [320, 390]) {
      await page.setViewportSize({ width, height: 844 });
      const scrollWidth = await page.evaluate(() => document.documentElement.scrollWidth);
      assert.equal(scrollWidth, width, `the page is ${scrollWidth} px wide at ${width} px`);
    }
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a line of a section with a label of the longest allowed length still comes back through the importer', async () => {
  const label = 'Verse '.repeat(30);
  const { folder, url } = writePack('long-label', 'Northbound till the morning', label);
  const { context, page, problems } = await openPage(url);
  try {
    await page.fill('#name', 'Robin');
    await page.selectOption('#anchor', { index: 2 });
    await page.fill('#body', 'Tighten this line.');
    await page.click('button[type=submit]');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    const file = join(folder, download.suggestedFilename());
    await download.saveAs(file);

    const accepted = JSON.parse(execFileSync(fixture, ['decode', folder, file], { encoding: 'utf8' }));
    assert.equal(accepted.length, 1);
    assert.equal(accepted[0].kind, 'line');
    assert.ok(accepted[0].label.endsWith('\u2026 · line 1'), accepted[0].label);
    assert.equal(Array.from(accepted[0].label).length, 180);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

// Writes a pack whose song is read from the ChordPro text.
function writeChordProPack(name, chordPro) {
  const folder = join(work, name);
  mkdirSync(folder);
  writeFileSync(join(folder, 'song.cho'), chordPro);
  const pack = execFileSync(fixture, ['build-chordpro', folder, join(folder, 'song.cho')], { encoding: 'utf8' }).trim();
  return pathToFileURL(join(pack, 'Open Review.html')).href;
}

test('tabs keep their columns, right-to-left lines read their own way and properties have readable names', async () => {
  const url = writeChordProPack('sheet', [
    '{title: أغنية (حب)}', '{tempo: 96}', '{time: 6/8}', '{key: F#m}',
    '{start_of_verse: مقطع}', '[G]مرحبا يا [Am]صديقي', '[Am]Hello [G]مرحبا 2026', '{end_of_verse}',
    '{sot: Riff}', 'e|--[5]--3--|', 'B|-1111-MMM-|', '{eot}',
    '{sog}', '| Am . . . | G . . . |', '{eog}',
    '# a note to self', ''].join('\n'));
  const { context, page, problems } = await openPage(url);
  try {
    for (const width of [390, 1280]) {
      await page.setViewportSize({ width, height: 900 });
      assert.deepEqual(await page.locator('.properties span').allTextContents(), ['Key F#m', 'Tempo 96 BPM', 'Time 6/8']);

      const tabs = await page.locator('pre.tab').allTextContents();
      assert.deepEqual(tabs, ['e|--[5]--3--|\nB|-1111-MMM-|', '| Am . . . | G . . . |']);
      assert.deepEqual(await page.locator('.section.literal h3').allTextContents(), ['Riff', 'Grid']);
      // Every column lines up: narrow and wide characters take the same width.
      const widths = await page.evaluate(() => {
        const tab = document.querySelector('pre.tab');
        return ['iiii', 'MMMM', '|-|-'].map((sample) => {
          const probe = document.createElement('span');
          probe.textContent = sample;
          tab.appendChild(probe);
          const width = probe.getBoundingClientRect().width;
          probe.remove();
          return width;
        });
      });
      assert.ok(widths.every((w) => Math.abs(w - widths[0]) < 0.5), JSON.stringify(widths));
      assert.equal(await page.locator('text=a note to self').count(), 0);

      // The Arabic line runs right to left with each chord just before (to the right of) its word.
      const boxes = await page.evaluate(() => {
        const lines = Array.from(document.querySelectorAll('.line'));
        const box = (node, from, to) => {
          const range = document.createRange();
          range.setStart(node, from);
          range.setEnd(node, to);
          return range.getBoundingClientRect();
        };
        const textAfter = (element) => {
          let node = element.nextSibling;
          while (node && node.nodeType !== Node.TEXT_NODE) node = node.nextSibling;
          return node;
        };
        const [arabic, mixed] = lines;
        const chords = (line) => Array.from(line.querySelectorAll('.chord'));
        const [g, am] = chords(arabic);
        const gWord = box(textAfter(g), 0, 5);
        const amWord = box(textAfter(am), 0, 5);
        const [, mixedG] = chords(mixed);
        const arabicText = textAfter(mixedG);
        return {
          direction: getComputedStyle(arabic).direction,
          mixedDirection: getComputedStyle(mixed).direction,
          g: g.getBoundingClientRect(), gWord, am: am.getBoundingClientRect(), amWord,
          mixedG: mixedG.getBoundingClientRect(), marhaba: box(arabicText, 0, 5), year: box(arabicText, 6, 10),
        };
      });
      assert.equal(boxes.direction, 'rtl');
      assert.equal(boxes.mixedDirection, 'ltr');
      assert.ok(boxes.g.left >= boxes.gWord.right - 1, `[G] at ${boxes.g.left}, its word ends at ${boxes.gWord.right}`);
      assert.ok(boxes.gWord.left > boxes.am.right - 1 || boxes.g.top !== boxes.am.top, 'the second chord reads after the first word');
      assert.ok(boxes.am.left >= boxes.amWord.right - 1, `[Am] at ${boxes.am.left}, its word ends at ${boxes.amWord.right}`);
      // In the mixed line the chord stays with its Arabic word, not beside the number after it.
      assert.ok(Math.abs(boxes.mixedG.left - boxes.marhaba.right) < 2, `[G] at ${boxes.mixedG.left}, its word ends at ${boxes.marhaba.right}`);
      assert.ok(boxes.year.right <= boxes.marhaba.left + 1, 'the number stands after the Arabic word');
    }
    // The feedback file is named in the title's own letters.
    await addComment(page, { name: 'Robin', anchor: 'Whole version', body: 'Lovely.' });
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    assert.equal(download.suggestedFilename(), 'أغنية-حب-First-complete-pass.zuvezidozirari');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('the prepared date reads in the reader\'s own form and the browser tab names the song', async () => {
  const { url } = writePack('locales');
  const forms = {
    'en-US': /^Prepared [A-Z][a-z]{2} \d{1,2}, \d{4}$/,
    'en-GB': /^Prepared \d{1,2} [A-Z][a-z]{2} \d{4}$/,
    'de-DE': /^Prepared \d{2}\.\d{2}\.\d{4}$/,
  };
  for (const [locale, form] of Object.entries(forms)) {
    const { context, page, problems } = await openPage(url, { locale, timezoneId: 'UTC' });
    try {
      const prepared = await page.locator('.meta span').nth(1).textContent();
      assert.match(prepared, form, locale);
      assert.equal(await page.title(), 'Northbound (Demo) \u2013 Zazadu Vodoro private review');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  }
});

// A title reads in the order it was typed and apart from the words around it, and the feedback file's name
// never begins with a character that shows nothing.
test('titles read in typed order on the page and in the tab, and name the feedback file visibly', async () => {
  const rows = [
    { title: 'Demo \u202efdp.exe 2', shown: 'Demo fdp.exe 2', tab: 'Demo fdp.exe 2', file: 'Demo-fdp-exe-2' },
    { title: '\u0623\u063a\u0646\u064a\u0629 2', shown: '\u0623\u063a\u0646\u064a\u0629 2', tab: '\u2068\u0623\u063a\u0646\u064a\u0629 2\u2069', file: '\u0623\u063a\u0646\u064a\u0629-2' },
    { title: '\u2764\ufe0f', shown: '\u2764\ufe0f', tab: '\u2764\ufe0f', file: 'song' },
    { title: '\u{1f468}\u200d\u{1f469}\u200d\u{1f467} Home', shown: '\u{1f468}\u200d\u{1f469}\u200d\u{1f467} Home', tab: '\u{1f468}\u200d\u{1f469}\u200d\u{1f467} Home', file: 'Home' },
  ];
  for (const [index, row] of rows.entries()) {
    const { url } = writePack(`titles-${index}`, 'Second line', 'Verse', row.title);
    const { context, page, problems } = await openPage(url);
    try {
      assert.equal(await page.textContent('h1'), row.shown);
      assert.equal(await page.getAttribute('h1', 'dir'), 'auto');
      assert.equal(await page.title(), `${row.tab} \u2013 Zazadu Vodoro private review`);
      await addComment(page, { name: 'Robin', anchor: 'Whole version', body: 'Lovely.' });
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
      assert.equal(download.suggestedFilename(), `${row.file}-First-complete-pass.zuvezidozirari`);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  }
});

// How dark the grid's background is at its left edge, in its middle and at its right edge, read from a
// screenshot along its top padding, where no character is drawn.
async function edgeShades(page, locator) {
  const png = await locator.screenshot();
  const decoder = await page.context().newPage();
  try {
    return await decoder.evaluate(async (encoded) => {
      const image = new Image();
      image.src = `data:image/png;base64,${encoded}`;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const drawing = canvas.getContext('2d');
      drawing.drawImage(image, 0, 0);
      const light = (x) => Array.from(drawing.getImageData(x, 1, 1, 1).data.slice(0, 3)).reduce((a, b) => a + b, 0);
      return { left: light(1), middle: light(Math.floor(image.width / 2)), right: light(image.width - 2) };
    }, png.toString('base64'));
  } finally {
    await decoder.close();
  }
}

test('a grid wider than a phone scrolls inside the sheet and shows a shadow where more of it lies', async () => {
  const url = writeChordProPack('wide-grid', [
    '{title: Wide}', '{start_of_verse}', 'Words', '{end_of_verse}',
    '{sog}', '| Am . . . | G . . . | C . . . | D . . . | Em . . . |', '{eog}', ''].join('\n'));
  const { context, page, problems } = await openPage(url);
  try {
    const grid = page.locator('pre.tab');
    await page.setViewportSize({ width: 390, height: 844 });
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 390);
    const { scrollWidth, clientWidth } = await grid.evaluate((pre) => ({ scrollWidth: pre.scrollWidth, clientWidth: pre.clientWidth }));
    assert.ok(scrollWidth > clientWidth + 40, `the grid is ${scrollWidth} px wide in ${clientWidth} px`);

    const atStart = await edgeShades(page, grid);
    assert.ok(atStart.right < atStart.middle - 40, `no shadow where the grid goes on: ${JSON.stringify(atStart)}`);
    assert.ok(Math.abs(atStart.left - atStart.middle) < 12, `a shadow before the grid's start: ${JSON.stringify(atStart)}`);

    await grid.evaluate((pre) => { pre.scrollLeft = pre.scrollWidth; });
    const atEnd = await edgeShades(page, grid);
    assert.ok(atEnd.left < atEnd.middle - 40, `no shadow where the grid came from: ${JSON.stringify(atEnd)}`);
    assert.ok(Math.abs(atEnd.right - atEnd.middle) < 12, `a shadow after the grid's end: ${JSON.stringify(atEnd)}`);

    // Where the whole grid fits, neither edge is shaded.
    await page.setViewportSize({ width: 1280, height: 900 });
    const wide = await edgeShades(page, grid);
    assert.ok(Math.abs(wide.left - wide.middle) < 12 && Math.abs(wide.right - wide.middle) < 12, JSON.stringify(wide));
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});
