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

  // The names a person reads for the document's property keys.
  var propertyNames = { key: 'Key', capo: 'Capo', tempoBPM: 'Tempo', timeSignature: 'Time', copyright: 'Copyright' };

  // The direction of the first strong character: 'rtl', 'ltr', or '' when there is none.
  var letter = /\p{L}/u;
  var rightToLeftScript = /[\p{Script=Hebrew}\p{Script=Arabic}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}\p{Script=Samaritan}\p{Script=Mandaic}\p{Script=Adlam}]/u;
  function directionOf(value) {
    var chars = Array.from(value);
    for (var i = 0; i < chars.length; i += 1) {
      if (letter.test(chars[i])) return rightToLeftScript.test(chars[i]) ? 'rtl' : 'ltr';
    }
    return '';
  }
  // Explicit embeddings, overrides and isolates are dropped from a title, so that it reads in the order it
  // was typed: an override would show its letters reversed ("exe.pdf" as "fdp.exe").
  var directionControls = /[\u202a-\u202e\u2066-\u2069]/g;
  function withoutDirectionControls(value) { return value.replace(directionControls, ''); }
  // The tab's title is plain text: a title with right-to-left letters goes in a first-strong isolate there,
  // so that the words after it keep their order.
  function isolatedTitle(value) {
    var shown = trimmed(withoutDirectionControls(text(value)));
    return shown !== '' && rightToLeftScript.test(shown) ? '\u2068' + shown + '\u2069' : shown;
  }
  function plainText(line) {
    return (line.segments || []).map(function (segment) { return text(segment.lyric); }).join('');
  }

  // A tab or grid the song keeps whole: its label and the lines between its start and end directives.
  var literalStart = /^[ \t]*\{[ \t]*(sot|start_of_tab|sog|start_of_grid)(?=[\s:}])([^]*)\}[ \t]*$/i;
  var literalEnd = /^[ \t]*\{[ \t]*(eot|end_of_tab|eog|end_of_grid)[ \t]*\}[ \t]*$/i;
  function literalBlock(block) {
    if (!block || block.kind !== 'raw') return null;
    var lines = text(block.content).split('\n');
    if (lines.length < 2) return null;
    var start = literalStart.exec(lines[0]);
    var end = literalEnd.exec(lines[lines.length - 1]);
    if (!start || !end) return null;
    var tab = /tab$|^sot$/i.test(start[1]);
    if (tab !== /tab$|^eot$/i.test(end[1])) return null;
    var rest = start[2];
    var attribute = /label[ \t]*=[ \t]*(?:"([^"]*)"|'([^']*)'|([^\s"']+))/i.exec(rest);
    var label = attribute ? text(attribute[1] || attribute[2] || attribute[3]) : trimmed(rest.replace(/^[ \t]*:/, ''));
    return { label: label !== '' ? label : (tab ? 'Tab' : 'Grid'), lines: lines.slice(1, -1) };
  }

  // Letters and digits of every script stay; every run of anything else becomes one "-". A character goes
  // whole, its marks with it, so an emoji's variation selector never stays behind to start a name unseen.
  // At most `maxBytes` bytes of UTF-8, cut between characters, so that the downloaded file's name fits the
  // file system's limit.
  var keptCharacter = /^[\p{L}\p{N}_-]/u;
  var fillerLetter = /^[\u115f\u1160\u3164\uffa0]/;
  function fileNamePart(value, fallback, maxBytes) {
    var name = characters(text(value)).map(function (character) {
      return keptCharacter.test(character) && !fillerLetter.test(character) ? character : '-';
    }).join('').replace(/-{2,}/g, '-').replace(/^-+|-+$/g, '');
    var encoder = new TextEncoder();
    var kept = '';
    characters(name).every(function (character) {
      if (encoder.encode(kept + character).length > maxBytes) return false;
      kept += character;
      return true;
    });
    kept = kept.replace(/-+$/, '');
    return kept === '' ? fallback : kept;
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

    // The date in the reader's own form: the browser's language, calendar and time zone.
    var prepared = new Date(payload.exportedAt).toLocaleDateString(undefined, { dateStyle: 'medium' });
    var title = isolatedTitle(payload.title);
    if (title !== '') document.title = title + ' \u2013 Zazadu Vodoro private review';
    var hero = node('section', { className: 'hero' }, [
      node('p', { className: 'eyebrow' }, ['IMMUTABLE NAMED VERSION']),
      node('h1', { dir: 'auto' }, [withoutDirectionControls(text(payload.title))]),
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
      var name = propertyNames[key] || key.replace(/([a-z])([A-Z])/g, '$1 $2');
      var value = key === 'tempoBPM' && isFinite(Number(properties[key])) ? Math.round(Number(properties[key])) + ' BPM' : text(properties[key]);
      return node('span', {}, [name + ' ', node('strong', {}, [value])]);
    }));
    var printed = (documentData.blocks || []).filter(function (block) { return block && (block.kind === 'section' || literalBlock(block)); });
    var sheet = node('article', { className: 'sheet' }, [propertyRow].concat(printed.map(function (block) {
      var literal = literalBlock(block);
      // A tab or grid keeps its columns: set as written, in the monospaced face, left to right.
      if (literal) {
        return node('div', { className: 'section literal' }, [node('h3', { dir: 'auto' }, [literal.label]),
          node('pre', { className: 'tab', dir: 'ltr' }, [literal.lines.join('\n')])]);
      }
      var words = (block.lines || []).map(plainText).join('\n');
      var sectionDirection = directionOf(words) || 'ltr';
      return node('div', { className: 'section', dir: sectionDirection }, [node('h3', { dir: 'auto' }, [text(block.label)])].concat(
        (block.lines || []).map(function (line) {
          var lineDirection = directionOf(plainText(line)) || sectionDirection;
          var parts = [];
          (line.segments || []).forEach(function (segment) {
            var hasChord = segment.chord !== undefined && segment.chord !== null;
            var chord = hasChord ? node('span', { className: 'chord', dir: 'ltr' }, ['[' + text(segment.chord) + ']']) : null;
            var own = directionOf(text(segment.lyric));
            // A chord over words that run the other way stays with them: both go in one isolate of the
            // words' own direction, so the chord reads just before its word.
            if (chord && own && own !== lineDirection) {
              parts.push(node('span', { dir: own }, [chord, text(segment.lyric)]));
            } else {
              parts.push(chord);
              parts.push(text(segment.lyric));
            }
          });
          return node('p', { className: 'line', dir: lineDirection }, parts);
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
      var link = node('a', { href: address, download: fileNamePart(payload.title, 'song', 120) + '-' + fileNamePart(version.name, 'version', 110) + '.zuvezidozirari' });
      link.hidden = true;
      document.body.appendChild(link);
      link.click();
      document.body.removeChild(link);
      setTimeout(function () { URL.revokeObjectURL(address); }, 1000);
    });
  }

  try {
    start(decodePayload('{{payload}}'));
  } catch (error) {
    // Undecodable data leaves the page with its header alone.
  }
})();
