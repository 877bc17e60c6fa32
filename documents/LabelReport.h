#pragma once

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QString>
#include <QStringList>
#include <memory>

class TClasse;
class TCodesDocuments;
class TEcole;
class TEleve;
class TEtiquette;
class TReport;
class TReportUserDataset;

// The label codes whose value a label prints, by CODE_DOCUMENTS identifier.
enum TLabelCodeId : int {
    kLabelNiveau = 11,
    kLabelGrille = 12,
    kLabelSexe = 16,
    kLabelNom = 17,
    kLabelPrenom = 18,
    kLabelNomResponsable = 26,
    kLabelPrenomResponsable = 27,
    kLabelAdresse = 29,
    kLabelCodePostal = 32,
    kLabelLocalite = 33,
    kLabelDateNaissance = 39,
    kLabelLieuNaissance = 40,
    kLabelPaysNaissance = 41,
    kLabelAnneeScolaire = 74,
    kLabelClasse = 92,
    kLabelSousClasse = 93,
    kLabelPaysResidence = 94,
    kLabelTypeSortie = 98,
    kLabelMatricule = 104,
    kLabelCodeClasse = 106,
    kLabelMatriculeCle = 114,
};

// A label code as the labels use it: its identifier and its name.
struct TLabelCode
{
    int Id = 0;
    QString Nom;
};
// The codes of a catalogue (the labels' own: TCodesDocuments(3)).
QList<TLabelCode> LabelCodesOf(const TCodesDocuments &codes);

// The value of code `id` for the pupil; `ecole` is the printing window's
// year (code 74). Any identifier outside the table gives the empty text.
QString LabelCodeValue(int id, TEleve &eleve, const TEcole *ecole);

// What the report asks for `name` while its data set is at record `recNo`:
// each column n (1..across) whose code name followed by n is `name` gives
// the value of pupil n + recNo - 1, when there is one; the last non-empty
// value wins, and nothing at all prints as one space.
QString ResolveLabelField(const QString &name, int recNo, int across, const QList<TLabelCode> &codes,
                          const QList<TEleve *> &eleves, const TEcole *ecole);

// Every "[name]" of a code becomes "[name<column>]" in each line of the
// content, each keeping its format, so that each column asks for its own
// pupil. RTF comes back as RTF; other content is renamed as text.
QByteArray RenameLabelCodes(const QByteArray &content, const QList<TLabelCode> &codes, int column);

// The preview's pupils: the first `count` of the year, class by class in
// class order, each class in its order, those who left included.
QList<TEleve *> LabelPreviewPupils(const TEcole &ecole, int count = 65);
// A print choice's pupils: the pupils chosen by identifier first (left or
// not), then the pupils of each chosen class who have not left, in class
// order. Unknown identifiers and keys are skipped; `classes` receives the
// classes found.
QList<TEleve *> LabelChoicePupils(const TEcole &ecole, const QStringList &studentIds,
                                  const QStringList &classKeys, QList<TClasse *> *classes = nullptr);

// The sheet's page margins in report units. The format's top margin 0 means
// "the page's own margins" (top and bottom -1 in the sheet's terms): pages
// are printed edge to edge, so the page's own margins are 0. Otherwise top is
// R(top margin) and bottom 0.
struct TLabelPageMargins
{
    double Left = 0;
    double Top = 0;
    double Bottom = 0;
    bool PageDefault = false; // top margin 0: top and bottom are the page's own
    QMarginsF Engine() const { return QMarginsF(Left, Top, 0, Bottom); }
};
TLabelPageMargins LabelPageMargins(const TEtiquette &format);
inline constexpr double kLabelPageOwnMargin = 0;

// The diagnostic fill of the rich text of column n at record r, a purple
// (0x00BBGGRR: 170 + 170 x 65536 + 10 x n + n x r).
int LabelDiagnosticColour(int column, int recNo);

// A label sheet printed: one page template, one data band a row of labels
// over the user data set "frUserDataset1" (one record a pupil), per column
// an optional framed memo (with frames, or in the diagnostic mode) and a
// rich text named "1", "2"... The hooks place pupil n + r - 1 in column n of
// the row at record r, and the next row starts after the last pupil placed.
class TLabelReport
{
public:
    TLabelReport(const TEtiquette &format, QList<TEleve *> eleves, QList<TLabelCode> codes,
                 const TEcole *ecole, bool withFrames, bool diagnostic);
    ~TLabelReport();
    TLabelReport(const TLabelReport &) = delete;
    TLabelReport &operator=(const TLabelReport &) = delete;

    TReport &Report() { return *m_report; }
    TReportUserDataset &Dataset() { return *m_dataset; }
    const QList<TEleve *> &Eleves() const { return m_eleves; }
    int Across() const { return m_across; }
    bool Diagnostic() const { return m_diagnostic; }
    // The list index of the last label placed (-1 before the first).
    int LastIndexPlaced() const { return m_lastIndex; }

private:
    const QByteArray &ContentFor(int column);

    std::unique_ptr<TReport> m_report;
    TReportUserDataset *m_dataset = nullptr;
    QList<TEleve *> m_eleves;
    QList<TLabelCode> m_codes;
    const TEcole *m_ecole;
    QByteArray m_content;
    QList<QByteArray> m_renamed; // by column, made on first use
    QList<bool> m_renamedReady;
    int m_across = 0;
    bool m_diagnostic = false;
    int m_lastIndex = -1;
    bool m_advancing = false;
};

// Builds the report of the format for these pupils (see TLabelReport).
std::unique_ptr<TLabelReport> BuildLabelReport(const TEtiquette &format, const QList<TEleve *> &eleves,
                                               const QList<TLabelCode> &codes, const TEcole *ecole,
                                               bool withFrames, bool diagnostic);
