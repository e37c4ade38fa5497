/*
 * Checks the three-way merge of song documents, in which a base, a local and a remote document
 * give one merged document and a list of conflicts. Documents are written as short text:
 * document() parses it, the merger runs on the result, and render() turns the outcome back into
 * text for comparison. One shared Names table ties the words in those texts to identifiers, so
 * parsing and rendering have to go through the same instance. A table of scenarios covers single
 * rules, and smaller tests cover what the text form does not show. The last test makes seeded
 * random edits and compares the merge with a plain reference that works on item names alone.
 */
#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongDocumentMerger.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <random>

using namespace zoduze;

namespace {

// Documents are written one block per line, with identifiers named by short words:
//   @key=G capo=2 tempo=120 time=4/4 copyright=C v=2   properties (v: schema version when not 1)
//   S verse "Verse 1" a=[G]Hello|b=world               section S with lines a and b
//   ~R {comment: kept}                                 raw block R
// A name always gives the same identifier, so equal descriptions give equal documents. Rendering writes
// the same form back; a line with an identifier the test did not name (a fresh empty line) shows as "*".
class Names {
public:
    // Remembered both ways: deriving an identifier hashes the name, which the seeded rounds would repeat
    // for every item of every document.
    QUuid id(const QString& name)
    {
        // Found names return before any hashing; only the first use of a name reaches the code
        // below.
        if (const auto known = m_ids.constFind(name); known != m_ids.cend()) return *known;
        // A version 5 UUID is computed from its namespace and name, so the null namespace and the
        // same word give the same identifier in each run. A random UUID would make two parses of
        // one description unequal.
        const QUuid id = QUuid::createUuidV5(QUuid(), name);
        m_ids.insert(name, id);
        m_names.insert(id, name);
        return id;
    }
    // Takes an optional so that conflict fields can be passed as they are; a plain QUuid converts
    // to one. An absent identifier gives "-", and a present one that id() never handed out gives
    // "*".
    QString name(const std::optional<QUuid>& id) const { return id ? m_names.value(*id, QStringLiteral("*")) : "-"; }

private:
    // Both tables are filled together in id() and nothing is removed, so an identifier handed out
    // in one test still has its name in the next.
    QHash<QString, QUuid> m_ids;
    QHash<QUuid, QString> m_names;
};

// Shared by the parsing and rendering helpers and by the tests. With a second table, identifiers
// made through one would render as "*" through the other.
Names names;

// Builds a line whose own identifier and segment identifiers both derive from its name. Line b
// with two segments gets b, b#0 and b#1, so parsing the same description twice gives documents
// that compare equal as values, not just as rendered text.
SongLine line(const QString& name, const QString& text)
{
    SongLine parsed = ChordPro::parseInlineLine(text, names.id(name));
    // Overwrites whatever identifiers the segments came with. Segments take part by position, so
    // the numbering follows the parsed order.
    for (qsizetype i = 0; i < parsed.segments.size(); ++i)
        parsed.segments[i].id = names.id(name + u'#' + QString::number(i));
    return parsed;
}

// Parses a description row by row, choosing by the first character: "@" sets properties, "~" adds
// a raw block, and anything else has to be a section. Blocks are appended in the order of the
// rows. An empty description gives a document without properties or blocks, which is how a
// scenario removes its only property.
ZoduzeSongDocumentV1 document(const char* description)
{
    // Captures the name, the type, the label without its quotes, and the rest as the line list.
    // The space before the list is optional, so a section without lines still matches; a label
    // cannot hold a double quote.
    static const QRegularExpression sectionForm(QStringLiteral(R"re(^(\S+) (\S+) "([^"]*)" ?(.*)$)re"));
    ZoduzeSongDocumentV1 result;
    // Skipping empty parts drops the line break after an opening R"( and the one before the close.
    // Trimming comes after the split, so a row must be either truly empty or hold a block.
    for (const QString& row : QString::fromUtf8(description).split(u'\n', Qt::SkipEmptyParts)) {
        const QString text = row.trimmed();
        if (text.startsWith(u'@')) {
            SongProperties& p = result.properties;
            // Pairs are separated by spaces, so a property value written here cannot contain one.
            for (const QString& pair : text.mid(1).split(u' ', Qt::SkipEmptyParts)) {
                // The value is all that follows the first "=", so it may contain further "="
                // signs.
                const QString key = pair.section(u'=', 0, 0), value = pair.section(u'=', 1);
                if (key == u"v") result.schemaVersion = value.toLongLong();
                if (key == u"key") p.key = value;
                if (key == u"capo") p.capo = value.toLongLong();
                if (key == u"tempo") p.tempoBPM = value.toDouble();
                if (key == u"time") p.timeSignature = value;
                if (key == u"copyright") p.copyright = value;
            }
        } else if (text.startsWith(u'~')) {
            // For "~R {comment: kept}" the first word without its "~" gives the name R, and the
            // rest after the first space, inner spaces included, gives the content "{comment:
            // kept}".
            result.blocks.append(RawChordProBlock{names.id(text.mid(1).section(u' ', 0, 0)), text.section(u' ', 1)});
        } else {
            const auto match = sectionForm.match(text);
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // cannot be used in a function that returns a document. The message shows the row that
            // did not match.
            EXPECT_TRUE(match.hasMatch()) << qPrintable(text);
            // The type word has to be a raw value of SongSectionType, since the optional result is
            // dereferenced directly.
            SongSection section{
                names.id(match.captured(1)), *enumFromRaw<SongSectionType>(match.captured(2)), match.captured(3), {}};
            // Lines are split at "|" and then at the first "=", so "a=[G]Hello|b=world" gives
            // lines a and b, and a line's text cannot contain "|". The item "*=" gives a line
            // named "*" with empty text, which renders just like a fresh empty line.
            for (const QString& item : match.captured(4).split(u'|', Qt::SkipEmptyParts))
                section.lines.append(line(item.section(u'=', 0, 0), item.section(u'=', 1)));
            result.blocks.append(section);
        }
    }
    return result;
}

// Writes a document in one fixed form, so that two documents can be compared as text and a failure
// reads as a difference between descriptions. Properties come out in the order of the checks
// below, however the description listed them. Only what is written here is compared: line fields
// outside inlineChordText() need a comparison of the documents themselves.
QString render(const ZoduzeSongDocumentV1& document)
{
    QStringList rows;
    QStringList properties;
    const SongProperties& p = document.properties;
    // The version is written only when it differs from the current schema version, so scenarios
    // that do not deal with versions need not mention it.
    if (document.schemaVersion != zoduzeSongDocumentSchemaVersion)
        properties << u"v="_qs + QString::number(document.schemaVersion);
    // The test is for presence, not content: a key that is set but empty would show as "key=",
    // while an absent one shows nothing.
    if (p.key) properties << u"key="_qs + *p.key;
    if (p.capo) properties << u"capo="_qs + QString::number(*p.capo);
    // The default number format writes whole tempos without decimals, so 120.0 comes out as "120"
    // and matches the description.
    if (p.tempoBPM) properties << u"tempo="_qs + QString::number(*p.tempoBPM);
    if (p.timeSignature) properties << u"time="_qs + *p.timeSignature;
    if (p.copyright) properties << u"copyright="_qs + *p.copyright;
    // Without this check a document that has no properties would start with a lone "@" row.
    if (!properties.isEmpty()) rows << u'@' + properties.join(u' ');
    for (const SongBlock& block : document.blocks) {
        // A block is either raw or a section. Raw blocks are finished here, which is what allows
        // section() to be dereferenced below without a check.
        if (const RawChordProBlock* raw = block.raw()) {
            rows << u'~' + names.name(raw->id) + u' ' + raw->content;
            continue;
        }
        const SongSection& section = *block.section();
        QStringList lines;
        for (const SongLine& l : section.lines) lines << names.name(l.id) + u'=' + l.inlineChordText();
        // Passing the four values in one arg() call replaces the markers in a single pass, so a
        // "%1" inside a label or a line would stay as text. Trimming removes the space left at the
        // end when a section has no lines.
        rows << QStringLiteral("%1 %2 \"%3\" %4")
                    .arg(names.name(section.id), rawValue(section.sectionType), section.label, lines.join(u'|'))
                    .trimmed();
    }
    return rows.join(u'\n');
}

// Sends an expected description through the parser and back, so indentation and the order of
// properties in a scenario do not matter. Both sides of a comparison then have the same form.
QString expected(const char* description)
{
    return render(document(description));
}

// "kind section line local remote", "-" standing for an absent field.
QString render(const MergeConflict& conflict)
{
    // The quotes tell an empty text, shown as "", from an absent one, shown as a bare dash.
    const auto text = [](const std::optional<QString>& value) { return value ? u'"' + *value + u'"' : u"-"_qs; };
    // The conflict's own identifier is left out on purpose: it differs from one merge to the next,
    // so no fixed text could match it.
    return QStringList{rawValue(conflict.kind), names.name(conflict.sectionID), names.name(conflict.lineID),
                       text(conflict.localText), text(conflict.remoteText)}
        .join(u' ');
}

// One row of the scenario table. The four documents are descriptions for document(), and conflicts
// holds the rendered conflicts in the order the merge is to report them.
struct Scenario {
    const char* name;
    const char* base;
    const char* local;
    const char* remote;
    const char* merged;
    // An empty list states that the merge settles everything by itself, and it also fixes the
    // expected value of needsResolution().
    QStringList conflicts;
};

// Common base for the scenarios that need two sections; a carries a chord and b does not, so a
// side can add a chord to b as an edit.
const char* const twoSections = R"(
    S verse "Verse" a=[G]Hello|b=world
    T chorus "Chorus" c=la la
)";

// A third section lets one side remove or move a section while others remain around it to show the
// resulting order.
const char* const threeSections = R"(
    S verse "Verse" a=one
    T chorus "Chorus" c=two
    U bridge "Bridge" d=three
)";

}  // namespace

// Runs the table below. Its expectations share a few rules: a change made by one side is taken, a
// clash between both sides keeps the local value and records a conflict, and an item removed by
// one side but edited by the other stays. Changes in raw blocks are settled without a conflict,
// even when both sides edit the same one.
TEST(SongDocumentMerger, Scenarios)
{
    // In "each side removed a different line" the base has a and b, local keeps b and remote keeps
    // a. Both removals meet an unchanged line, so neither line is left and the section ends with
    // one empty line under an identifier the test never named, hence "*=". In "conflict order" the
    // list runs from properties to the order of sections, then through the sections as merged, T,
    // S and X, with label and type before line order and the lines themselves.
    const Scenario scenarios[] = {
        // One side unchanged, or both changed alike: an input comes back untouched.
        {"local unchanged gives remote as is", "@key=G", "@key=G", "@v=2 key=A", "@v=2 key=A", {}},
        {"remote unchanged gives local as is", "@key=G", "@v=3 key=E", "@key=G", "@v=3 key=E", {}},
        {"both changed alike", "@key=G", "@key=D", "@key=D", "@key=D", {}},

        // Properties.
        {"different properties both kept",
         "@key=G tempo=90",
         "@key=A tempo=90",
         "@key=G tempo=120",
         "@key=A tempo=120",
         {}},
        {"key set differently", "@key=G", "@key=A", "@key=B", "@key=A", {R"(metadata - - "A" "B")"}},
        {"capo removed against capo changed", "@capo=2", "", "@capo=3", "", {"metadata - - - -"}},
        {"key removed against key changed",
         "@key=G time=3/4",
         "@time=3/4",
         "@key=F time=6/8",
         "@time=6/8",
         {R"(metadata - - - "F")"}},
        {"full merge keeps the base schema version",
         "@key=G",
         "@v=2 key=A",
         "@v=3 key=G tempo=100",
         "@key=A tempo=100",
         {}},

        // Order of sections.
        {"local reorders while remote adds",
         twoSections,
         R"(T chorus "Chorus" c=la la
               S verse "Verse" a=[G]Hello|b=world)",
         R"(S verse "Verse" a=[G]Hello|b=world
               T chorus "Chorus" c=la la
               N outro "Outro" n=end)",
         R"(T chorus "Chorus" c=la la
               S verse "Verse" a=[G]Hello|b=world
               N outro "Outro" n=end)",
         {"sectionOrder - - - -"}},
        {"one-sided removal of an unchanged section",
         twoSections,
         R"(S verse "Verse" a=[G]Hello|b=world)",
         R"(S verse "Verse" a=[G]Hello|b=[C]world
               T chorus "Chorus" c=la la)",
         R"(S verse "Verse" a=[G]Hello|b=[C]world)",
         {}},
        {"local removed S, remote added T and edited S",
         R"(
               S verse "Verse" a=one
               U bridge "Bridge" d=three)",
         R"(U bridge "Bridge" d=three)",
         R"(S verse "Verse 2" a=one
               T chorus "Chorus" c=two
               U bridge "Bridge" d=three)",
         R"(U bridge "Bridge" d=three
               S verse "Verse 2" a=one
               T chorus "Chorus" c=two)",
         {"sectionOrder - - - -", R"(deletedAndEdited S - - "Verse 2")"}},
        {"local removed S, remote added T and left S",
         R"(
               S verse "Verse" a=one
               U bridge "Bridge" d=three)",
         R"(U bridge "Bridge" d=three)",
         R"(S verse "Verse" a=one
               T chorus "Chorus" c=two
               U bridge "Bridge" d=three)",
         R"(U bridge "Bridge" d=three
               T chorus "Chorus" c=two)",
         {"sectionOrder - - - -"}},
        {"local reordered and edited S, remote removed S",
         threeSections,
         R"(U bridge "Bridge" d=three
               S verse "Verse" a=uno
               T chorus "Chorus" c=two)",
         R"(T chorus "Chorus" c=two
               U bridge "Bridge" d=three)",
         R"(U bridge "Bridge" d=three
               S verse "Verse" a=uno
               T chorus "Chorus" c=two)",
         {"sectionOrder - - - -", R"(deletedAndEdited S - "Verse" -)"}},

        // Removal on one side only meeting an edit on the other: the edit stays where the editing side has
        // it and the writer is asked.
        {"remote removed a section that local edited",
         threeSections,
         R"(S verse "Verse" a=one
               T chorus "Refrain" c=two
               U bridge "Bridge" d=three)",
         R"(S verse "Verse" a=one
               U bridge "Bridge" d=three)",
         R"(S verse "Verse" a=one
               T chorus "Refrain" c=two
               U bridge "Bridge" d=three)",
         {R"(deletedAndEdited T - "Refrain" -)"}},
        {"local removed and reordered, remote edited the removed one",
         threeSections,
         R"(U bridge "Bridge" d=three
               T chorus "Chorus" c=two)",
         R"(S verse "Verse" a=[D]one
               T chorus "Chorus" c=two
               U bridge "Bridge" d=three)",
         R"(S verse "Verse" a=[D]one
               U bridge "Bridge" d=three
               T chorus "Chorus" c=two)",
         {R"(deletedAndEdited S - - "Verse")"}},
        {"local removed a line that remote edited, remote also relabelled",
         R"(
               S verse "Verse" a=one|b=two|c=three)",
         R"(S verse "Verse" a=one|c=three)",
         R"(S verse "Verse 1" a=one|b=[Em]two|c=three)",
         R"(S verse "Verse 1" a=one|b=[Em]two|c=three)",
         {R"(deletedAndEdited S b - "[Em]two")"}},
        {"remote removed a line that local edited",
         R"(
               S verse "Verse" a=one|b=two|c=three)",
         R"(S verse "Verse" a=uno|b=two|c=three)",
         R"(S verse "Verse" b=two|c=three)",
         R"(S verse "Verse" a=uno|b=two|c=three)",
         {R"(deletedAndEdited S a "uno" -)"}},

        // Sections added on both sides.
        {"same section added alike on both sides",
         R"(S verse "Verse" a=one)",
         R"(S verse "Verse" a=one
               N outro "Outro" n=end)",
         R"(@key=C
               S verse "Verse" a=one
               N outro "Outro" n=end)",
         R"(@key=C
               S verse "Verse" a=one
               N outro "Outro" n=end)",
         {}},
        {"same section added differently",
         R"(S verse "Verse" a=one)",
         R"(S verse "Verse" a=one
               N outro "Outro" n=end)",
         R"(S verse "Verse" a=one
               N outro "Coda" n=end)",
         R"(S verse "Verse" a=one
               N outro "Outro" n=end)",
         {R"(sectionOrder N - "Outro" "Coda")"}},

        // Inside a section.
        {"label on one side, line on the other",
         twoSections,
         R"(S verse "Verse 1" a=[G]Hello|b=world
               T chorus "Chorus" c=la la)",
         R"(S verse "Verse" a=[G]Hello|b=[C]world
               T chorus "Chorus" c=la la)",
         R"(S verse "Verse 1" a=[G]Hello|b=[C]world
               T chorus "Chorus" c=la la)",
         {}},
        {"label and type changed differently",
         twoSections,
         R"(S verse "Verse 1" a=[G]Hello|b=world
               T bridge "Chorus" c=la la)",
         R"(S verse "First" a=[G]Hello|b=world
               T outro "Chorus" c=la la)",
         R"(S verse "Verse 1" a=[G]Hello|b=world
               T bridge "Chorus" c=la la)",
         {R"(metadata S - "Verse 1" "First")", "metadata T - - -"}},
        {"same line changed differently",
         twoSections,
         R"(S verse "Verse" a=[G]Hello|b=[Am]world
               T chorus "Chorus" c=la la)",
         R"(S verse "Verse" a=[G]Hello|b=[F]world
               T chorus "Chorus" c=la la)",
         R"(S verse "Verse" a=[G]Hello|b=[Am]world
               T chorus "Chorus" c=la la)",
         {R"(sameLine S b "[Am]world" "[F]world")"}},
        {"same line added differently on both sides",
         R"(S verse "Verse" a=one)",
         R"(S verse "Verse" a=one|n=new)",
         R"(S verse "Verse" a=one|n=neu)",
         R"(S verse "Verse" a=one|n=new)",
         {R"(sameLine S n "new" "neu")"}},
        {"each side removed a different line",
         R"(S verse "Verse" a=one|b=two)",
         R"(S verse "Verse" b=two)",
         R"(S verse "Verse" a=one)",
         R"(S verse "Verse" *=)",
         {"sectionOrder S - - -"}},

        // Raw blocks.
        {"raw blocks keep their places among the sections",
         R"(
               ~R {comment: first}
               S verse "Verse" a=one
               ~Q {comment: second}
               T chorus "Chorus" c=two)",
         R"(~R {comment: first}
               S verse "Verse" a=uno
               ~Q {comment: second}
               T chorus "Chorus" c=two)",
         R"(~R {comment: first}
               S verse "Verse" a=one
               ~Q {comment: second}
               T chorus "Chorus" c=dos)",
         R"(~R {comment: first}
               S verse "Verse" a=uno
               ~Q {comment: second}
               T chorus "Chorus" c=dos)",
         {}},
        {"raw blocks move with the section after them, or end the song when it and every later one is gone",
         R"(
               ~P {start_of_pre_chorus: Lift}
               S verse "Verse" a=one
               ~Q {comment: before the chorus}
               T chorus "Chorus" c=two
               ~E {comment: end})",
         R"(~P {start_of_pre_chorus: Lift}
               S verse "Verse" a=uno
               ~Q {comment: before the chorus}
               T chorus "Chorus" c=two
               ~E {comment: end})",
         R"(~Q {comment: before the chorus}
               T chorus "Chorus" c=two
               ~P {start_of_pre_chorus: Lift}
               S verse "Verse" a=one
               ~N {comment: new}
               ~E {comment: end})",
         R"(~Q {comment: before the chorus}
               T chorus "Chorus" c=two
               ~P {start_of_pre_chorus: Lift}
               S verse "Verse" a=uno
               ~N {comment: new}
               ~E {comment: end})",
         {}},
        {"a raw block before a removed section stands before the next section kept",
         R"(
               S verse "Verse" a=one
               ~Q {comment: before the chorus}
               T chorus "Chorus" c=two
               U bridge "Bridge" d=three)",
         R"(S verse "Verse" a=one
               ~Q {comment: before the chorus}
               U bridge "Bridge" d=three)",
         R"(S verse "Verse" a=one
               ~Q {comment: before the chorus, remote}
               T chorus "Chorus" c=two
               U bridge "Bridge" d=three)",
         R"(S verse "Verse" a=one
               ~Q {comment: before the chorus, remote}
               U bridge "Bridge" d=three)",
         {}},
        {"raw block removed and edited comes back, edit on both keeps local",
         R"(
               S verse "Verse" a=one
               ~R {comment: r}
               ~Q {comment: q})",
         R"(@key=A
               S verse "Verse" a=one
               ~Q {comment: local q})",
         R"(@capo=1
               S verse "Verse" a=one
               ~R {comment: r}
               ~Q {comment: remote q})",
         R"(@key=A capo=1
               S verse "Verse" a=one
               ~Q {comment: local q}
               ~R {comment: r})",
         {}},

        // A repeated identifier counts once, by its first occurrence.
        {"repeated identifiers",
         twoSections,
         R"(@key=A
               S verse "Verse" a=[G]Hello|a=again|b=world
               T chorus "Chorus" c=la la
               S verse "Copy" a=other)",
         R"(T chorus "Chorus" c=la|c=lo
               S verse "Verse" a=[G]Hello|b=[C]world
               T bridge "Again" c=more)",
         R"(@key=A
               T chorus "Chorus" c=la
               S verse "Verse" a=[G]Hello|b=[C]world)",
         {}},

        // A line moved to another section by one side and edited by the other is kept once, where it was moved.
        {"local moved a line the remote edited",
         twoSections,
         R"(S verse "Verse" a=[G]Hello
               T chorus "Chorus" c=la la|b=world)",
         R"(S verse "Verse" a=[G]Hello|b=wide world
               T chorus "Chorus" c=la la)",
         R"(S verse "Verse" a=[G]Hello
               T chorus "Chorus" c=la la|b=wide world)",
         {}},
        {"remote moved a line the local edited",
         twoSections,
         R"(S verse "Verse" a=[G]Hello|b=wide world
               T chorus "Chorus" c=la la)",
         R"(S verse "Verse" a=[G]Hello
               T chorus "Chorus" b=world|c=la la)",
         R"(S verse "Verse" a=[G]Hello
               T chorus "Chorus" b=wide world|c=la la)",
         {}},
        {"a line moved and edited on one side, edited on the other",
         twoSections,
         R"(S verse "Verse" a=[G]Hello
               T chorus "Chorus" c=la la|b=whole world)",
         R"(S verse "Verse" a=[G]Hello|b=wide world
               T chorus "Chorus" c=la la)",
         R"(S verse "Verse" a=[G]Hello
               T chorus "Chorus" c=la la|b=whole world)",
         {R"(sameLine T b "whole world" "wide world")"}},
        {"a line moved to different sections on both sides",
         threeSections,
         R"(S verse "Verse" a=one
               T chorus "Chorus" c=two|d=three
               U bridge "Bridge" *=)",
         R"(S verse "Verse" a=one|d=three
               T chorus "Chorus" c=two
               U bridge "Bridge" *=)",
         R"(S verse "Verse" a=one
               T chorus "Chorus" c=two|d=three
               U bridge "Bridge" *=)",
         {R"(sectionOrder T d "three" "three")"}},

        // Every level at once: the list follows the order of discovery.
        {"conflict order",
         R"(
               @key=G time=4/4
               S verse "Verse" a=one|b=two
               T chorus "Chorus" c=three
               U bridge "Bridge" d=four)",
         R"(@key=A time=3/4
               T chorus "Refrain" c=three
               S intro "Verse" b=zwei|a=eins
               X outro "Outro" x=local)",
         R"(@key=B time=6/8
               S outro "Verse" a=uno|b=two|e=new
               T chorus "Hook" c=three
               X outro "Outro" x=remote)",
         R"(@key=A time=3/4
               T chorus "Refrain" c=three
               S intro "Verse" b=zwei|a=eins|e=new
               X outro "Outro" x=local)",
         {R"(metadata - - "A" "B")", R"(metadata - - "3/4" "6/8")", "sectionOrder - - - -",
          R"(metadata T - "Refrain" "Hook")", "metadata S - - -", "sectionOrder S - - -",
          R"(sameLine S a "eins" "uno")", R"(sectionOrder X - "Outro" "Outro")"}},
    };
    for (const Scenario& scenario : scenarios) {
        // Adds the scenario's name to each failure reported inside this loop, since the line
        // numbers are the same for all scenarios.
        SCOPED_TRACE(scenario.name);
        const ZoduzeSongDocumentV1 base = document(scenario.base), local = document(scenario.local),
                                   remote = document(scenario.remote);
        // The argument order matters: on a clash the second document wins over the third, and
        // conflicts list its text first.
        const DocumentMergeOutcome outcome = SongDocumentMerger::merge(base, local, remote);
        // Compares text rather than documents because a fresh empty line has an identifier the
        // expected document cannot contain. Converting to std::string makes a failure print
        // readable text.
        EXPECT_EQ(render(outcome.document).toStdString(), expected(scenario.merged).toStdString());
        QStringList conflicts;
        for (const MergeConflict& conflict : outcome.conflicts) {
            // The rendered form does not include the identifier, so its presence is checked
            // separately.
            EXPECT_FALSE(conflict.id.isNull());
            conflicts << render(conflict);
        }
        // Joining the rows checks number, content and order in one comparison.
        EXPECT_EQ(conflicts.join(u'\n').toStdString(), scenario.conflicts.join(u'\n').toStdString());
        // A conflict of any kind asks for a resolution, even where the merge has already chosen a
        // value.
        EXPECT_EQ(outcome.needsResolution(), !scenario.conflicts.isEmpty());
        // The merge as the local side would have it differs only where the local side removed what the remote side
        // edited; a line it moved elsewhere is no removal.
        const bool localRemovedAnEdit = std::any_of(
            outcome.conflicts.cbegin(), outcome.conflicts.cend(), [](const MergeConflict& conflict) {
                // This kind of conflict has a text only for the side that still has the item. In
                // deletedAndEdited S - - "Verse 2" the local text is missing, so local removed S;
                // in deletedAndEdited T - "Refrain" - the remote side did, and the comparison
                // below still applies.
                return conflict.kind == MergeConflictKind::deletedAndEdited && !conflict.localText;
            });
        if (!localRemovedAnEdit) {
            // With no such removal the two merges have nothing to decide differently, so both the
            // document and the conflicts, in order, have to agree.
            const DocumentMergeOutcome keeping = SongDocumentMerger::mergeKeepingLocalRemovals(base, local, remote);
            EXPECT_EQ(render(keeping.document).toStdString(), render(outcome.document).toStdString());
            QStringList keptConflicts;
            for (const MergeConflict& conflict : keeping.conflicts) keptConflicts << render(conflict);
            EXPECT_EQ(keptConflicts, conflicts);
        }
        // The inputs are values; a merge leaves them as they were.
        EXPECT_EQ(base, document(scenario.base));
        // Parsing the description again gives an equal document because identifiers come from
        // names, so a change made to the input by either merge would show here.
        EXPECT_EQ(local, document(scenario.local));
    }
}

// Both sides change line a in fields that are not part of its chord text. The merge has to compare
// whole lines: judged by text alone, both would look unchanged and one side's data would be lost
// without a conflict.
TEST(SongDocumentMerger, LinesDifferingOnlyBeyondTheirTextConflictWithEqualTexts)
{
    const ZoduzeSongDocumentV1 base = document(R"(S verse "Verse" a=[G]Hello)");
    // Both sides start as copies of the base with the same identifiers, so the two assignments
    // below are the only differences.
    ZoduzeSongDocumentV1 local = base, remote = base;
    local.blocks[0].section()->lines[0].writingAidOverrides = SongLineWritingAidOverrides{3, std::nullopt,
                                                                                          std::nullopt};
    // The alternative has a named identifier and a fixed time, so the remote document is the same
    // in each run.
    remote.blocks[0].section()->lines[0].alternatives = QList<SongLineAlternative>{
        {names.id("alt"), QStringLiteral("[G]Howdy"), QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)}};

    const DocumentMergeOutcome outcome = SongDocumentMerger::merge(base, local, remote);

    // Fatal, because the next check reads the first conflict and needs it to exist.
    ASSERT_EQ(outcome.conflicts.size(), 1);
    EXPECT_EQ(render(outcome.conflicts[0]).toStdString(), R"(sameLine S a "[G]Hello" "[G]Hello")");
    // Compares the documents as values; render() would not show the overrides or the alternatives
    // and would pass with either side's line.
    EXPECT_EQ(outcome.document, local);  // the whole local line, overrides included, and nothing of the remote one
}

// The side of a conflict draft that removed a section or line the other side edited shows it removed; the merge
// the song takes keeps the edit. Both record the same conflict.
TEST(SongDocumentMerger, TheRemovingSidesMergeKeepsItsRemovals)
{
    // The removing side drops line b and the whole chorus, while the editing side leaves b alone
    // and changes c. One pair of documents thus holds both a removal that stands and a removal
    // that meets an edit.
    const ZoduzeSongDocumentV1 base = document(twoSections);
    const ZoduzeSongDocumentV1 removing = document(R"(S verse "Verse" a=[G]Hello)");
    const ZoduzeSongDocumentV1 editing = document(R"(S verse "Verse" a=[G]Hello|b=world
                                                     T chorus "Chorus" c=la la la)");
    // Line b goes, since nobody edited it. T comes back with the edited text "la la la", and it
    // does so as the remote side has it.
    const DocumentMergeOutcome kept = SongDocumentMerger::merge(base, removing, editing);
    EXPECT_EQ(render(kept.document).toStdString(),
              expected(R"(S verse "Verse" a=[G]Hello
                                                               T chorus "Chorus" c=la la la)")
                  .toStdString());
    const DocumentMergeOutcome removed = SongDocumentMerger::mergeKeepingLocalRemovals(base, removing, editing);
    EXPECT_EQ(render(removed.document).toStdString(), expected(R"(S verse "Verse" a=[G]Hello)").toStdString());
    // Only T is a conflict; the removal of b meets an unchanged line and is not reported. The
    // check is fatal because the next one reads the first conflict.
    ASSERT_EQ(removed.conflicts.size(), 1);
    // The conflict carries the section's label as its text, although the edit was made in a line
    // of that section.
    EXPECT_EQ(render(removed.conflicts[0]).toStdString(), R"(deletedAndEdited T - - "Chorus")");

    // The same for a line within a section both kept.
    const ZoduzeSongDocumentV1 lineRemoved = document(R"(S verse "Verse" a=[G]Hello
                                                         T chorus "Chorus" c=la la)");
    // Now b is edited, unlike above, so its removal meets an edit while both sides still have
    // section S.
    const ZoduzeSongDocumentV1 lineEdited = document(R"(S verse "Verse" a=[G]Hello|b=wide world
                                                        T chorus "Chorus" c=la la)");
    EXPECT_EQ(
        render(SongDocumentMerger::mergeKeepingLocalRemovals(base, lineRemoved, lineEdited).document).toStdString(),
        expected(R"(S verse "Verse" a=[G]Hello
                          T chorus "Chorus" c=la la)")
            .toStdString());
}

// Each merge gives its conflicts new identifiers, and comparing outcomes takes these into account.
// Two merges of the same input are therefore unequal, and code that looks for a change by
// comparing outcomes has to allow for that.
TEST(SongDocumentMerger, OutcomesCompareConflictIdentities)
{
    // Three different keys give a metadata conflict, so there is an identifier to compare.
    const ZoduzeSongDocumentV1 base = document("@key=G"), local = document("@key=A"), remote = document("@key=B");
    const DocumentMergeOutcome first = SongDocumentMerger::merge(base, local, remote);
    const DocumentMergeOutcome second = SongDocumentMerger::merge(base, local, remote);
    EXPECT_NE(first, second);
    DocumentMergeOutcome copy = second;
    // Copying this one identifier makes the outcomes equal, which shows that nothing else differed
    // between the two merges.
    copy.conflicts[0].id = first.conflicts[0].id;
    EXPECT_EQ(first, copy);
}

namespace {

// One level of a document (its sections, or the lines of one section) on one side: item names in order and
// each item's text.
struct Items {
    // Holds the same names as the keys of texts, each once. The order is compared and walked,
    // while texts also answers whether a side has an item, so an edit to one has to be matched in
    // the other.
    QStringList order;
    QHash<QString, QString> texts;

    // A missing name reads as an empty text and so counts as changed against any text that is not
    // empty. The callers first check that the base has the name.
    bool changed(const QString& name, const Items& base) const { return texts.value(name) != base.texts.value(name); }
};

// The order of a merged level as the merge has always produced it, kept here in its first, quadratic
// form as the reference: an item the reordering side removed but the other side edited goes back after
// the nearest item before it (in the other side's order) that the reordering side still has.
QStringList referenceRestoringEditedRemovals(QStringList chosen, const Items& other, const Items& base)
{
    // Taken before the loop inserts anything, so it holds what the reordering side itself still
    // has.
    const QSet<QString> present(chosen.cbegin(), chosen.cend());
    // Starts at zero, so an edited item that has no surviving item before it goes to the front.
    qsizetype cursor = 0;
    for (const QString& name : other.order) {
        if (present.contains(name)) {
            // Looked up again each time because the reordering side may have moved the item and
            // earlier insertions shift positions. With other order a b c d, chosen d a, and b and
            // c edited, a puts the cursor at 2, b and c go in at 2 and 3, and the result is d a b
            // c.
            cursor = chosen.indexOf(name) + 1;
            continue;
        }
        // Advancing the cursor with each insertion keeps neighbouring restored items in their
        // order. A removed item that was not edited is skipped and stays out.
        if (base.texts.contains(name) && other.changed(name, base)) chosen.insert(cursor++, name);
    }
    return chosen;
}

// Gives the expected order of one level. If only one side changed the order, that side's order is
// used and the other side's edited items are put back into it; if both made the same order, it
// stands. Otherwise the local order comes first, followed by the items only the remote side has.
QStringList referenceOrder(const Items& base, const Items& local, const Items& remote)
{
    QStringList order;
    if (local.order == base.order) order = referenceRestoringEditedRemovals(remote.order, local, base);
    else if (remote.order == base.order) order = referenceRestoringEditedRemovals(local.order, remote, base);
    else if (local.order == remote.order) order = local.order;
    else {
        // With base S U, local U and remote S T U, this gives U S T. S is here although local
        // removed it; the filter below decides whether it stays.
        order = local.order;
        for (const QString& name : remote.order)
            if (!local.texts.contains(name)) order << name;
    }
    // A removal meeting an unchanged item drops it.
    QStringList kept;
    // Only the branch for two different orders can bring in items that this drops, as the others
    // hold items that are new, on both sides, or edited. In the example above S stays if remote
    // edited it, giving U S T, and goes if not, giving U T.
    for (const QString& name : order) {
        const bool inLocal = local.texts.contains(name), inRemote = remote.texts.contains(name);
        // New items are kept first of all, so changed() is asked only about an item the base has
        // and one side has lost. The side asked is the one that still has it.
        if (!base.texts.contains(name) || (inLocal && inRemote) || (inLocal ? local : remote).changed(name, base))
            kept << name;
    }
    return kept;
}

// Edits every fifth item's text; a reordering side also removes, inserts and moves one item in eight.
Items edited(const Items& base, std::mt19937& random, const QString& tag, bool reorder)
{
    // Gives an index from 0 to count - 1, so count has to be above zero.
    const auto pick = [&](qsizetype count) { return qsizetype(random() % quint32(count)); };
    Items side = base;
    for (const QString& name : side.order) {
        // About one edit in four adds the same word on whichever side makes it, so both sides can
        // arrive at an equal text, which is no conflict. The others add the side's own tag and
        // differ.
        if (random() % 5 == 0) side.texts[name] += random() % 4 == 0 ? u" both"_qs : u' ' + tag;
    }
    // Leaving here keeps the order equal to the base, which leads referenceOrder() into its
    // branches for a change of order on one side.
    if (!reorder) return side;
    // The count is a whole division, so a base of 7 items gets no moves at all and one of 150 gets
    // 18 rounds.
    for (qsizetype i = 0; i < base.order.size() / 8; ++i) {
        // Takes the name out of the order and its text out of the table in one step, so the two
        // stay matched. The order cannot run empty, since each round also inserts one item.
        side.texts.remove(side.order.takeAt(pick(side.order.size())));
        // The tag starts with L or R and base names start with b, so an added name never meets one
        // from the base or from the other side.
        const QString added = tag + QString::number(i);
        // One more than the size, so that the end of the list can be chosen too.
        side.order.insert(pick(side.order.size() + 1), added);
        side.texts.insert(added, added);
        side.order.move(pick(side.order.size()), pick(side.order.size()));
    }
    return side;
}

// Puts the items into a single section as its lines. The section has the same name, type and label
// in all three documents, so the differences are in the lines alone.
ZoduzeSongDocumentV1 asLines(const Items& items)
{
    SongSection section{names.id("S"), SongSectionType::verse, u"Verse"_qs, {}};
    for (const QString& name : items.order) section.lines.append(line(name, items.texts.value(name)));
    ZoduzeSongDocumentV1 result;
    result.blocks.append(section);
    return result;
}

// Gives each item a section of its own, with the item's text in the only line. Type and label are
// the same throughout, so an edited item shows as a section whose line changed, and line names
// derived from the item keep a line from appearing in two sections.
ZoduzeSongDocumentV1 asSections(const Items& items)
{
    ZoduzeSongDocumentV1 result;
    for (const QString& name : items.order)
        result.blocks.append(SongSection{
            names.id(name), SongSectionType::verse, u"Part"_qs, {line(name + u"/line"_qs, items.texts.value(name))}});
    return result;
}

}  // namespace

// Many seeded rounds of insertions, removals, moves and edits on one or both sides, at both levels: the
// merged order and the removal conflicts are those the merge has always given.
TEST(SongDocumentMerger, SeededEditsMergeInTheReferenceOrder)
{
    // The fixed seed repeats the same rounds on each run, so the round number in a failure is
    // enough to find it again. The generator runs on through the rounds, so a round depends on
    // those before it.
    std::mt19937 random(28);
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        Items base;
        // Sizes run from 1 to 150; those below 8 get edits of text only.
        const int size = 1 + int(random() % 150);
        for (int i = 0; i < size; ++i) {
            const QString name = u"b"_qs + QString::number(i);
            base.order << name;
            base.texts.insert(name, name);
        }
        const int mode = round % 3;  // local reorders, remote reorders, or both do
        const QString tag = QString::number(round);
        // Local reorders in modes 0 and 2, remote in modes 1 and 2. The order of these two calls
        // is part of the sequence, since both draw from the same generator.
        const Items local = edited(base, random, u"L"_qs + tag + u'.', mode != 1);
        const Items remote = edited(base, random, u"R"_qs + tag + u'.', mode != 0);
        const QStringList expectedOrder = referenceOrder(base, local, remote);
        QStringList expectedRemovals;
        // An item of the base that is in the expected order although one side lacks it can only be
        // there because the other side edited it, and that is when the merge has to report a
        // removal conflict.
        for (const QString& name : expectedOrder) {
            if (base.texts.contains(name) && !(local.texts.contains(name) && remote.texts.contains(name)))
                expectedRemovals << name;
        }

        // Levels alternate by 2 and modes by 3, so six rounds in a row cover each pairing of level
        // and mode.
        const bool linesLevel = round % 2 == 0;
        const auto build = linesLevel ? asLines : asSections;
        const DocumentMergeOutcome outcome = SongDocumentMerger::merge(build(base), build(local), build(remote));
        QStringList merged, removals;
        if (linesLevel) {
            // value(0) gives an empty section if the merge returned none, so the comparison below
            // fails instead of the access.
            for (const SongLine& l : outcome.document.sections().value(0).lines) merged << names.name(l.id);
        } else {
            for (const SongSection& section : outcome.document.sections()) merged << names.name(section.id);
        }
        for (const MergeConflict& conflict : outcome.conflicts) {
            // Edits clashing in text or order also give conflicts, but the reference predicts only
            // removals, so the others are passed over. The item's identifier is in lineID or
            // sectionID, depending on the level under test.
            if (conflict.kind == MergeConflictKind::deletedAndEdited)
                removals << names.name(linesLevel ? conflict.lineID : conflict.sectionID);
        }
        EXPECT_EQ(merged.join(u' ').toStdString(), expectedOrder.join(u' ').toStdString());
        // The order counts here too: removal conflicts have to come in the order in which their
        // items stand in the merged document.
        EXPECT_EQ(removals.join(u' ').toStdString(), expectedRemovals.join(u' ').toStdString());
    }
}
