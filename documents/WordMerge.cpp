/*
 * Fills a Word model once per record and joins the filled copies into one document. Open parses
 * the main part and the headers and footers it refers to into tokens, writes them again with
 * private markers at the places that vary, and cuts the result into byte templates. AddCopy then
 * only concatenates bytes: fixed chunks, escaped values, and identifiers shifted so that copies do
 * not clash. Finish wraps the collected body in the model's prelude and close and registers the
 * extra header and footer parts. The order is Open, AddCopy once per record, then Finish, with the
 * state between them held in TImpl. The functions before the namespace handle the "name=value"
 * lines that carry the values.
 */
#include "documents/WordMerge.h"

#include "core/base/XmlReading.h"
#include "platform/office/DocxPackage.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

// The list is built on the first call and handed out by reference afterwards, so callers share one
// instance. The brackets belong to the name: they are part of the text searched for in the model
// and of the "name=value" lines.
const QStringList &ChampsFusion()
{
    static const QStringList fields = {"[NomEleve]",
                                       "[PrenomEleve]",
                                       "[NomPrenomEleve]",
                                       "[AdresseEleve]",
                                       "[CodePostalEleve]",
                                       "[LocaliteEleve]",
                                       "[DateNaissanceEleve]",
                                       "[LieuNaissanceEleve]",
                                       "[NationaliteEleve]",
                                       "[NomResponsable]",
                                       "[QualiteResponsable]",
                                       "[AdresseResponsable]",
                                       "[CodePostalResponsable]",
                                       "[LocaliteResponsable]",
                                       "[NomEntreprise]",
                                       "[RaisonSocEntreprise]",
                                       "[AdresseEntreprise]",
                                       "[CPEntreprise]",
                                       "[LocaliteEntreprise]",
                                       "[TelEntreprise]",
                                       "[FaxEntreprise]",
                                       "[TVAEntreprise]",
                                       "[NumONSSEntreprise]",
                                       "[ComParitEntreprise]",
                                       "[CompteBanqEntreprise]",
                                       "[NumCodeNaceEntreprise]",
                                       "[NbSalarieEntreprise]",
                                       "[NbStagiaireEntreprise]",
                                       "[RepresentantEntreprise]",
                                       "[RepresentantFonctEntreprise]",
                                       "[TuteurEntreprise]",
                                       "[TuteurFonctEntreprise]",
                                       "[StageDateDebut]",
                                       "[StageDateFin]",
                                       "[StageDuree]",
                                       "[StagePerEssai]",
                                       "[StageIndemnit]",
                                       "[StageIndemnitDt]",
                                       "[OrientationEleve]",
                                       "[DegreEleve]",
                                       "[AnneeScolaire]",
                                       "[LocaliteEcole]",
                                       "[DateJour]",
                                       "[DebutAnnee]",
                                       "[FinAnnee]",
                                       "[AnneeEtudeEleve]",
                                       "[DateInscription]",
                                       "[DateSortie]",
                                       "[DateRupture]",
                                       "[NissEleve]",
                                       "[TelephoneEleve]",
                                       "[TelephoneResponsable]",
                                       "[LieuPaysNaissanceEleve]",
                                       "[LMI]",
                                       "[LMII]",
                                       "[LMIII]",
                                       "[CodeLMI]",
                                       "[CodeLMII]",
                                       "[CodeLMIII]",
                                       "[TelParentDomicile]",
                                       "[TelParentBureau]",
                                       "[GSMEleve]",
                                       "[Classe]",
                                       "[SecteurPro]",
                                       "[GroupePro]",
                                       "[Metier]",
                                       "[Phase]",
                                       "[NomEcoleOfficiel]",
                                       "[AdresseEcole]",
                                       "[CPEcole]",
                                       "[NomDirEcole]",
                                       "[PrenomDirEcole]",
                                       "[LibelleImplantation]",
                                       "[AdresseImplantation]",
                                       "[CPImplantation]",
                                       "[LocaliteImplantation]",
                                       "[TelImplantation]",
                                       "[ResponsableImplantation]",
                                       "[Sexe]",
                                       "[Titulaire]",
                                       "[AssuranceEntreprise]",
                                       "[NumPoliceEntreprise]",
                                       "[SecteurActiviteEntreprise]",
                                       "[CompetenceMaitrisee]",
                                       "[CompetenceMaitriseePartiel]",
                                       "[CompetenceNonMaitrisee]",
                                       "[SecteurActiviteEleveEntreprise]",
                                       "[LibelleEtablissementCooperant]",
                                       "[AdresseEtablissementCooperant]",
                                       "[CPEtablissementCooperant]",
                                       "[LocaliteEtablissementCooperant]",
                                       "[TitreRespEtablissementCooperant]",
                                       "[NomRespEtablissementCooperant]",
                                       "[PrenomEtablissementCooperant]",
                                       "[PaysResponsable]",
                                       "[MailEntreprise]",
                                       "[TuteurMailEntreprise]",
                                       "[NumUniteEntreprise]",
                                       "[StageDureeHebdoFormation]",
                                       "[StageNbrHeureEntreprise]",
                                       "[GsmEntreprise]",
                                       "[TuteurGSMEntreprise]",
                                       "[TuteurTelEntreprise]",
                                       "[MailEleve]",
                                       "[CompteEleve]",
                                       "[NivCompEleve]",
                                       "[GSMParent]",
                                       "[MailParent]",
                                       "[MaitreStage]",
                                       "[PrenomAccompagnateur]",
                                       "[NomAccompagnateur]",
                                       "[TelAccompagnateur]",
                                       "[MailAccompagnateur]",
                                       "[RepresentationEleveMineur]",
                                       "[Pays]",
                                       "[TypeEnseignement]",
                                       "[TypeSection]",
                                       "[NomResponsable2]",
                                       "[AgeEleve]",
                                       "[NomLieuStage]",
                                       "[RueLieuStage]",
                                       "[NumeroLieuStage]",
                                       "[BoiteLieuStage]",
                                       "[CodePostalLieuStage]",
                                       "[LocaliteLieuStage]",
                                       "[PaysLieuStage]",
                                       "[MailLieuStage]",
                                       "[TelepehoneLieuStage]",
                                       "[GsmLieuStage]",
                                       "[FaxLieuStage]",
                                       "[QualiteResponsable2]",
                                       "[AdresseResponsable2]",
                                       "[CodePostalResponsable2]",
                                       "[LocaliteResponsable2]",
                                       "[PaysResponsable2]",
                                       "[TelephoneResponsable2]",
                                       "[Telephone2Responsable2]",
                                       "[Telephone3Responsable2]",
                                       "[EmailResponsable2]"};
    return fields;
}

// Gives one line per known name, in the order of ChampsFusion, with nothing after the equals sign.
// Such a line yields an empty value, which is not the same as having no line: AddCopy leaves the
// placeholder visible when its name has no line.
QStringList NewMergeFields()
{
    QStringList fields;
    fields.reserve(ChampsFusion().size());
    for (const QString &name : ChampsFusion())
        fields.append(name + QLatin1Char('='));
    return fields;
}

// Cuts at the first equals sign, so a value may itself contain one: "[Classe]=A=B" has the name
// "[Classe]" and the value "A=B". A line without an equals sign counts entirely as a name.
QString MergeFieldName(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

// Splits at the same place as MergeFieldName. Without an equals sign the result is a null string,
// since the whole line is then the name.
QString MergeFieldValue(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// Finds the first line of a name, or -1. Requiring the equals sign right after the name keeps
// "[LMI" from matching a "[LMII]=" line. A bare name without an equals sign is not found here,
// although MergeFieldName accepts it.
int MergeFieldIndex(const QStringList &fields, const QString &name)
{
    for (int i = 0; i < fields.size(); ++i) {
        const QString &line = fields.at(i);
        // The size test comes first because at() needs an index inside the line; a line exactly as
        // long as the name has no room for the equals sign.
        if (line.size() > name.size() && line.at(name.size()) == QLatin1Char('=') && line.startsWith(name))
            return i;
    }
    return -1;
}

// Replaces the first line of this name in place, or appends one at the end, so the order of the
// other lines is kept. An empty value is stored as a single space, so it reads back as " " and not
// as an empty string.
void SetFieldValue(QStringList &fields, const QString &name, const QString &value)
{
    const QString line = name + QLatin1Char('=') + (value.isEmpty() ? QStringLiteral(" ") : value);
    const int i = MergeFieldIndex(fields, name);
    if (i < 0)
        fields.append(line);
    else
        fields[i] = line;
}

// Removes the first line with this name; an unknown name leaves the list as it was.
void RemoveMergeField(QStringList &fields, const QString &name)
{
    const int i = MergeFieldIndex(fields, name);
    if (i >= 0)
        fields.removeAt(i);
}

namespace {

// WordprocessingML has two sets of namespace addresses, transitional and strict. Both are accepted
// wherever elements or attributes are recognised, so a model saved in either form is compiled the
// same way.
const QString kWmNsW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kWmNsWStrict = QStringLiteral("http://purl.oclc.org/ooxml/wordprocessingml/main");
const QString kWmNsR = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kWmNsRStrict = QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships");
const QString kWmNsWp =
    QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
const QString kWmNsWpStrict = QStringLiteral("http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing");

// A slot's marker written by the XML writer, found again in its output:
// two private-use characters around "Q" and the slot's number.
const QChar kWmMarkOpen(0xE000);
const QChar kWmMarkClose(0xE001);

// What Fill puts at a slot: an escaped value, a relationship identifier, a shifted number, or
// nothing for Split, which only tells Compile where one template ends and the next begins.
enum class WmSlotKind { Text, RelId, Number, Split };

struct WmSlot
{
    WmSlotKind kind = WmSlotKind::Text;
    int index = 0;     // the name (Text), the relationship (RelId), the split
    qint64 number = 0; // Number: the model's identifier
};

// A template is a run of these: fixed bytes, then one slot. A template closed by a Split ends with
// a chunk whose slot is that Split, and the last template of a part ends with slot -1.
struct WmChunk
{
    QByteArray bytes; // written before the slot
    int slot = -1;    // -1: the last chunk, no slot after it
};

using WmTemplate = std::vector<WmChunk>;

// One event of the XML reader, with its strings copied, because the reader's views do not outlive
// its next step. Which members are filled depends on the type. Keeping the whole part as a list
// lets Compile read it twice and refer to elements by token index.
struct WmToken
{
    QXmlStreamReader::TokenType type = QXmlStreamReader::NoToken;
    QString qname;
    QString ns;
    QString local;
    QXmlStreamAttributes attrs;
    QXmlStreamNamespaceDeclarations nsDecls;
    QString text;
    QString target;
    bool cdata = false;
    bool standalone = false;
};

// Compares the namespace and the local name rather than the prefix, since a document may bind any
// prefix to the Word namespace.
bool WmIsW(const WmToken &t, QStringView local)
{
    return (t.ns == kWmNsW || t.ns == kWmNsWStrict) && t.local == local;
}

QString WmPrefix(const QString &qname)
{
    const qsizetype colon = qname.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : qname.left(colon);
}

// The inverse of WmPrefix: "w" and "t" give "w:t", while an empty prefix, meaning Word is the
// default namespace, gives plain "t".
QString WmQualified(const QString &prefix, const char *local)
{
    return prefix.isEmpty() ? QString::fromLatin1(local) : prefix + QLatin1Char(':') + QLatin1String(local);
}

// Appends the part's events to tokens and returns false at the first XML error, with the reader's
// message in reason when one is given. On failure tokens holds the events read so far, so callers
// must check the result before using it.
bool WmReadTokens(const QByteArray &xml, std::vector<WmToken> &tokens, QString *reason)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError())
            break;
        WmToken t;
        t.type = reader.tokenType();
        switch (t.type) {
        case QXmlStreamReader::StartDocument:
            t.standalone = reader.isStandaloneDocument();
            break;
        case QXmlStreamReader::StartElement:
            t.qname = reader.qualifiedName().toString();
            t.ns = reader.namespaceUri().toString();
            t.local = reader.name().toString();
            t.attrs = reader.attributes();
            t.nsDecls = reader.namespaceDeclarations();
            break;
        case QXmlStreamReader::EndElement:
            t.qname = reader.qualifiedName().toString();
            t.ns = reader.namespaceUri().toString();
            t.local = reader.name().toString();
            break;
        case QXmlStreamReader::Characters:
            t.text = reader.text().toString();
            t.cdata = reader.isCDATA();
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::DTD:
            t.text = reader.text().toString();
            break;
        case QXmlStreamReader::ProcessingInstruction:
            t.target = reader.processingInstructionTarget().toString();
            t.text = reader.processingInstructionData().toString();
            break;
        case QXmlStreamReader::EntityReference:
            // An entity the reader cannot resolve has no text to write back, so it is turned into
            // an error instead of letting characters vanish from the merged document.
            reader.raiseError(QStringLiteral("entité non résolue"));
            break;
        default:
            break;
        }
        if (reader.hasError())
            break;
        tokens.push_back(std::move(t));
    }
    if (reader.hasError()) {
        if (reason)
            *reason = reader.errorString();
        return false;
    }
    return true;
}

// One piece of a w:t text: the characters [from, to) go, replaced by the
// slot when there is one.
struct WmEdit
{
    // Offsets count within the text of a single Characters token, not within the paragraph; to is
    // exclusive.
    int from = 0;
    int to = 0;
    // With -1 the characters are simply deleted. This serves the later pieces of a placeholder
    // spread over several runs.
    int slot = -1;
};

// A stretch of a paragraph's text as EndParagraph sees it. Joining the segments is what makes a
// placeholder findable when Word has spread it over several runs.
struct WmSegment
{
    int token = -1; // -1: a run element that breaks a placeholder (tab, field, drawing...)
    // The start tag of the w:t that holds the text, needed to set xml:space on it if a value lands
    // there.
    int tStart = -1;
    QString text;
};

// One w:sectPr, by token indexes: its start, its end (-1 until the end tag is met), the element
// that contains it and its direct children. The parent tells the body's own section from those
// inside paragraphs.
struct WmSectInfo
{
    int start = -1;
    int end = -1;
    int parent = -1;
    std::vector<int> children;
};

// The compile of one part into templates; the main part is cut into its
// prelude, its body's content, its last section and its close.
class WmCompiler
{
public:
    // The three arguments are kept by reference and must outlive the compiler. The slots are the
    // caller's list, so their numbers run on from one compiled part to the next.
    WmCompiler(const QStringList &names, std::vector<WmSlot> &slots, QString &markerPrefix)
        : m_names(names), m_slots(slots), m_marker(markerPrefix)
    {
    }

    // Turns one part into templates: four for a main part with a body, one for a header or footer.
    // UsedNames, RelIds and MaxNumber accumulate over successive calls, which lets Open draw a
    // single stride for the whole document.
    bool Compile(const QByteArray &xml, bool mainPart, std::vector<WmTemplate> &out, QString *reason);

    QSet<int> UsedNames;
    QStringList RelIds; // header and footer references of the main part, in order met
    // Highest bookmark or drawing number met so far, over the parts compiled. It stays 0 when
    // there is none.
    qint64 MaxNumber = 0;
    QString WPrefix = QStringLiteral("w");
    bool HasFinalSection = false;

private:
    void EndParagraph(std::vector<WmSegment> &segments);
    int AddSlot(WmSlotKind kind, int index, qint64 number = 0);
    QString Marker(int slot) const { return kWmMarkOpen + m_marker + QString::number(slot) + kWmMarkClose; }

    const QStringList &m_names;
    std::vector<WmSlot> &m_slots;
    const QString &m_marker;
    // Keyed by Characters token. The first pass fills it at the paragraph ends and the second pass
    // applies it; both this and m_preserve are cleared at the start of each Compile, since token
    // indexes mean nothing in another part.
    std::map<int, std::vector<WmEdit>> m_edits;
    QSet<int> m_preserve;
};

int WmCompiler::AddSlot(WmSlotKind kind, int index, qint64 number)
{
    m_slots.push_back({kind, index, number});
    return static_cast<int>(m_slots.size()) - 1;
}

// Joins the segments of a finished paragraph, searches the joined text for the names, then
// translates each hit back into edits on the tokens it covers. It writes nothing itself; it leaves
// edits, slots and used names for the second pass.
void WmCompiler::EndParagraph(std::vector<WmSegment> &segments)
{
    QString text;
    // A breaking element stands in the joined text as U+0001, a character XML 1.0 text cannot
    // contain. It keeps the texts on its two sides from forming a placeholder together, and it
    // counts for one position in the offsets below.
    for (const WmSegment &s : segments)
        text += s.token < 0 ? QString(QChar(1)) : s.text;
    if (text.size() < 2)
        return;
    // Placeholders by priority; a later one never takes characters an
    // earlier one took, as when each was replaced in turn.
    std::vector<std::pair<int, int>> taken;       // [from, to)
    std::vector<std::tuple<int, int, int>> found; // from, to, name
    for (int n = 0; n < m_names.size(); ++n) {
        const QString &name = m_names.at(n);
        if (name.isEmpty())
            continue;
        qsizetype pos = 0;
        while ((pos = text.indexOf(name, pos)) >= 0) {
            const int from = static_cast<int>(pos);
            const int to = from + static_cast<int>(name.size());
            // Both ranges are half-open, so two placeholders that merely touch do not overlap.
            // With the names "AB" then "BC", the text "ABC" gives 0 to 2 to the first, and the
            // second, at 1 to 3, is refused.
            const bool overlaps = std::any_of(taken.begin(), taken.end(), [&](const auto &range) {
                return from < range.second && range.first < to;
            });
            if (overlaps) {
                // The search resumes one character further, not after the refused match, since a
                // valid occurrence might begin inside it.
                ++pos;
                continue;
            }
            taken.emplace_back(from, to);
            found.emplace_back(from, to, n);
            pos = to;
        }
    }
    // Walks the segments with a running offset and keeps the part of each that lies inside the
    // match. For "[Classe]" split into "[Cla" and "sse]", the match is 0 to 8: the first segment
    // gets an edit 0 to 4 with the slot, the second an edit 0 to 4 without one.
    for (const auto &[from, to, name] : found) {
        int offset = 0;
        bool first = true;
        for (const WmSegment &s : segments) {
            const int length = s.token < 0 ? 1 : static_cast<int>(s.text.size());
            // Both bounds are clamped to the segment and made relative to it. For the second
            // segment above, offset is 4, so max(0, 4) - 4 gives 0 and min(8, 8) - 4 gives 4. A
            // segment outside the match ends up with segFrom not below segTo.
            const int segFrom = std::max(from, offset) - offset;
            const int segTo = std::min(to, offset + length) - offset;
            if (segFrom < segTo && s.token >= 0) {
                WmEdit edit{segFrom, segTo, -1};
                // The value goes where the placeholder begins, so it takes the formatting of that
                // first run; the remaining pieces are only erased.
                if (first) {
                    edit.slot = AddSlot(WmSlotKind::Text, name);
                    // A value may begin or end with spaces, which Word drops from a w:t unless
                    // xml:space says to preserve them.
                    m_preserve.insert(s.tStart);
                    UsedNames.insert(name);
                    first = false;
                }
                m_edits[s.token].push_back(edit);
            }
            offset += length;
            if (offset >= to)
                break;
        }
    }
}

// Works in two passes over the same tokens. The first gathers what needs a view ahead:
// placeholders across runs and the place of the sections. The second writes the part with markers,
// and the output is then cut at the markers. A parse error returns false with its reason.
bool WmCompiler::Compile(const QByteArray &xml, bool mainPart, std::vector<WmTemplate> &out, QString *reason)
{
    std::vector<WmToken> tokens;
    if (!WmReadTokens(xml, tokens, reason))
        return false;
    m_edits.clear();
    m_preserve.clear();

    // First pass: the paragraphs' texts, the sections and the body's bounds.
    std::vector<int> stack;
    // Used as a stack, because a paragraph can contain another one, as in a text box. Each open
    // paragraph collects its own segments, and the outer one resumes when the inner one closes.
    std::vector<std::vector<WmSegment>> paragraphs;
    std::vector<WmSectInfo> sections;
    std::vector<int> openSections;
    int inT = -1;
    // While this is above zero, a w:t is the result of a simple field. It is then recorded as a
    // break, so placeholders are not looked for in it.
    int fldSimple = 0;
    int bodyStart = -1;
    int bodyEnd = -1;
    bool prefixSeen = false;
    for (int i = 0; i < static_cast<int>(tokens.size()); ++i) {
        const WmToken &t = tokens[i];
        if (t.type == QXmlStreamReader::StartElement) {
            const WmToken *parent = stack.empty() ? nullptr : &tokens[stack.back()];
            // An element is a direct child of the innermost open section when that section's start
            // tag is on top of the stack. Deeper descendants are left out, which matters when the
            // place for w:type is chosen.
            if (!openSections.empty() && sections[openSections.back()].start == stack.back())
                sections[openSections.back()].children.push_back(i);
            // The prefix comes from the first w:t of the part. Compiling another part can replace
            // it, so Open copies it right after the main part.
            if (WmIsW(t, u"t") && !prefixSeen) {
                WPrefix = WmPrefix(t.qname);
                prefixSeen = true;
            }
            // Inside a run, a w:t opens a text segment and the other elements break the text. Run
            // properties and the saved page break hint are exempt, as they show nothing between
            // the characters. Elements placed between runs are not recorded, so a placeholder can
            // continue across them.
            if (parent && WmIsW(*parent, u"r") && !paragraphs.empty()) {
                if (WmIsW(t, u"t") && fldSimple == 0)
                    inT = i;
                else if (!WmIsW(t, u"rPr") && !WmIsW(t, u"lastRenderedPageBreak"))
                    paragraphs.back().push_back({-1, -1, QString()});
            }
            if (WmIsW(t, u"p"))
                paragraphs.emplace_back();
            else if (WmIsW(t, u"fldSimple"))
                ++fldSimple;
            else if (WmIsW(t, u"body") && bodyStart < 0)
                bodyStart = i;
            else if (WmIsW(t, u"sectPr")) {
                // The end is not known yet; it is filled in when the matching end tag is reached.
                sections.push_back({i, -1, stack.empty() ? -1 : stack.back(), {}});
                openSections.push_back(static_cast<int>(sections.size()) - 1);
            }
            stack.push_back(i);
        } else if (t.type == QXmlStreamReader::EndElement) {
            if (!stack.empty())
                stack.pop_back();
            if (WmIsW(t, u"t"))
                inT = -1;
            else if (WmIsW(t, u"p") && !paragraphs.empty()) {
                // The search waits for the end tag because a placeholder's last characters may lie
                // in the paragraph's last run.
                EndParagraph(paragraphs.back());
                paragraphs.pop_back();
            } else if (WmIsW(t, u"fldSimple"))
                --fldSimple;
            else if (WmIsW(t, u"body") && bodyEnd < 0)
                bodyEnd = i;
            else if (WmIsW(t, u"sectPr") && !openSections.empty()) {
                sections[openSections.back()].end = i;
                openSections.pop_back();
            }
        } else if (t.type == QXmlStreamReader::Characters && inT >= 0 && !paragraphs.empty()) {
            // One w:t can yield several Characters tokens, for instance around a CDATA section.
            // Each becomes its own segment with the same start tag, and the edits address them
            // separately.
            paragraphs.back().push_back({i, inT, t.text});
        }
    }

    // Every copy starts on a new page: its first section and its last one
    // begin with "nextPage".
    std::map<int, int> insertTypeBefore; // token -> sectPr whose w:type goes before it
    // Sections that already have a w:type keep the element and have its w:val overwritten; the map
    // above serves those that have none.
    QSet<int> forceType;                 // w:type start tokens
    int finalSectStart = -1;
    int finalSectEnd = -1;
    if (mainPart && bodyStart >= 0) {
        const WmSectInfo *final = nullptr;
        const WmSectInfo *firstInner = nullptr;
        // The body's own section is the last w:sectPr directly under w:body. The others found
        // between the body's bounds close earlier sections, and the first of them governs the page
        // on which a copy starts.
        for (const WmSectInfo &s : sections) {
            if (s.parent == bodyStart)
                final = &s;
            else if (!firstInner && s.start > bodyStart && (bodyEnd < 0 || s.start < bodyEnd))
                firstInner = &s;
        }
        // Either pointer may be null, and both sections are treated alike. A model with a single
        // section has no firstInner, so the body's own section then governs the start of the copy
        // as well.
        for (const WmSectInfo *s : {final, firstInner}) {
            if (!s || s->end < 0)
                continue;
            // Default place for a new w:type: just before the section's end tag, used when no
            // child has to come after it.
            int before = s->end;
            bool hasType = false;
            for (int child : s->children) {
                const WmToken &c = tokens[child];
                if (WmIsW(c, u"type")) {
                    forceType.insert(child);
                    hasType = true;
                    break;
                }
                // The schema fixes the order of a section's children: header and footer
                // references, footnote and endnote properties, then the type. The first child
                // outside that group, such as the page size, is therefore the one to insert
                // before.
                if (!WmIsW(c, u"headerReference") && !WmIsW(c, u"footerReference") &&
                    !WmIsW(c, u"footnotePr") && !WmIsW(c, u"endnotePr")) {
                    before = child;
                    break;
                }
            }
            if (!hasType)
                insertTypeBefore[before] = s->start;
        }
        if (final) {
            finalSectStart = final->start;
            finalSectEnd = final->end;
            HasFinalSection = true;
        }
    }

    // Second pass: the part written again, slots as markers.
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    int splits = 0;
    // Writing a marker as characters also makes the writer finish a start tag it still holds open.
    // The marker thus falls after the closing bracket of that tag, and attributes can no longer be
    // added to it.
    const auto split = [&] { w.writeCharacters(Marker(AddSlot(WmSlotKind::Split, splits++))); };
    for (int i = 0; i < static_cast<int>(tokens.size()); ++i) {
        const WmToken &t = tokens[i];
        // Three splits make the four templates. With a last section they fall after the body's
        // start tag, before the section and after it. Without one, the two splits before the
        // body's end tag leave the third template empty, so Open can still expect four.
        if (mainPart && i == finalSectStart)
            split();
        if (mainPart && i == bodyEnd && finalSectStart < 0) {
            split();
            split();
        }
        if (auto it = insertTypeBefore.find(i); it != insertTypeBefore.end()) {
            // The new element borrows the prefix of its own w:sectPr, which is known to be bound
            // to the Word namespace at that point.
            const QString prefix = WmPrefix(tokens[it->second].qname);
            w.writeEmptyElement(WmQualified(prefix, "type"));
            w.writeAttribute(WmQualified(prefix, "val"), QStringLiteral("nextPage"));
        }
        switch (t.type) {
        case QXmlStreamReader::StartDocument:
            if (t.standalone)
                w.writeStartDocument(QStringLiteral("1.0"), true);
            else
                w.writeStartDocument(QStringLiteral("1.0"));
            break;
        case QXmlStreamReader::StartElement: {
            w.writeStartElement(t.qname);
            // Declarations are written as plain attributes and elements by their qualified names.
            // This keeps the prefixes of the model, which other attributes may mention by name,
            // instead of letting the writer choose new ones.
            for (const QXmlStreamNamespaceDeclaration &ns : t.nsDecls)
                w.writeAttribute(ns.prefix().isEmpty() ? QStringLiteral("xmlns")
                                                       : QStringLiteral("xmlns:") + ns.prefix().toString(),
                                 ns.namespaceUri().toString());
            const bool reference = WmIsW(t, u"headerReference") || WmIsW(t, u"footerReference");
            const bool bookmark = WmIsW(t, u"bookmarkStart") || WmIsW(t, u"bookmarkEnd");
            const bool docPr = (t.ns == kWmNsWp || t.ns == kWmNsWpStrict) && t.local == u"docPr";
            bool preserveWritten = false;
            for (const QXmlStreamAttribute &a : t.attrs) {
                QString value = a.value().toString();
                const QStringView ans = a.namespaceUri();
                if (mainPart && reference && a.name() == u"id" && (ans == kWmNsR || ans == kWmNsRStrict)) {
                    // The slot stores the position of the identifier in RelIds, not the
                    // identifier. Two sections that refer to the same header share one position,
                    // so that header is compiled once and duplicated once per copy.
                    int rel = static_cast<int>(RelIds.indexOf(value));
                    if (rel < 0) {
                        RelIds.append(value);
                        rel = static_cast<int>(RelIds.size()) - 1;
                    }
                    value = Marker(AddSlot(WmSlotKind::RelId, rel));
                } else if (a.name() == u"id" && ((bookmark && (ans == kWmNsW || ans == kWmNsWStrict)) ||
                                                 (docPr && ans.isEmpty()))) {
                    bool ok = false;
                    const qint64 number = value.toLongLong(&ok);
                    // A negative or non-numeric identifier is written unchanged in each copy,
                    // since the stride is computed from numbers starting at 0.
                    if (ok && number >= 0) {
                        MaxNumber = std::max(MaxNumber, number);
                        value = Marker(AddSlot(WmSlotKind::Number, 0, number));
                    }
                } else if (forceType.contains(i) && a.name() == u"val") {
                    value = QStringLiteral("nextPage");
                } else if (m_preserve.contains(i) && a.qualifiedName() == u"xml:space") {
                    value = QStringLiteral("preserve");
                    preserveWritten = true;
                }
                w.writeAttribute(a.qualifiedName().toString(), value);
            }
            // The attribute is added when the w:t had none; writing it a second time would make
            // the XML invalid.
            if (m_preserve.contains(i) && !preserveWritten)
                w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            // This has to follow the attributes, because the marker closes the start tag. The
            // body's content begins right after it.
            if (mainPart && i == bodyStart)
                split();
            break;
        }
        case QXmlStreamReader::EndElement:
            w.writeEndElement();
            if (mainPart && i == finalSectEnd)
                split();
            break;
        case QXmlStreamReader::Characters:
            if (auto it = m_edits.find(i); it != m_edits.end()) {
                std::vector<WmEdit> &edits = it->second;
                // The edits were recorded in the order of the names, not of the text, while the
                // copy below advances from left to right and needs them sorted. They never
                // overlap, so the start alone decides.
                std::sort(edits.begin(), edits.end(),
                          [](const WmEdit &a, const WmEdit &b) { return a.from < b.from; });
                QString text;
                int pos = 0;
                for (const WmEdit &e : edits) {
                    // Copies the text between two edits, then the marker if the edit has a slot.
                    // For "A [Classe] B" with an edit 2 to 10, the result is "A ", the marker, and
                    // " B" from the tail.
                    text += QStringView(t.text).mid(pos, e.from - pos);
                    if (e.slot >= 0)
                        text += Marker(e.slot);
                    pos = e.to;
                }
                text += QStringView(t.text).mid(pos);
                w.writeCharacters(text);
            } else if (t.cdata)
                w.writeCDATA(t.text);
            else
                w.writeCharacters(t.text);
            break;
        case QXmlStreamReader::Comment:
            w.writeComment(t.text);
            break;
        case QXmlStreamReader::ProcessingInstruction:
            w.writeProcessingInstruction(t.target, t.text);
            break;
        case QXmlStreamReader::DTD:
            w.writeDTD(t.text);
            break;
        case QXmlStreamReader::EndDocument:
            w.writeEndDocument();
            break;
        default:
            break;
        }
    }

    // The markers cut the output into chunks.
    const QByteArray open = (QString(kWmMarkOpen) + m_marker).toUtf8();
    const QByteArray close = QString(kWmMarkClose).toUtf8();
    out.clear();
    out.emplace_back();
    qsizetype pos = 0;
    while (true) {
        // Cutting the bytes after serialisation means the fixed chunks are already escaped and
        // encoded. Output of "abc", the marker of slot 3 and "def" becomes the chunk "abc" with
        // slot 3, then the chunk "def" with slot -1.
        const qsizetype at = bytes.indexOf(open, pos);
        if (at < 0)
            break;
        const qsizetype end = bytes.indexOf(close, at);
        const int slot = bytes.mid(at + open.size(), end - at - open.size()).toInt();
        out.back().push_back({bytes.mid(pos, at - pos), slot});
        pos = end + close.size();
        // A Split ends the current template; the bytes that follow go into a new one, which may
        // remain a single empty chunk.
        if (m_slots[slot].kind == WmSlotKind::Split)
            out.emplace_back();
    }
    out.back().push_back({bytes.mid(pos), -1});
    return true;
}

// Relationship files and content types: small lists read whole.
struct WmRelationship
{
    QString id;
    QString type;
    QString target;
    bool external = false;
};

// A null pointer, meaning the part is absent, gives an empty list. Malformed XML ends the loop
// without an error, leaving the relationships read up to there.
std::vector<WmRelationship> WmReadRelationships(const QByteArray *xml)
{
    std::vector<WmRelationship> rels;
    if (!xml)
        return rels;
    QXmlStreamReader r(*xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"Relationship") {
            const QXmlStreamAttributes a = r.attributes();
            rels.push_back({a.value(QLatin1String("Id")).toString(),
                            a.value(QLatin1String("Type")).toString(),
                            a.value(QLatin1String("Target")).toString(),
                            a.value(QLatin1String("TargetMode")) == u"External"});
        }
    }
    return rels;
}

// The part a relationship names, from the folder of its source part.
QString WmResolveTarget(const QString &sourceFolder, const QString &target)
{
    // A leading slash counts from the package root, and part names are kept without it.
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    // Relative targets start from the folder of the source part: "word" with "header1.xml" gives
    // "word/header1.xml", and cleanPath resolves any "../" in between.
    return QDir::cleanPath(sourceFolder.isEmpty() ? target : sourceFolder + QLatin1Char('/') + target);
}

QString WmFolderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash);
}

// The relationships of a part live in a _rels folder beside it: "word/document.xml" gives
// "word/_rels/document.xml.rels", and a part at the root gives "_rels/" followed by its name.
QString WmRelsPartOf(const QString &part)
{
    const QString folder = WmFolderOf(part);
    const QString file = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/") + file +
           QStringLiteral(".rels");
}

struct WmContentTypes
{
    QHash<QString, QString> overrides; // "/word/document.xml" -> type
    QHash<QString, QString> defaults;  // "xml" -> type

    // An override for the exact part wins over the default of its extension. Part names compare
    // without regard to case, hence the walk through the hash instead of a lookup. The result is
    // empty when neither applies.
    QString TypeOf(const QString &part) const
    {
        const QString name = QLatin1Char('/') + part;
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        return defaults.value(part.section(QLatin1Char('.'), -1).toLower());
    }
};

// Extensions are stored in lower case, matching the lowered extension TypeOf looks up. A null
// pointer gives empty tables.
WmContentTypes WmReadContentTypes(const QByteArray *xml)
{
    WmContentTypes types;
    if (!xml)
        return types;
    QXmlStreamReader r(*xml);
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const QXmlStreamAttributes a = r.attributes();
        if (r.name() == u"Override")
            types.overrides.insert(a.value(QLatin1String("PartName")).toString(),
                                   a.value(QLatin1String("ContentType")).toString());
        else if (r.name() == u"Default")
            types.defaults.insert(a.value(QLatin1String("Extension")).toString().toLower(),
                                  a.value(QLatin1String("ContentType")).toString());
    }
    return types;
}

// The XML copied as it is, with further empty elements (name, attributes)
// at the end of its root element.
QByteArray WmAppendToRoot(const QByteArray &xml, const QString &element,
                          const std::vector<std::vector<std::pair<QString, QString>>> &added)
{
    // The XML goes through tokens again rather than being edited as text. If it does not parse, it
    // is returned unchanged, without the added elements.
    std::vector<WmToken> tokens;
    if (!WmReadTokens(xml, tokens, nullptr))
        return xml;
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    int depth = 0;
    for (const WmToken &t : tokens) {
        switch (t.type) {
        case QXmlStreamReader::StartDocument:
            if (t.standalone)
                w.writeStartDocument(QStringLiteral("1.0"), true);
            else
                w.writeStartDocument(QStringLiteral("1.0"));
            break;
        case QXmlStreamReader::StartElement:
            ++depth;
            w.writeStartElement(t.qname);
            for (const QXmlStreamNamespaceDeclaration &ns : t.nsDecls)
                w.writeAttribute(ns.prefix().isEmpty() ? QStringLiteral("xmlns")
                                                       : QStringLiteral("xmlns:") + ns.prefix().toString(),
                                 ns.namespaceUri().toString());
            for (const QXmlStreamAttribute &a : t.attrs)
                w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            break;
        case QXmlStreamReader::EndElement:
            // The depth reaches zero at the root's own end tag, so the new elements come after the
            // existing children. They are written without a prefix and so take the default
            // namespace in force at the root.
            if (--depth == 0)
                for (const auto &attributes : added) {
                    w.writeEmptyElement(element);
                    for (const auto &[name, value] : attributes)
                        w.writeAttribute(name, value);
                }
            w.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            w.writeCharacters(t.text);
            break;
        case QXmlStreamReader::Comment:
            w.writeComment(t.text);
            break;
        case QXmlStreamReader::ProcessingInstruction:
            w.writeProcessingInstruction(t.target, t.text);
            break;
        case QXmlStreamReader::EndDocument:
            w.writeEndDocument();
            break;
        default:
            break;
        }
    }
    return bytes;
}

// A value as the text of a w:t: escaped by the writer, line breaks and tabs
// as elements, characters XML cannot hold dropped.
QByteArray WmEscapeValue(QXmlStreamWriter &writer, QByteArray &buffer, const QString &value, const QString &w)
{
    // The pair "\r\n" is tried before its single characters, so a Windows line end produces one
    // break, not two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r|\t"));
    QString clean;
    clean.reserve(value.size());
    for (QChar c : value)
        if (c.unicode() >= 0x20 || c == u'\n' || c == u'\r' || c == u'\t')
            if (c.unicode() != 0xFFFE && c.unicode() != 0xFFFF)
                clean += c;
    QByteArray out;
    // Fill inserts the value inside a w:t that the template opens and closes. A break cannot stand
    // within a w:t, so the value closes it, adds the element and opens another; the template's own
    // end tag then closes the last one.
    const QByteArray tEnd = ("</" + WmQualified(w, "t") + ">").toUtf8();
    const QByteArray tStart = ("<" + WmQualified(w, "t") + " xml:space=\"preserve\">").toUtf8();
    qsizetype pos = 0;
    QRegularExpressionMatchIterator it = breaks.globalMatch(clean);
    const auto piece = [&](QStringView text) {
        // The writer keeps appending to the same buffer for successive values, so the escaped form
        // of this text is what was added since before. Reusing it spares a writer per value.
        const qsizetype before = buffer.size();
        writer.writeCharacters(text.toString());
        out.append(buffer.constData() + before, buffer.size() - before);
    };
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // For "Rue A" and "Namur" separated by a line feed, the loop emits "Rue A", the closing
        // tag, a w:br and a new w:t start tag, and the call after the loop emits "Namur".
        piece(QStringView(clean).mid(pos, m.capturedStart() - pos));
        out += tEnd;
        out += m.captured() == u"\t" ? ("<" + WmQualified(w, "tab") + "/>").toUtf8()
                                     : ("<" + WmQualified(w, "br") + "/>").toUtf8();
        out += tStart;
        pos = m.capturedEnd();
    }
    // Writes what follows the last break, or the whole value when there is none.
    piece(QStringView(clean).mid(pos));
    return out;
}

} // namespace

// Everything one merge knows: the model and its templates, set by Open and then only read, and the
// output that grows with each AddCopy.
struct TWordMerge::TImpl
{
    TZipPackage package;
    QString mainPart;
    QStringList names;
    // Shared by the main part's templates and those of the headers and footers; a chunk's slot is
    // an index into this list.
    std::vector<WmSlot> slots;
    QString marker;
    // The main part: prelude, the body's content, its last section, close.
    std::vector<WmTemplate> main;
    bool finalSection = false;
    QString w = QStringLiteral("w");
    // The headers and footers the body refers to.
    struct Linked
    {
        QString relId;
        QString part;
        QString target;
        QString type;
        WmTemplate tmpl;
    };
    std::vector<Linked> linked; // by the compiler's RelIds
    QSet<int> used;
    // Distance between the numbers of two successive copies, one more than the highest number of
    // the model. With numbers up to 7 it is 8, so number 3 becomes 3, 11, 19 and the ranges of the
    // copies never meet.
    qint64 stride = 1;

    QByteArray body;
    QByteArray pendingSection; // the last copy's section, closed at the next copy or at the end
    std::vector<std::vector<QByteArray>> linkedCopies; // per copy, per linked part
    int copies = 0;

    // The first copy keeps the model's identifiers, so its relationships need no new entry. For
    // the second, "rId7" becomes "rIdQm2xrId7".
    QString RelIdOf(int rel, int copy) const
    {
        return copy == 0 ? linked[rel].relId : QStringLiteral("rIdQm%1x").arg(copy + 1) + linked[rel].relId;
    }
    // Follows the same rule as RelIdOf, with the number placed before the extension: for the
    // second copy "word/header1.xml" becomes "word/header1_copie2.xml". The folder does not
    // change, which keeps relative targets valid.
    QString PartOf(int rel, int copy) const
    {
        if (copy == 0)
            return linked[rel].part;
        const QString &part = linked[rel].part;
        const qsizetype dot = part.lastIndexOf(QLatin1Char('.'));
        return part.left(dot) + QStringLiteral("_copie%1").arg(copy + 1) + part.mid(dot);
    }
    // Appends one filled template to out. The values are indexed by position in names and must
    // already be escaped, as they go in byte for byte. Nothing is parsed here, so a value that
    // looks like a placeholder is not replaced in turn.
    void Fill(QByteArray &out, const WmTemplate &tmpl, int copy, const std::vector<QByteArray> &values) const
    {
        for (const WmChunk &c : tmpl) {
            out += c.bytes;
            if (c.slot < 0)
                continue;
            const WmSlot &s = slots[c.slot];
            switch (s.kind) {
            case WmSlotKind::Text:
                out += values[s.index];
                break;
            case WmSlotKind::RelId:
                out += RelIdOf(s.index, copy).toUtf8();
                break;
            case WmSlotKind::Number:
                // The start and the end of a bookmark carry the same number and receive the same
                // shift, so they still pair up inside their copy.
                out += QByteArray::number(s.number + copy * stride);
                break;
            case WmSlotKind::Split:
                break;
            }
        }
    }
};

// The state exists from construction on, so Uses, CopyCount and AddCopy can be called before Open:
// no name is used, the count is 0 and no copy is added.
TWordMerge::TWordMerge() : d(std::make_unique<TImpl>()) {}

TWordMerge::~TWordMerge() = default;

// Loads and compiles a model, dropping the previous one with its copies. On failure it returns
// false with a message for the user, and the state goes back to empty, so a later AddCopy does
// nothing and Finish reports that there is nothing to print.
bool TWordMerge::Open(const QByteArray &docx, const QStringList &names, QString *error)
{
    d = std::make_unique<TImpl>();
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        d = std::make_unique<TImpl>();
        return false;
    };
    // A cheap test before unpacking, which gives a clearer message for a file of another kind,
    // such as the older binary format.
    if (!LooksLikeZip(docx))
        return fail(QStringLiteral("Le modèle n'est pas un document Word au format .docx."));
    QString zipError;
    std::optional<TZipPackage> package = ReadZipPackage(docx, &zipError);
    if (!package)
        return fail(QStringLiteral("Le modèle de document ne peut pas être lu : ") + zipError);
    d->package = std::move(*package);
    if (const QString dtd = d->package.XmlPartWithDtd(); !dtd.isEmpty())
        return fail(XmlDtdRefusee(QStringLiteral("« %1 » du modèle").arg(dtd)));

    // The main part is the one the package's relationships name as the
    // office document, of a Word content type.
    for (const WmRelationship &rel : WmReadRelationships(d->package.Part(QStringLiteral("_rels/.rels"))))
        if (!rel.external && rel.type.endsWith(QLatin1String("/officeDocument"))) {
            // The relationships at the package root have no source folder, hence the empty string.
            // The first match is taken.
            d->mainPart = WmResolveTarget(QString(), rel.target);
            break;
        }
    const WmContentTypes types = WmReadContentTypes(d->package.Part(QStringLiteral("[Content_Types].xml")));
    const QString mainType = types.TypeOf(d->mainPart);
    if (d->mainPart.isEmpty() || !d->package.HasPart(d->mainPart) ||
        !(mainType.contains(QLatin1String("wordprocessingml")) ||
          mainType.contains(QLatin1String("ms-word"))))
        return fail(QStringLiteral("Le modèle ne contient pas de document Word principal."));

    // Empty and repeated names are dropped and the order kept. The order is the priority
    // EndParagraph applies, and the position is the index used by slots and values.
    for (const QString &name : names)
        if (!name.isEmpty() && !d->names.contains(name))
            d->names.append(name);
    // A marker the model cannot already hold.
    QString marker = QStringLiteral("Q");
    const QByteArray open = QString(kWmMarkOpen).toUtf8();
    for (const auto &part : d->package.Parts)
        while (part.second.contains(QByteArray(open + marker.toUtf8())))
            marker += QLatin1Char('Q');
    d->marker = marker;

    const auto damaged = [&](const QString &part, const QString &reason) {
        return fail(
            QStringLiteral(
                "Le modèle de document est endommagé : la partie « %1 » n'est pas un XML valide (%2).")
                .arg(part, reason));
    };
    WmCompiler compiler(d->names, d->slots, d->marker);
    QString reason;
    if (!compiler.Compile(*d->package.Part(d->mainPart), true, d->main, &reason))
        return damaged(d->mainPart, reason);
    // A part without a w:body gets no split and yields one template, which is how its absence
    // shows here.
    if (d->main.size() != 4)
        return fail(QStringLiteral("Le modèle ne contient pas de corps de document Word."));
    d->finalSection = compiler.HasFinalSection;
    d->w = compiler.WPrefix;

    const std::vector<WmRelationship> rels = WmReadRelationships(d->package.Part(WmRelsPartOf(d->mainPart)));
    const QString folder = WmFolderOf(d->mainPart);
    // The order of RelIds must be kept, as the RelId slots use the position as an index into
    // linked.
    for (const QString &relId : compiler.RelIds) {
        TImpl::Linked linked;
        linked.relId = relId;
        // External relationships are passed over: a header or footer must be a part of the package
        // to be compiled and duplicated.
        for (const WmRelationship &rel : rels)
            if (rel.id == relId && !rel.external) {
                linked.part = WmResolveTarget(folder, rel.target);
                linked.target = rel.target;
                linked.type = rel.type;
            }
        const QByteArray *xml = d->package.Part(linked.part);
        if (linked.part.isEmpty() || !xml)
            return fail(
                QStringLiteral("Le modèle de document est endommagé : l'en-tête ou le pied de page « %1 » "
                               "est introuvable.")
                    .arg(relId));
        std::vector<WmTemplate> tmpl;
        // The same compiler goes on, so slots, used names and the highest number cover the headers
        // and footers too. With mainPart false no split is written, and the single template is the
        // first one.
        if (!compiler.Compile(*xml, false, tmpl, &reason))
            return damaged(linked.part, reason);
        linked.tmpl = std::move(tmpl.front());
        d->linked.push_back(std::move(linked));
    }
    d->used = compiler.UsedNames;
    // Taken only once the linked parts are compiled, since one of them may hold the highest
    // number.
    d->stride = compiler.MaxNumber + 1;
    return true;
}

// Tells whether the compiled parts have a slot for this name. An occurrence that lies wholly under
// an earlier name's match does not count, and neither does text in parts that were not compiled.
bool TWordMerge::Uses(const QString &name) const
{
    const int n = static_cast<int>(d->names.indexOf(name));
    return n >= 0 && d->used.contains(n);
}

int TWordMerge::CopyCount() const
{
    return d->copies;
}

// Adds one filled copy from its "name=value" lines. The section of this copy is held back rather
// than written, because its place depends on whether another copy follows.
void TWordMerge::AddCopy(const QStringList &lines)
{
    if (d->main.empty())
        return;
    // The values of the names the model shows, the first line of each name.
    QHash<QString, int> firstLine;
    // Going backwards lets earlier lines overwrite later ones, so the first line of a repeated
    // name wins: with "[Classe]=A" at 0 and "[Classe]=B" at 1, the index kept is 0.
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i)
        firstLine[MergeFieldName(lines.at(i))] = i;
    // One entry per name, so that slots can index it directly. Names the model does not show stay
    // empty and are not escaped.
    std::vector<QByteArray> values(d->names.size());
    QByteArray buffer;
    QXmlStreamWriter writer(&buffer);
    for (int n : d->used) {
        const auto it = firstLine.constFind(d->names.at(n));
        // A name without a line prints its own placeholder, which makes the gap visible in the
        // document; a line with an empty value prints nothing.
        values[n] =
            WmEscapeValue(writer, buffer,
                          it == firstLine.constEnd() ? d->names.at(n) : MergeFieldValue(lines.at(*it)), d->w);
    }

    const int copy = d->copies++;
    if (copy > 0) {
        // The previous copy ends here with its own section.
        if (d->finalSection) {
            // In Word, a section that is not the last is stored in the properties of the paragraph
            // that ends it, and just the last one sits directly under the body. The held section
            // is therefore wrapped in an empty paragraph as soon as a further copy arrives.
            d->body += ("<" + WmQualified(d->w, "p") + "><" + WmQualified(d->w, "pPr") + ">").toUtf8();
            d->body += d->pendingSection;
            d->body += ("</" + WmQualified(d->w, "pPr") + "></" + WmQualified(d->w, "p") + ">").toUtf8();
        } else {
            // Without section properties there is nothing to carry a "nextPage" type, so a
            // paragraph with an explicit page break separates the copies.
            d->body += ("<" + WmQualified(d->w, "p") + "><" + WmQualified(d->w, "r") + "><" +
                        WmQualified(d->w, "br") + " " + WmQualified(d->w, "type") + "=\"page\"/></" +
                        WmQualified(d->w, "r") + "></" + WmQualified(d->w, "p") + ">")
                           .toUtf8();
        }
    }
    d->Fill(d->body, d->main[1], copy, values);
    d->pendingSection.clear();
    // Filled with this copy's number, so its references point to the headers and footers produced
    // for the same copy just below.
    d->Fill(d->pendingSection, d->main[2], copy, values);
    std::vector<QByteArray> parts;
    parts.reserve(d->linked.size());
    for (const TImpl::Linked &linked : d->linked) {
        parts.emplace_back();
        d->Fill(parts.back(), linked.tmpl, copy, values);
    }
    d->linkedCopies.push_back(std::move(parts));
}

// Assembles the package from a copy of the model and leaves the collected state as it is. Returns
// empty bytes with a message when no copy was added or the package cannot be written.
QByteArray TWordMerge::Finish(QString *error)
{
    if (d->copies == 0) {
        if (error)
            *error = QStringLiteral("Il n'y a aucune information à imprimer");
        return {};
    }
    TZipPackage result = d->package;
    QByteArray mainXml;
    // The prelude and the close belong to no record and appear once. A list of the usual size
    // keeps the indexes of Text slots valid, with empty text for each.
    const std::vector<QByteArray> none(d->names.size());
    d->Fill(mainXml, d->main[0], 0, none);
    mainXml += d->body;
    // The last copy's section goes directly under the body, unwrapped. It is empty when the model
    // has none.
    mainXml += d->pendingSection;
    d->Fill(mainXml, d->main[3], 0, none);
    result.SetPart(d->mainPart, mainXml);

    std::vector<std::vector<std::pair<QString, QString>>> newRels;
    std::vector<std::vector<std::pair<QString, QString>>> newTypes;
    const WmContentTypes types = WmReadContentTypes(d->package.Part(QStringLiteral("[Content_Types].xml")));
    for (int copy = 0; copy < d->copies; ++copy)
        for (int rel = 0; rel < static_cast<int>(d->linked.size()); ++rel) {
            const TImpl::Linked &linked = d->linked[rel];
            const QString part = d->PartOf(rel, copy);
            // For the first copy the name is the model's own, so the filled part replaces the one
            // holding the placeholders, and its relationship and content type already exist.
            result.SetPart(part, d->linkedCopies[copy][rel]);
            if (copy == 0)
                continue;
            // A header that shows an image reaches it through its own relationship file, so the
            // duplicate needs that file under its new name. The content can be the same, as both
            // parts are in the same folder.
            if (const QByteArray *partRels = d->package.Part(WmRelsPartOf(linked.part)))
                result.SetPart(WmRelsPartOf(part), *partRels);
            // Keeps the folder as the model wrote it and changes the file name: "header1.xml"
            // becomes "header1_copie2.xml", and a target starting with "/word/" stays absolute.
            // Without a slash, slash is -1 and the folder part is empty.
            const qsizetype slash = linked.target.lastIndexOf(QLatin1Char('/'));
            const QString target =
                linked.target.left(slash + 1) + part.mid(part.lastIndexOf(QLatin1Char('/')) + 1);
            newRels.push_back({{QStringLiteral("Id"), d->RelIdOf(rel, copy)},
                               {QStringLiteral("Type"), linked.type},
                               {QStringLiteral("Target"), target}});
            // An override names one exact part and would not cover the duplicate, so the type
            // found for the model's part is declared again under the new name.
            const QString type = types.TypeOf(linked.part);
            if (!type.isEmpty())
                newTypes.push_back({{QStringLiteral("PartName"), QLatin1Char('/') + part},
                                    {QStringLiteral("ContentType"), type}});
        }
    if (!newRels.empty()) {
        // This part exists whenever newRels is filled, because the linked parts were found through
        // it. The additions are made in one go, so it is parsed once whatever the number of
        // copies.
        const QString relsPart = WmRelsPartOf(d->mainPart);
        result.SetPart(relsPart,
                       WmAppendToRoot(*d->package.Part(relsPart), QStringLiteral("Relationship"), newRels));
    }
    if (!newTypes.empty())
        result.SetPart(QStringLiteral("[Content_Types].xml"),
                       WmAppendToRoot(*d->package.Part(QStringLiteral("[Content_Types].xml")),
                                      QStringLiteral("Override"), newTypes));
    QString zipError;
    QByteArray bytes = WriteZipPackage(result, &zipError);
    if (bytes.isEmpty() && error)
        *error = QStringLiteral("Le document fusionné ne peut pas être écrit : ") + zipError;
    return bytes;
}

// The whole sequence for callers who have all the records at hand: one copy per list of lines, in
// order. An empty list of copies ends in the message of Finish, and a model that cannot be opened
// ends in that of Open.
QByteArray MergeWordDocument(const QByteArray &docx, const QStringList &names,
                             const QList<QStringList> &copies, QString *error)
{
    TWordMerge merge;
    if (!merge.Open(docx, names, error))
        return {};
    for (const QStringList &values : copies)
        merge.AddCopy(values);
    return merge.Finish(error);
}
