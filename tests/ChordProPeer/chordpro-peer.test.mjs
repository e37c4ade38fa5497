// The program's ChordPro exports read by ChordSheetJS, a ChordPro reader of its own: every file reads without
// an error or a warning, and gives the title, the key, each section's label and each line's chords and lyrics
// the program wrote.
//
// The grammar this holds the exports to, as ChordSheetJS 15 reads it: in a directive's value and in a lyric,
// "\\", "\{" and "\}" stand for the character after the backslash; a section's label is the value of its start
// directive or its label="..." attribute. ChordSheetJS shows the text before a line's first chord as it is
// written, with the backslashes of its escapes, which the README names among what other readers show
// differently.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const require = createRequire(join(process.env.CHORDSHEETJS_PACKAGE_DIR, 'package.json'));
const { ChordProParser } = require('chordsheetjs');

const escaped = (text) => text.replace(/[\\{}]/g, '\\$&');

function labelOf(value) {
  const attribute = /^label=(["'])(.*)\1$/.exec(value);
  return attribute ? attribute[2] : value;
}

test('every export reads in ChordSheetJS as the program wrote it', () => {
  const work = mkdtempSync(join(tmpdir(), 'chordpro-peer-'));
  try {
    const cases = JSON.parse(execFileSync(process.env.CHORDPRO_PEER_FIXTURE, [work], { encoding: 'utf8' }));
    assert.ok(cases.length > 0);
    for (const sheet of cases) {
      const text = readFileSync(join(work, sheet.file), 'utf8');
      const parser = new ChordProParser();
      const song = parser.parse(text);
      assert.deepEqual(parser.warnings.map(String), [], `${sheet.file}:\n${text}`);

      const tags = {};
      const sections = [];
      for (const line of song.lines) {
        const pairs = [];
        for (const item of line.items) {
          if ('chords' in item && 'lyrics' in item) {
            pairs.push(item);
          } else if ('name' in item && 'value' in item) {
            if (item.name.startsWith('start_of_')) sections.push({ label: labelOf(item.value), lines: [] });
            else tags[item.name] = item.value;
          }
        }
        if (pairs.length === 0) continue;
        sections.at(-1).lines.push({
          chords: pairs.map((pair) => pair.chords).filter((chord) => chord !== ''),
          lyrics: pairs.map((pair) => pair.lyrics ?? '').join(''),
        });
      }

      assert.equal(tags.title, sheet.title, `${sheet.file}: title`);
      assert.equal(tags.key, sheet.key, `${sheet.file}: key`);
      assert.deepEqual(
        sections,
        sheet.sections.map((section) => ({
          label: section.label,
          lines: section.lines.map((line) => ({
            chords: line.chords,
            lyrics: escaped(line.lead) + line.lyrics.slice(line.lead.length),
          })),
        })),
        `${sheet.file}:\n${text}`,
      );
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});
