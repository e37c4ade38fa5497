/*
 * Produces the self-contained web page of a review pack and reads the data back out of such a
 * page. The page is one fixed text cut in two, with the payload between the halves as base64 of
 * its JSON. In the browser the script decodes that data, draws the song and its takes, gathers
 * comments in memory and offers them as a feedback file. The JSON therefore has two readers, the
 * fromJson functions here and the script, so a key changed in toJson has to be changed in both.
 */
#include "Exports/ReviewPage.h"

#include "Exports/LocalReviewPack.h"

namespace zoduze {

// The script takes the label and file name for display, the id for tying comments to a take, the
// relative path for the player and the duration as a limit on comment times. It treats missing
// values as empty text, so a misspelled key raises no error there and only leaves a gap on the
// page.
Json::Value toJson(const BrowserReviewTake& take, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("id", take.id)
        .field("label", take.label)
        .field("fileName", take.fileName)
        .field("relativePath", take.relativePath)
        .field("mimeType", take.mimeType)
        .field("durationSeconds", take.durationSeconds)
        .done();
}

void fromJson(const Json::Value& json, BrowserReviewTake& take, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    // The script puts this id into the menu value "audio:" plus id and later splits that value at
    // each colon to get the id back. This works because the text of a UUID holds no colon.
    take.id = reader.required<QUuid>("id");
    // In the comment menu the label gets the suffix " · audio time", which is 13 characters, and
    // the whole must stay within 180. A label of 200 characters is cut to 166 plus an ellipsis:
    // 166 + 1 + 13 = 180. The heading beside the player shows it in full.
    take.label = reader.required<QString>("label");
    take.fileName = reader.required<QString>("fileName");
    // Resolved against the page's own location, so the page has to stay beside the audio it names.
    // The script splits the path at "/" and escapes each part, turning "Audio/01 take#2.wav" into
    // "Audio/01%20take%232.wav"; unescaped, the browser would read "#" as the start of a fragment.
    // Parts must therefore be separated by "/".
    take.relativePath = reader.required<QString>("relativePath");
    take.mimeType = reader.required<QString>("mimeType");
    // May be absent, and then the page accepts any time. Otherwise a comment may lie up to one
    // second past the end: with 60.4 seconds, 1:01 is 61 and passes the limit of 61.4, while 1:02
    // is refused.
    take.durationSeconds = reader.optional<double>("durationSeconds");
}

// The version is embedded whole, so whatever its own toJson writes travels with the page. The
// script reads name, revision, decision note and document from it by key, down to the chord and
// lyric of each segment, so renaming a key in those types affects the page as well.
Json::Value toJson(const BrowserReviewPayload& payload, const Json::DateCoding& dates)
{
    return ObjectWriter(dates)
        .field("songID", payload.songID)
        .field("title", payload.title)
        .field("version", payload.version)
        .field("takes", payload.takes)
        .field("exportedAt", payload.exportedAt)
        .done();
}

void fromJson(const Json::Value& json, BrowserReviewPayload& payload, const Json::DateCoding& dates)
{
    const ObjectReader reader(json, dates);
    // The script copies this id and the version's id into each comment and into the feedback file
    // around them, which ties the answers to this song and version.
    payload.songID = reader.required<QUuid>("songID");
    // Serves as the heading and, with the version name, as the name of the downloaded file. Each
    // run of characters other than ASCII letters, digits, "_" and "-" becomes one "-", so "Blue
    // Door" with version "Mix 2" gives "Blue-Door-Mix-2" before the extension. An empty title is
    // replaced by "song".
    payload.title = reader.required<QString>("title");
    // Only the document's blocks of kind "section" are drawn and offered as places for a comment.
    // A comment on a line carries the section's id and the line's id, so both have to survive the
    // trip through JSON unchanged.
    payload.version = reader.required<SongVersion>("version");
    // The key is required but the list may be empty. The page then leaves out the panel of takes
    // and the audio choices, and comments can still go to the version, a section or a line.
    payload.takes = reader.required<QList<BrowserReviewTake>>("takes");
    // The script gives this text to JavaScript's Date, so the date coding has to stay one that
    // browsers parse, as ISO 8601 is. The page shows the day in the reader's own time zone.
    payload.exportedAt = reader.required<QDateTime>("exportedAt");
}

namespace ReviewPage {
namespace {

// Everything the page shows is built as DOM nodes with text content: nothing taken from the data is
// ever parsed as markup, so a title, label, lyric or comment holding "<script>" stays text.
constexpr char firstHalfText[] = R"page(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'self' data: blob:; style-src 'unsafe-inline'; script-src 'unsafe-inline'; media-src 'self' data: blob:; connect-src 'none';">
<title>Zazadu Vodoro private review</title>
<style>
:root { color-scheme: dark; --page: #0d0c0a; --panel: #191612; --text: #f1e9d8; --muted: #b8ad9b; --accent: #b58b55; --rule: rgba(241, 233, 216, 0.14); --serif: "Iowan Old Style", Georgia, serif; --mono: "SFMono-Regular", monospace; }
* { box-sizing: border-box; }
html { scroll-behavior: smooth; }
body { margin: 0; background: var(--page); color: var(--text); font: 15px/1.5 system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; }
header { height: 64px; display: flex; align-items: center; justify-content: space-between; padding: 0 24px; border-bottom: 1px solid var(--rule); }
.brand { font-family: var(--serif); font-size: 20px; }
.pill { font: 10px var(--mono); letter-spacing: 0.14em; color: var(--accent); border: 1px solid var(--accent); border-radius: 999px; padding: 4px 10px; }
.eyebrow { font: 10px var(--mono); letter-spacing: 0.16em; color: var(--accent); margin: 0 0 8px; }
h1, h2 { font-family: var(--serif); font-weight: normal; }
.hero { max-width: 980px; margin: 0 auto; padding: 44px 24px 28px; text-align: center; }
.hero h1 { font-size: 42px; line-height: 1.15; margin: 0 0 12px; }
.meta { color: var(--muted); display: flex; flex-wrap: wrap; justify-content: center; gap: 6px 18px; }
.meta strong { color: var(--text); }
.decision { font-family: var(--serif); font-style: italic; font-size: 18px; color: var(--muted); margin: 16px auto 0; max-width: 720px; }
.panel { background: var(--panel); border: 1px solid var(--rule); border-radius: 12px; padding: 20px 22px; }
.takes { max-width: 1060px; margin: 0 auto 28px; }
.take { display: grid; grid-template-columns: minmax(180px, 1fr) 2fr; gap: 16px; align-items: center; padding: 12px 0; border-top: 1px solid var(--rule); }
.take audio { width: 100%; }
.file { color: var(--muted); font-size: 13px; overflow-wrap: anywhere; }
.columns { max-width: 1260px; margin: 0 auto; padding: 0 24px 56px; display: grid; grid-template-columns: minmax(0, 1.7fr) minmax(300px, 0.75fr); gap: 28px; align-items: start; }
.sheet { background: #f1e9d8; color: #342d25; min-height: 680px; border-radius: 6px; padding: 48px 56px; }
.properties, .sheet h3 { font: 10px var(--mono); text-transform: uppercase; letter-spacing: 0.14em; color: #765b37; }
.properties { display: flex; flex-wrap: wrap; gap: 8px 20px; margin: 0 0 20px; }
.sheet h3 { margin: 28px 0 8px; font-weight: normal; }
.line { font: 22px/1.55 var(--serif); margin: 0; padding: 4px 0; min-height: 1.9em; border-bottom: 1px solid rgba(52, 45, 37, 0.12); white-space: pre-wrap; overflow-wrap: anywhere; }
.chord { color: #8a602c; font: 13px var(--mono); margin-right: 2px; }
.notes { position: sticky; top: 16px; }
.notes h2 { font-size: 26px; margin: 0 0 6px; }
.note { color: var(--muted); font-size: 13px; }
label { display: block; margin: 14px 0 4px; color: var(--muted); font-size: 13px; }
input, select, textarea { width: 100%; background: var(--page); color: var(--text); border: 1px solid var(--rule); border-radius: 6px; padding: 8px 10px; font: inherit; }
textarea { resize: vertical; }
button { display: block; width: 100%; min-height: 42px; margin-top: 14px; background: #d1aa73; color: #0d0c0a; font: inherit; font-weight: bold; border: 0; border-radius: 6px; cursor: pointer; }
button:disabled { opacity: 0.45; cursor: default; }
#comments { list-style: none; margin: 18px 0 0; padding: 0; }
#comments li { padding: 10px 0; border-top: 1px solid var(--rule); }
#comments strong { display: block; white-space: pre-wrap; overflow-wrap: anywhere; }
#comments small { color: var(--muted); }
@media (max-width: 850px) {
  .columns { grid-template-columns: 1fr; }
  .notes { position: static; }
  .take { grid-template-columns: 1fr; }
  .sheet { padding: 32px 24px; }
}
@media (prefers-contrast: more) { :root { --rule: rgba(255, 255, 255, 0.4); --muted: #d7cfc1; } }
@media (prefers-reduced-motion: reduce) { html { scroll-behavior: auto; } }
</style>
</head>
<body>
<header><span class="brand">Zazadu Vodoro</span><span class="pill">LOCAL PRIVATE REVIEW</span></header>
<main id="app"></main>
<script>
(function () {
  'use strict';

  // The characters the importer trims: tab, line breaks, U+0085 and every space separator.
  var edgeSpace = /^[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+|[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+$/g;
  function trimmed(text) { return String(text).replace(edgeSpace, ''); }
  function text(value) { return value === undefined || value === null ? '' : String(value); }

  function node(tag, attributes, children) {
    var element = document.createElement(tag);
    Object.keys(attributes || {}).forEach(function (name) {
      if (name === 'className') element.className = attributes[name];
      else element.setAttribute(name, attributes[name]);
    });
    (children || []).forEach(function (child) {
      if (child === null || child === undefined) return;
      element.appendChild(typeof child === 'string' ? document.createTextNode(child) : child);
    });
    return element;
  }

  function decodePayload(encoded) {
    var binary = atob(encoded);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
    return JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  }

  function newId() {
    if (window.crypto && typeof window.crypto.randomUUID === 'function') return window.crypto.randomUUID();
    var time = ('00000000' + Date.now().toString(16)).slice(-8);
    var random = (Math.random().toString(16).slice(2) + '000000000000').slice(0, 12);
    return time + '-0000-4000-8000-' + random;
  }

  // The importer refuses a label longer than 180 characters, and with it the whole file; a long section
  // or take label is shortened so that its suffix (" · line 2") still fits.
  var maximumLabel = 180;
  function characters(value) {
    if (typeof Intl === 'object' && typeof Intl.Segmenter === 'function') {
      return Array.from(new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(value), function (part) { return part.segment; });
    }
    return Array.from(value);
  }
  function fittedLabel(base, suffix) {
    var room = maximumLabel - characters(suffix).length;
    var parts = characters(base);
    return (parts.length <= room ? base : parts.slice(0, room - 1).join('') + '\u2026') + suffix;
  }

  function fileNamePart(value, fallback) {
    var name = text(value);
    return name === '' ? fallback : name.replace(/[^A-Za-z0-9_-]+/g, '-');
  }

  function audioAddress(path) {
    return text(path).split('/').map(encodeURIComponent).join('/');
  }

  function start(payload) {
    var version = payload.version || {};
    var documentData = version.document || {};
    var takes = payload.takes || [];
    var comments = [];
    var sections = (documentData.blocks || []).filter(function (block) { return block && block.kind === 'section'; });

    var choices = [{ value: 'general', label: 'Whole version' }];
    sections.forEach(function (section) {
      choices.push({ value: 'section:' + text(section.id), label: fittedLabel(text(section.label), '') });
      (section.lines || []).forEach(function (line, index) {
        choices.push({ value: 'line:' + text(section.id) + ':' + text(line.id), label: fittedLabel(text(section.label), ' \u00b7 line ' + (index + 1)) });
      });
    });
    takes.forEach(function (take) {
      choices.push({ value: 'audio:' + text(take.id), label: fittedLabel(text(take.label), ' \u00b7 audio time') });
    });

    var app = document.getElementById('app');

    var prepared = new Date(payload.exportedAt).toLocaleDateString('en-GB');
    var hero = node('section', { className: 'hero' }, [
      node('p', { className: 'eyebrow' }, ['IMMUTABLE NAMED VERSION']),
      node('h1', {}, [text(payload.title)]),
      node('p', { className: 'meta' }, [
        node('strong', {}, [text(version.name)]),
        node('span', {}, ['Revision ' + text(version.sourceRevision)]),
        node('span', {}, ['Prepared ' + prepared])
      ]),
      text(version.decisionNote) !== '' ? node('p', { className: 'decision' }, ['\u201c' + text(version.decisionNote) + '\u201d']) : null
    ]);
    app.appendChild(hero);

    if (takes.length > 0) {
      app.appendChild(node('section', { className: 'panel takes' }, [node('p', { className: 'eyebrow' }, ['SELECTED ORIGINAL TAKES'])].concat(
        takes.map(function (take) {
          return node('div', { className: 'take' }, [
            node('div', {}, [node('strong', {}, [text(take.label)]), node('div', { className: 'file' }, [text(take.fileName)])]),
            node('audio', { controls: '', preload: 'metadata', src: audioAddress(take.relativePath), 'aria-label': 'Listen to ' + text(take.label) })
          ]);
        }))));
    }

    var properties = documentData.properties || {};
    var propertyRow = node('div', { className: 'properties' }, Object.keys(properties).map(function (key) {
      return node('span', {}, [key.toUpperCase() + ' ', node('strong', {}, [text(properties[key])])]);
    }));
    var sheet = node('article', { className: 'sheet' }, [propertyRow].concat(sections.map(function (section) {
      return node('div', { className: 'section' }, [node('h3', {}, [text(section.label)])].concat(
        (section.lines || []).map(function (line) {
          var parts = [];
          (line.segments || []).forEach(function (segment) {
            if (segment.chord !== undefined && segment.chord !== null) parts.push(node('span', { className: 'chord' }, ['[' + text(segment.chord) + ']']));
            parts.push(text(segment.lyric));
          });
          return node('p', { className: 'line' }, parts);
        })));
    })));

    var nameField = node('input', { id: 'name', name: 'name', type: 'text', required: '', maxlength: '120', autocomplete: 'name' });
    var anchorField = node('select', { id: 'anchor', name: 'anchor' }, choices.map(function (choice) {
      var option = node('option', {}, [choice.label]);
      option.value = choice.value;
      return option;
    }));
    var timeField = node('input', { id: 'audioTime', name: 'audioTime', type: 'text', value: '0:00', pattern: '[0-9]+:[0-5][0-9]', inputmode: 'numeric' });
    var timeRow = node('div', { id: 'timeRow' }, [node('label', { 'for': 'audioTime' }, ['Audio time (m:ss)']), timeField]);
    var bodyField = node('textarea', { id: 'body', name: 'body', rows: '6', required: '', maxlength: '5000' });
    var form = node('form', { id: 'commentForm' }, [
      node('label', { 'for': 'name' }, ['Your name']), nameField,
      node('label', { 'for': 'anchor' }, ['Attach to']), anchorField,
      timeRow,
      node('label', { 'for': 'body' }, ['Comment']), bodyField,
      node('button', { type: 'submit' }, ['Add comment'])
    ]);
    var list = node('ul', { id: 'comments' });
    var download = node('button', { id: 'download', type: 'button' }, ['Download feedback']);
    download.disabled = true;

    app.appendChild(node('div', { className: 'columns' }, [
      sheet,
      node('aside', { className: 'panel notes' }, [
        node('p', { className: 'eyebrow' }, ['YOUR NOTES']),
        node('h2', {}, ['Return precise feedback']),
        node('p', { className: 'note' }, ['Comments stay on this named version. Nothing here can change the songwriter\u2019s project.']),
        form, list, download,
        node('p', { className: 'note' }, ['Send the downloaded .zuvezidozirari file back to the songwriter.'])
      ])
    ]));

    // A hidden time field is switched off as well, so the browser's checks skip it.
    function showTimeRow() {
      var audio = anchorField.value.indexOf('audio:') === 0;
      timeRow.hidden = !audio;
      timeField.disabled = !audio;
    }
    anchorField.addEventListener('change', showTimeRow);
    showTimeRow();

    // Text made only of spaces is refused here: the songwriter's import would refuse the whole file.
    function refuseBlank(field) {
      field.setCustomValidity(field.value !== '' && trimmed(field.value) === '' ? 'Write more than spaces here.' : '');
      return field.validity.valid;
    }
    [nameField, bodyField].forEach(function (field) {
      field.addEventListener('input', function () { refuseBlank(field); });
    });
    timeField.addEventListener('input', function () { timeField.setCustomValidity(''); });

    // A moment past the take's end is refused here for the same reason; the importer allows one second
    // of slack for a playhead that runs a little past the measured end.
    function pastTheEnd(takeID, seconds) {
      var take = takes.filter(function (candidate) { return text(candidate.id) === takeID; })[0];
      var duration = take ? take.durationSeconds : undefined;
      return typeof duration === 'number' && isFinite(duration) && seconds > duration + 1;
    }

    function wholeNumber(part) {
      var number = parseInt(part, 10);
      return isNaN(number) ? 0 : number;
    }

    function redraw() {
      while (list.firstChild) list.removeChild(list.firstChild);
      comments.forEach(function (comment) {
        list.appendChild(node('li', {}, [
          node('strong', {}, [comment.body]),
          node('small', {}, [comment.anchor.label + ' \u00b7 ' + comment.authorName])
        ]));
      });
      download.disabled = comments.length === 0;
    }

    form.addEventListener('submit', function (event) {
      event.preventDefault();
      var nameOK = refuseBlank(nameField);
      var bodyOK = refuseBlank(bodyField);
      var authorName = trimmed(nameField.value);
      var body = trimmed(bodyField.value);
      if (!nameOK || !bodyOK || authorName === '' || body === '') {
        form.reportValidity();
        return;
      }
      var value = anchorField.value;
      var parts = value.split(':');
      var selected = anchorField.options[anchorField.selectedIndex];
      var anchor = { kind: parts[0], label: selected ? selected.textContent : 'Whole version' };
      if (parts[0] === 'section') {
        anchor.sectionID = parts[1];
      } else if (parts[0] === 'line') {
        anchor.sectionID = parts[1];
        anchor.lineID = parts[2];
      } else if (parts[0] === 'audio') {
        var time = timeField.value.split(':');
        anchor.takeID = parts[1];
        anchor.seconds = Math.max(0, wholeNumber(time[0]) * 60 + wholeNumber(time[1]));
        if (pastTheEnd(anchor.takeID, anchor.seconds)) {
          timeField.setCustomValidity('This moment lies past the end of the take.');
          form.reportValidity();
          return;
        }
      }
      comments.push({
        id: newId(),
        songID: text(payload.songID),
        versionID: text(version.id),
        authorName: authorName,
        anchor: anchor,
        body: body,
        createdAt: new Date().toISOString()
      });
      bodyField.value = '';
      redraw();
    });

    download.addEventListener('click', function () {
      var feedback = {
        format: 'com.zoduze.studio.review-feedback',
        formatVersion: 1,
        songID: text(payload.songID),
        versionID: text(version.id),
        exportedAt: new Date().toISOString(),
        feedback: comments
      };
      var file = new Blob([JSON.stringify(feedback, null, 2)], { type: 'application/json' });
      var address = URL.createObjectURL(file);
      var link = node('a', { href: address, download: fileNamePart(payload.title, 'song') + '-' + fileNamePart(version.name, 'version') + '.zuvezidozirari' });
      link.hidden = true;
      document.body.appendChild(link);
      link.click();
      document.body.removeChild(link);
      setTimeout(function () { URL.revokeObjectURL(address); }, 1000);
    });
  }

  try {
    start(decodePayload(')page";

// Begins with the quote that closes the string literal the first half leaves open after
// "decodePayload(". The two halves are one script cut at that point, so an edit near the cut has
// to keep quotes, brackets and the try block matched across both. The text ends at "</html>"
// without a line break, and embeddedPayload compares it to the last byte.
constexpr char secondHalfText[] = R"page('));
  } catch (error) {
    // Undecodable data leaves the page with its header alone.
  }
})();
</script>
</body>
</html>)page";

}  // namespace

// Everything up to the payload: the styles, the empty main element and the script that fills it.
// The page's policy sets connect-src to 'none', so comments leave as a file built in the browser
// and saved by the reader, not by a request. They live in a script variable until then, and
// reloading the page loses them.
const QByteArray& firstHalf()
{
    static const QByteArray text = QByteArray(firstHalfText);
    return text;
}

const QByteArray& secondHalf()
{
    static const QByteArray text = QByteArray(secondHalfText);
    return text;
}

QByteArray html(const BrowserReviewPayload& payload)
{
    // Must use the same date coding as embeddedPayload, or the page's dates could not be read
    // back.
    const QByteArray data = Json::encode(payload, LocalReviewPack::dateCoding(), LocalReviewPack::writeOptions());
    // Base64 consists of letters, digits, "+", "/" and "=", so no title or lyric can end the
    // string literal or the script element around it. The script reverses it in steps, from base64
    // to bytes to UTF-8 text to JSON. The byte step matters for text outside ASCII: "é" arrives as
    // two bytes that only the UTF-8 decoder joins again.
    return firstHalf() + data.toBase64() + secondHalf();
}

// Answers with an empty optional, not an exception, for a page of another shape, broken base64 or
// JSON that does not decode to a payload.
std::optional<BrowserReviewPayload> embeddedPayload(const QByteArray& page)
{
    // Both ends must match byte for byte, so a page written with a different wording of either
    // half is not recognised, even if its data is intact.
    if (!page.startsWith(firstHalf()) || !page.endsWith(secondHalf())) return std::nullopt;
    // What remains between the halves: with 100 and 20 bytes of fixed text, a page of 160 bytes
    // gives the 40 bytes from offset 100. The first half ends and the second begins with a quote,
    // so a page with a single quote at the join passes the test above with a length of -1. mid
    // then returns everything to the end, and the strict decoding below rejects it.
    const QByteArray encoded = page.mid(firstHalf().size(), page.size() - firstHalf().size() - secondHalf().size());
    // By default Qt skips characters that are not base64; this option makes a stray one a failure
    // instead of yielding altered data.
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    try {
        return Json::decode<BrowserReviewPayload>(*decoded, LocalReviewPack::dateCoding());
    } catch (const Json::DecodingError&) {
        // Only decoding errors become an empty result; an exception of another type still reaches
        // the caller.
        return std::nullopt;
    }
}

}  // namespace ReviewPage
}  // namespace zoduze
