/*
 * Loads a semicolon-separated pupil export into rows, works out their school years, checks them
 * and serves them to the transfer. Layout tables map logical fields to column positions, so
 * SielValeur can read a field without knowing the source. OpenFile drives the work: it sets the
 * source, reads and filters the lines, computes the years, normalises the cells and runs
 * CheckRows. ReadRow, FichierContient and Anomalies then answer from the rows and sets it left
 * behind. SetStudentList has to come before OpenFile, which reads its fondamental flag to choose
 * the source.
 */
#include "statistics/SielImport.h"

#include "core/GlobalRecords.h"
#include "core/SchoolServices.h"
#include "core/base/Clock.h"
#include "core/base/DateParsing.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "model/school/Class_Communes.h"
#include "model/school/Class_Pays.h"
#include "model/school/QUIOCLASSE.h"

#include <QFile>
#include <QHash>
#include <initializer_list>
#include <memory>
#include <utility>

namespace {

using C = TChampSiel;

// Builds a layout as an array indexed by the field's enum value and holding zero-based column
// positions. Two fields may name the same column, but if one field were listed twice the later
// position would win.
TDispositionSiel SielDisposition(std::initializer_list<std::pair<C, int>> positions)
{
    TDispositionSiel d;
    // -1 marks a field the source does not have. SielValeur turns it into an empty text, so a
    // layout lists just the columns it offers.
    d.fill(-1);
    for (const auto &[champ, position] : positions)
        d[size_t(champ)] = position;
    return d;
}

// Its highest position is 131 and most second-contact address fields sit past 125. Lines cut short
// still work, because SielValeur gives an empty text for a column beyond the end.
TDispositionSiel SielDispositionOrdinaire()
{
    return SielDisposition({{C::Annee, 0},
                            {C::CodeImplantation, 2},
                            {C::Matricule, 3},
                            {C::Sexe, 5},
                            {C::NaissanceDate, 6},
                            {C::CodePaysNais, 7},
                            {C::LieuNaissance, 8},
                            {C::Nom, 10},
                            {C::Prenom, 11},
                            {C::Adresse, 13},
                            {C::Numero, 14},
                            {C::NumBoite, 15},
                            {C::CodePostal, 16},
                            {C::Localite, 17},
                            {C::CodePays, 18},
                            {C::CodeNationalite, 19},
                            {C::Niss, 20},
                            {C::ClasseCode, 22},
                            {C::DateColonne1, 23},
                            {C::InscriptionDate, 24},
                            {C::DateColonne2, 25},
                            {C::SousClasse, 26},
                            {C::TexteColonne, 27},
                            {C::NomResp, 28},
                            {C::PrenomResp, 29},
                            {C::QualiteResp, 30},
                            {C::TelDomicile, 31},
                            {C::TelBureau, 32},
                            {C::Telephone3, 33},
                            {C::Mail, 34},
                            {C::Resp2Nom, 35},
                            {C::Resp2Prenom, 36},
                            {C::Resp2Qualite, 37},
                            {C::Resp2Telephone1, 38},
                            {C::Resp2Telephone2, 39},
                            {C::Resp2Telephone3, 40},
                            {C::Resp2Mail, 41},
                            {C::GrilleCode, 47},
                            {C::CodeReligion, 50},
                            {C::Langue1, 55},
                            {C::Langue2, 56},
                            {C::Langue3, 57},
                            {C::Langue4, 58},
                            {C::Langue5, 59},
                            {C::Langue6, 60},
                            {C::CodeIntExt, 61},
                            {C::Resp2Adresse, 126},
                            {C::Resp2Numero, 127},
                            {C::Resp2NumBoite, 128},
                            {C::Resp2CodePostal, 129},
                            {C::Resp2Localite, 130},
                            {C::Resp2CodePays, 131}});
}

// The grid column is a parameter because two variants of this layout differ in that position
// alone. ClasseCode, SousClasse and TexteColonne all read column 26, so writing to one of them in
// a row changes the other two.
TDispositionSiel SielDispositionSpecialisee(int colonneGrille)
{
    return SielDisposition({{C::Annee, 0},
                            {C::CodeImplantation, 2},
                            {C::Matricule, 3},
                            {C::Sexe, 5},
                            {C::NaissanceDate, 6},
                            {C::CodePaysNais, 7},
                            {C::LieuNaissance, 8},
                            {C::Nom, 10},
                            {C::Prenom, 11},
                            {C::Adresse, 13},
                            {C::Numero, 14},
                            {C::NumBoite, 15},
                            {C::CodePostal, 16},
                            {C::Localite, 17},
                            {C::CodePays, 18},
                            {C::CodeNationalite, 19},
                            {C::Niss, 20},
                            {C::ClasseCode, 26},
                            {C::DateColonne1, 23},
                            {C::InscriptionDate, 24},
                            {C::DateColonne2, 25},
                            {C::SousClasse, 26},
                            {C::TexteColonne, 26},
                            {C::NomResp, 30},
                            {C::PrenomResp, 31},
                            {C::QualiteResp, 32},
                            {C::TelDomicile, 33},
                            {C::TelBureau, 34},
                            {C::Telephone3, 35},
                            {C::Mail, 36},
                            {C::Resp2Nom, 43},
                            {C::Resp2Prenom, 44},
                            {C::Resp2Qualite, 45},
                            {C::Resp2Telephone1, 46},
                            {C::Resp2Telephone2, 47},
                            {C::Resp2Telephone3, 48},
                            {C::Resp2Mail, 49},
                            {C::GrilleCode, colonneGrille},
                            {C::CodeReligion, 58},
                            {C::Langue1, 63},
                            {C::Langue2, 64},
                            {C::Langue3, 65},
                            {C::Langue4, 66},
                            {C::Langue5, 67},
                            {C::Langue6, 68},
                            {C::CodeIntExt, 69},
                            {C::Resp2Adresse, 50},
                            {C::Resp2Numero, 51},
                            {C::Resp2NumBoite, 52},
                            {C::Resp2CodePostal, 53},
                            {C::Resp2Localite, 54},
                            {C::Resp2CodePays, 55}});
}

// The narrowest layout: its last column is 27, which is why OpenFile spares this source the test
// on the number of headings. Fields left out here, such as Numero, Mail and the second contact,
// read as empty.
TDispositionSiel SielDispositionProEco()
{
    return SielDisposition({{C::Annee, 0},
                            {C::CodeImplantation, 1},
                            {C::Matricule, 2},
                            {C::Sexe, 3},
                            {C::NaissanceDate, 4},
                            {C::CodePaysNais, 5},
                            {C::LieuNaissance, 6},
                            {C::Nom, 7},
                            {C::Prenom, 8},
                            {C::CodeNationalite, 9},
                            {C::Adresse, 10},
                            {C::CodePostal, 11},
                            {C::Localite, 12},
                            {C::CodePays, 13},
                            {C::Niss, 14},
                            {C::ClasseCode, 15},
                            {C::InscriptionDate, 16},
                            {C::SousClasse, 17},
                            {C::NomResp, 18},
                            {C::PrenomResp, 19},
                            {C::QualiteResp, 20},
                            {C::TelDomicile, 21},
                            {C::TelBureau, 22},
                            {C::GrilleCode, 23},
                            {C::CodeReligion, 24},
                            {C::Langue1, 25},
                            {C::Langue2, 26},
                            {C::Langue3, 27}});
}

// Annee points at column 49, which CalculeAnnees fills with a year derived from InscriptionDate,
// replacing what the file had there. SousClasse and GrilleCode share column 19, so Anomalies
// leaves the grid blank for this source.
TDispositionSiel SielDispositionFondamentale()
{
    return SielDisposition({{C::Annee, 49},
                            {C::CodeImplantation, 1},
                            {C::Matricule, 2},
                            {C::Nom, 3},
                            {C::Prenom, 4},
                            {C::Sexe, 5},
                            {C::NaissanceDate, 7},
                            {C::LieuNaissance, 8},
                            {C::CodePaysNais, 9},
                            {C::CodeNationalite, 10},
                            {C::Niss, 11},
                            {C::Adresse, 12},
                            {C::Numero, 13},
                            {C::CodePostal, 14},
                            {C::Localite, 15},
                            {C::CodePays, 16},
                            {C::InscriptionDate, 17},
                            {C::ClasseCode, 18},
                            {C::SousClasse, 19},
                            {C::GrilleCode, 19},
                            {C::Langue1, 20},
                            {C::CodeReligion, 21},
                            {C::QualiteResp, 22},
                            {C::NomResp, 23},
                            {C::PrenomResp, 24},
                            {C::TelDomicile, 27},
                            {C::TelBureau, 28},
                            {C::Mail, 29},
                            {C::Resp2Qualite, 35},
                            {C::Resp2Nom, 36},
                            {C::Resp2Prenom, 37},
                            {C::Resp2Telephone1, 40},
                            {C::Resp2Telephone2, 41},
                            {C::Resp2Mail, 42},
                            {C::Resp2Adresse, 43},
                            {C::Resp2Numero, 44},
                            {C::Resp2CodePostal, 45},
                            {C::Resp2Localite, 46},
                            {C::Resp2CodePays, 47},
                            {C::CodeIntExt, 53}});
}

const QString kSielSourceNonSupportee =
    QStringLiteral("La source d'information choisie n'est pas supportée dans ce module");
const QString kSielFormatIncorrect =
    QStringLiteral("Le format du fichier SIEL semble incorrect.") + CRLF +
    QStringLiteral("Veuillez vérifier celui-ci et contacter le support SIEL le "
                   "cas échéant.");
const QString kSielAucuneImplantation =
    QStringLiteral("Aucun élève ne correspond à l'implantation souhaitée.") + CRLF +
    QStringLiteral(
        "Veuillez vérifier les numéros d'implantations dans Gestion des paramètres -> N° implantation "
        "visible.");
const QString kSielAnneeAnterieure =
    QStringLiteral(
        "Les élèves présents dans le fichier SIEL sont inscrits dans une année scolaire antérieure.") +
    CRLF + QStringLiteral("Par conséquent, il n'est pas possible d'intégrer cette liste d'élèves dans Quio.");

// A site code and a number of IMPLANTA name the same site when their
// numbers are equal ("01" and "1"), or their texts when they are no numbers.
bool SielMemeImplantation(const QString &a, const QString &b)
{
    // Both texts must parse as whole numbers for the numeric comparison. With "1" and "1A" the
    // second fails, so the texts are compared and differ.
    bool okA = false, okB = false;
    const int na = a.toInt(&okA), nb = b.toInt(&okB);
    return okA && okB ? na == nb : a == b;
}

// Gives the part before the first dash: "12345-2" becomes "12345". A text without a dash gives an
// empty result, not the text itself, so applying this twice to the same value loses it.
QString SielAvantTiret(const QString &matricule)
{
    const qsizetype tiret = matricule.indexOf(u'-');
    return tiret < 0 ? QString() : matricule.left(tiret);
}

} // namespace

// The layouts are built at the first call and live until the program ends, so callers may hold the
// returned reference. It stays bound to the layout chosen at that moment: after a change of source
// or of grillesSpes the layout has to be asked for again.
const TDispositionSiel &DispositionSiel(TSourceSiel source, bool grillesSpes)
{
    static const TDispositionSiel ordinaire = SielDispositionOrdinaire();
    // 56 and 117 are the two positions of the grid code. grillesSpes picks between them below and
    // has no effect on the other sources.
    static const TDispositionSiel specialisee = SielDispositionSpecialisee(56);
    static const TDispositionSiel specialiseeSpes = SielDispositionSpecialisee(117);
    static const TDispositionSiel proEco = SielDispositionProEco();
    static const TDispositionSiel fondamentale = SielDispositionFondamentale();
    switch (source) {
    case TSourceSiel::Ordinaire:
        return ordinaire;
    case TSourceSiel::Specialise:
        return grillesSpes ? specialiseeSpes : specialisee;
    case TSourceSiel::ProEco:
        return proEco;
    case TSourceSiel::Fondamental:
        break;
    }
    // Fondamental leaves the switch by its break, so the function also has a result to return for
    // a value outside the enum.
    return fondamentale;
}

// The texts must match exactly, accents and case included. On false, source keeps the value the
// caller gave it. Fondamental has no text here, because that source is chosen by the flag of
// SetStudentList.
bool SourceSielDuParametre(const QString &srcInfElev, TSourceSiel &source)
{
    if (srcInfElev == QStringLiteral("Siel (ordinaire)"))
        source = TSourceSiel::Ordinaire;
    else if (srcInfElev == QStringLiteral("Siel (spécialisé)"))
        source = TSourceSiel::Specialise;
    else if (srcInfElev == QStringLiteral("ProEco"))
        source = TSourceSiel::ProEco;
    else
        return false;
    return true;
}

// Splits one line at its semicolons and undoes the quoting. The result has at least one field: an
// empty line gives one empty text, and "a;" gives "a" and an empty text, so trailing columns are
// counted.
QStringList SielDecoupeLigne(QStringView ligne)
{
    QStringList champs;
    const qsizetype n = ligne.size();
    qsizetype i = 0;
    while (true) {
        QString champ;
        // A spreadsheet writes ="..." unquoted as well: its quotes still
        // protect the ";" inside.
        qsizetype j = i;
        // Steps over the equals sign so that ="01;02" enters the quoted branch below. The sign is
        // dropped and the field becomes 01;02 instead of being cut in two.
        if (j + 1 < n && ligne[j] == u'=' && ligne[j + 1] == u'"')
            ++j;
        if (j < n && ligne[j] == u'"') {
            ++j;
            while (j < n) {
                if (ligne[j] == u'"') {
                    // Two quotes in a row inside a quoted field stand for one quote character. A
                    // single one closes the field. If none closes it, the field runs to the end of
                    // the line.
                    if (j + 1 < n && ligne[j + 1] == u'"') {
                        champ += u'"';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                champ += ligne[j++];
            }
            // Text between the closing quote and the next semicolon is kept and joined to the
            // field: "ab"c gives abc.
            while (j < n && ligne[j] != u';')
                champ += ligne[j++];
        } else {
            j = i;
            while (j < n && ligne[j] != u';')
                ++j;
            champ = ligne.mid(i, j - i).toString();
        }
        // A quoted field may still hold the wrapper once its quotes are undone.
        if (champ.size() >= 3 && champ.startsWith(QStringLiteral("=\"")) && champ.endsWith(u'"'))
            champ = champ.mid(2, champ.size() - 3);
        champs.append(champ);
        if (j >= n)
            break;
        // Steps past the semicolon. When that was the last character, i equals n and the next pass
        // adds the final empty field before stopping.
        i = j + 1;
    }
    return champs;
}

// Builds the text shown when the file can't be opened. The test looks at the system's message
// text, not at an error number, and other messages are shown to the user unchanged after the
// introduction.
QString SielMessageOuverture(const QString &erreur)
{
    // 32 is the system's code of a file another program holds open.
    if (erreur.contains(QStringLiteral("32")))
        return QStringLiteral("Le fichier SIEL est déjà ouvert dans une autre application.") + CRLF +
               QStringLiteral("Veuillez fermer cette application et recommencer le transfert.");
    return QStringLiteral("Une erreur s'est produite pendant l'ouverture du fichier.") + CRLF +
           QStringLiteral("Le code d'erreur est :") + erreur;
}

// Takes a snapshot of the global settings and of the school year's bounds. A TSiel built from it
// does not follow later changes of GlobalParams, which is why SetDeuxAnnees updates its own copies
// too.
TParametresSiel ParametresSielCourants(const TEcole &ecole)
{
    TParametresSiel p;
    p.source = GlobalParams.SRCINFELEV;
    p.annee = GlobalParams.ANNEE;
    p.implantations = GlobalParams.IMPLANTA;
    p.deuxAnnees = GlobalParams.NOCHK_GRIL;
    p.fondSpec = GlobalParams.FOND_SPEC;
    p.grillesSpes = GlobalParams.PRJ_SPES;
    p.debutAnnee = ecole.GetDateDebutAnnee();
    p.finAnnee = ecole.GetDateFinAnnee();
    return p;
}

// The returned functions keep a reference to ecole, so ecole must outlive them and any TSiel that
// holds them.
TReferentielsSiel ReferentielsSiel(TEcole &ecole)
{
    // A file names few countries and towns, each thousands of times: every
    // text is looked up once.
    const auto memoire = [](std::function<QString(const QString &)> cherche) {
        // The cache sits behind a shared pointer, so copies of the function share it and the
        // lambda can add to it without being mutable. Failed lookups are remembered like the
        // others: a country or town added to the lists later is not seen until new functions are
        // made.
        return [cherche = std::move(cherche),
                vus = std::make_shared<QHash<QString, QString>>()](const QString &t) {
            const auto it = vus->constFind(t);
            return it != vus->constEnd() ? it.value() : *vus->insert(t, cherche(t));
        };
    };
    TReferentielsSiel r;
    r.codePays = memoire(
        [&ecole](const QString &libelle) { return ecole.GetListePays()->GetCodeFromLibelle(libelle); });
    r.commune = memoire([&ecole](const QString &nom) { return ecole.GetListeCommunes()->GetLibelle2(nom); });
    return r;
}

// The common way to read a field. A field missing from the layout and a line too short for it both
// give an empty text, so callers need no bounds check but can't tell these cases from an empty
// cell.
QString SielValeur(const QStringList &cellules, const TDispositionSiel &d, TChampSiel champ)
{
    const int position = d[size_t(champ)];
    return position >= 0 && position < cellules.size() ? cellules[position].trimmed() : QString();
}

// Derives the school year from a full date, naming it by the calendar year in which it starts. An
// empty or unreadable date gives 0, which callers treat as an unknown year.
int AnneeProEco(const QString &date)
{
    const TDateTime jour = ParseDateLenient(date.trimmed());
    if (jour.IsZero())
        return 0;
    const QDate d = jour.ToDate();
    // August opens the new school year: 15 August 2024 gives 2024, while 10 March 2025 gives 2024
    // as well.
    return d.month() >= 8 ? d.year() : d.year() - 1;
}

// Accepts two date forms and returns 0 when neither can be read. The long form is placed against
// the bounds of the current school year; the short one is not.
int AnneeFondamentale(const QString &dateEffet, int annee, TDateTime debutAnnee, TDateTime finAnnee)
{
    const QString t = dateEffet.trimmed();
    bool ok = false;
    // An eight-character text carries its year in the last two digits: "02/09/24" gives 2024. The
    // day and month are not looked at, and the year is taken as it stands.
    if (t.size() == 8) {
        const int aa = t.mid(6, 2).toInt(&ok);
        return ok ? 2000 + aa : 0;
    }
    bool okMois = false, okJour = false;
    // Reads year, month and day by position, as in "2024-09-02". The characters between them may
    // be any separator, and what follows the tenth is ignored.
    const int a = t.mid(0, 4).toInt(&ok), m = t.mid(5, 2).toInt(&okMois), j = t.mid(8, 2).toInt(&okJour);
    TDateTime jour;
    if (!ok || !okMois || !okJour || !TryEncodeDate(a, m, j, jour))
        return 0;
    // Both bounds belong to the current year. With annee 2024 running from 26 August 2024 to 4
    // July 2025, a date of 30 June 2024 gives 2023, 4 July 2025 gives 2024 and 5 July 2025 gives
    // 2025.
    if (jour < debutAnnee)
        return annee - 1;
    return jour <= finAnnee ? annee : annee + 1;
}

// The two flags are copied into the context because the layout choice and the row checks read them
// there. The source, today's date and the file's year enter the context in OpenFile.
TSiel::TSiel(TParametresSiel parametres, TReferentielsSiel referentiels)
    : m_parametres(std::move(parametres)), m_referentiels(std::move(referentiels))
{
    m_contexte.deuxAnnees = m_parametres.deuxAnnees;
    m_contexte.grillesSpes = m_parametres.grillesSpes;
}

// Stores the choice without reloading anything. Rows already loaded keep the source they were read
// with until the next OpenFile.
void TSiel::SetStudentList(const QStringList &sites, bool fondamental)
{
    m_sites = sites;
    m_fondamental = fondamental;
}

const TDispositionSiel &TSiel::Disposition() const
{
    return DispositionSiel(m_contexte.source, m_contexte.grillesSpes);
}

// Drops what the last file produced, including the lists of pupils handled or in error. The
// parameters, the context and the site filter are kept, so another file can be opened straight
// away.
void TSiel::Vide()
{
    m_entetes.clear();
    m_lignes.clear();
    m_matriculesFichier.clear();
    m_nissFichier.clear();
    m_anneeFichier = 0;
    m_transfertPossible = false;
    m_grilleVisible = false;
    m_messages.clear();
    m_lignesErreur.clear();
    m_lignesAnomalie.clear();
    ElevesTraites.clear();
    ElevesEnErreur.clear();
}

// Saves the setting, then updates both copies held here, since the checks read the one in the
// context. The rows go because they were checked under the former choice; the file has to be
// opened again.
void TSiel::SetDeuxAnnees(bool actif)
{
    SetParameter(QStringLiteral("NOCHK_GRIL"), actif ? QStringLiteral("1") : QStringLiteral("0"));
    m_parametres.deuxAnnees = actif;
    m_contexte.deuxAnnees = actif;
    Vide();
}

// Decides whether a line becomes a row. It relies on m_contexte.source and m_implantations, so
// OpenFile sets both before the first call.
bool TSiel::GardeLigne(const QStringList &cellules) const
{
    if (m_contexte.source == TSourceSiel::Specialise && !m_parametres.fondSpec &&
        cellules.value(kSielColonneSpecialite).contains(u'M'))
        return false;
    // With no site in the parameters the filter is off and all sites are kept.
    if (m_implantations.isEmpty())
        return true;
    const QString site = SielValeur(cellules, Disposition(), TChampSiel::CodeImplantation);
    for (const QString &i : m_implantations)
        if (SielMemeImplantation(i.trimmed(), site))
            return true;
    return false;
}

// Gives the rows their school year by the rule of the current source. Run it once per loaded row:
// for Fondamental it also rewrites cells, and a second pass would find no dash in the matricule
// and empty it.
void TSiel::CalculeAnnees()
{
    const TDispositionSiel &d = Disposition();
    for (TLigneSiel &ligne : m_lignes) {
        switch (m_contexte.source) {
        case TSourceSiel::ProEco:
            ligne.anneeScolaire = AnneeProEco(SielValeur(ligne.cellules, d, TChampSiel::Annee));
            break;
        case TSourceSiel::Fondamental: {
            ligne.anneeScolaire =
                AnneeFondamentale(SielValeur(ligne.cellules, d, TChampSiel::InscriptionDate),
                                  m_parametres.annee, m_parametres.debutAnnee, m_parametres.finAnnee);
            const int colonneAnnee = d[size_t(TChampSiel::Annee)];
            // Pads a short line up to column 49 inclusive, giving 50 cells, so that the assignment
            // below stays in range.
            while (ligne.cellules.size() <= colonneAnnee)
                ligne.cellules.append(QString());
            // Writes the year into the cell, so code that reads the Annee field finds it as it
            // would for a source that supplies one. An unreadable date leaves "0" there.
            ligne.cellules[colonneAnnee] = QString::number(ligne.anneeScolaire);
            const int colonneMatricule = d[size_t(TChampSiel::Matricule)];
            // From here on the cell holds the same shortened form that OpenFile put into
            // m_matriculesFichier.
            if (colonneMatricule < ligne.cellules.size())
                ligne.cellules[colonneMatricule] = SielAvantTiret(ligne.cellules[colonneMatricule].trimmed());
            break;
        }
        case TSourceSiel::Ordinaire:
        case TSourceSiel::Specialise:
            // The file gives the year itself as a number. An empty or non-numeric cell gives 0.
            ligne.anneeScolaire = SielValeur(ligne.cellules, d, TChampSiel::Annee).toInt();
            break;
        }
    }
}

// Returns false when the source is not supported or the file can't be opened. True means that the
// file was read, not that it can be transferred: a wrong format, an empty selection or an earlier
// year also return true, with m_transfertPossible left false.
bool TSiel::OpenFile(const QString &chemin)
{
    TSourceSiel source = TSourceSiel::Fondamental;
    if (!m_fondamental && !SourceSielDuParametre(m_parametres.source, source)) {
        ShowWarning(kSielSourceNonSupportee);
        return false;
    }
    // Comes after the test of the source, so an unsupported source leaves the previous file's rows
    // in place. A file that fails to open has already cleared them.
    Vide();
    // Must be set before Disposition() is called below, as the layout depends on it.
    m_contexte.source = source;
    m_implantations = m_parametres.implantations.split(u',', Qt::SkipEmptyParts);
    m_contexte.aujourdhui = Clock::Today();

    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly)) {
        ShowError(SielMessageOuverture(fichier.errorString()));
        return false;
    }
    const QString texte = DecodeImportedText(fichier.readAll());
    fichier.close();

    const TDispositionSiel &d = Disposition();
    const QStringList lignes = texte.split(u'\n');
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        QStringView ligne(lignes[i]);
        // Splitting at the line feed leaves a carriage return on lines that end with both; it
        // would otherwise stick to the last field.
        if (ligne.endsWith(u'\r'))
            ligne.chop(1);
        if (i == 0) {
            m_entetes = SielDecoupeLigne(ligne);
            continue;
        }
        // Also catches the empty piece that split() gives after a final line break.
        if (TrimBlanks(ligne.toString()).isEmpty())
            continue;
        TLigneSiel l{SielDecoupeLigne(ligne), QString(), 0};
        QString matricule = SielValeur(l.cellules, d, TChampSiel::Matricule);
        if (source == TSourceSiel::Fondamental)
            matricule = SielAvantTiret(matricule);
        // Both identifiers are recorded before the site filter, so FichierContient also recognises
        // pupils of the file whose rows are not kept.
        if (!matricule.isEmpty())
            m_matriculesFichier.insert(matricule);
        const QString niss = SielNissChiffres(SielValeur(l.cellules, d, TChampSiel::Niss));
        if (!niss.isEmpty())
            m_nissFichier.insert(niss);
        if (GardeLigne(l.cellules))
            m_lignes.append(std::move(l));
    }

    m_grilleVisible = true;
    // An empty result is blamed on the sites only when a filter was set.
    if (m_lignes.isEmpty() && !m_implantations.isEmpty()) {
        ShowWarning(kSielAucuneImplantation);
        // Except for ProEco, the heading line must have at least 81 fields. A failure here skips
        // the year calculation and the normalising, and the transfer stays off.
        m_grilleVisible = false;
    } else if (source != TSourceSiel::ProEco && m_entetes.size() <= 80) {
        ShowError(kSielFormatIncorrect);
    } else {
        CalculeAnnees();
        // The first kept row stands for the whole file. If its year is unknown the value is 0,
        // which is below a real school year and so blocks the transfer, whereas the loop passes
        // over a 0 in later rows.
        m_anneeFichier = m_lignes.isEmpty() ? 0 : m_lignes.first().anneeScolaire;
        // Every row, not the first only: one pupil of an earlier year means
        // the file is not this year's.
        bool anterieure = m_anneeFichier < m_parametres.annee;
        for (const TLigneSiel &l : std::as_const(m_lignes))
            anterieure = anterieure || (l.anneeScolaire != 0 && l.anneeScolaire < m_parametres.annee);
        m_transfertPossible = !anterieure;
        if (anterieure)
            ShowWarning(kSielAnneeAnterieure);
        // Must precede the loop below and CheckRows, which both pass this context on.
        m_contexte.anneeFichier = m_anneeFichier;
        if (!m_entetes.isEmpty())
            m_entetes[0] = QStringLiteral("Statut");
        for (TLigneSiel &l : m_lignes) {
            // The unknown countries are collected while the cells still hold the file's own text;
            // the next call then changes those cells in place. CheckRows and ReadRow depend on
            // this list afterwards.
            l.paysInconnus = PaysInconnusSiel(l.cellules, m_contexte, m_referentiels);
            NormaliseLigneSiel(l.cellules, m_contexte, m_referentiels);
        }
        if (m_transfertPossible)
            CheckRows();
    }
    // Added whatever branch was taken above. The count is of rows kept by the filter, not of lines
    // in the file.
    m_messages.append(QStringLiteral("Nombre total d'élèves dans le fichier SIEL: ") +
                      QString::number(m_lignes.size()));
    return true;
}

// Gives each row its status and sorts it into errors, anomalies or neither. It expects normalised
// cells and a complete context, so OpenFile calls it last, and only when the transfer is possible.
void TSiel::CheckRows()
{
    m_lignesErreur.clear();
    m_lignesAnomalie.clear();
    const TDispositionSiel &d = Disposition();
    QStringList inconnus;
    for (qsizetype i = 0; i < m_lignes.size(); ++i) {
        TLigneSiel &l = m_lignes[i];
        // An unknown country is not a missing one: the checks see the name,
        // the transfer keeps the stored code.
        QStringList controlees = l.cellules;
        for (const auto &[champ, pays] : std::as_const(l.paysInconnus)) {
            // The name goes into a copy, so the row's own cells stay as they were normalised.
            controlees[d[size_t(champ)]] = pays;
            inconnus.append(LignePaysInconnuSiel(
                SielValeur(l.cellules, d, TChampSiel::Nom), SielValeur(l.cellules, d, TChampSiel::Prenom),
                SielValeur(l.cellules, d, TChampSiel::Matricule), champ, pays));
        }
        l.statut = ControleLigneSiel(controlees, m_contexte);
        if (!l.statut.isEmpty()) {
            // The lists hold indexes into m_lignes, which Anomalies uses later. Removing or
            // reordering rows without running the checks again would make them point at other
            // pupils.
            m_lignesErreur.append(int(i));
            continue;
        }
        // Reached only by rows without an error, so a row is in one of the two lists at most and
        // its status holds one kind of message.
        l.statut = AnomalieLigneSiel(l.cellules, m_contexte);
        if (!l.statut.isEmpty())
            m_lignesAnomalie.append(int(i));
    }
    const QString resume = ResumeControlesSiel(int(m_lignesErreur.size()), int(m_lignesAnomalie.size()));
    if (!resume.isEmpty())
        ShowWarning(resume);
    m_messages.append(QStringLiteral("Nombre total d'élèves en erreur : ") +
                      QString::number(m_lignesErreur.size()));
    // One line for each unknown country, placed after the totals; a pupil with two of them appears
    // twice.
    m_messages.append(inconnus);
}

// Converts one row for the transfer. The index must lie within m_lignes, as at() requires.
TInfoSiel TSiel::ReadRow(int ligne) const
{
    const TLigneSiel &l = m_lignes.at(ligne);
    TInfoSiel info = InfoSielDeLigne(l.cellules, m_contexte);
    for (const auto &inconnu : l.paysInconnus) {
        // Each flag is combined with its former value, because the list may hold several fields
        // and a later entry must not undo an earlier one.
        info.GardePaysNais = info.GardePaysNais || inconnu.first == TChampSiel::CodePaysNais;
        info.GardeNationalite = info.GardeNationalite || inconnu.first == TChampSiel::CodeNationalite;
        info.GardePays = info.GardePays || inconnu.first == TChampSiel::CodePays;
        info.GardeResp2Pays = info.GardeResp2Pays || inconnu.first == TChampSiel::Resp2CodePays;
    }
    return info;
}

// One matching identifier is enough. Empty ones are ruled out first, so a pupil lacking both is
// reported as absent. For Fondamental the set holds matricules cut at the dash, so the caller's
// must have that form to match.
bool TSiel::FichierContient(const QString &matricule, const QString &niss) const
{
    return (!matricule.trimmed().isEmpty() && m_matriculesFichier.contains(matricule.trimmed())) ||
           (!SielNissChiffres(niss).isEmpty() && m_nissFichier.contains(SielNissChiffres(niss)));
}

// Reduces the number to its digits so that differently punctuated forms compare equal:
// "01.02.03-123.45" and "010203 12345" both give "01020312345". A text without digits gives an
// empty result.
QString SielNissChiffres(const QString &niss)
{
    QString chiffres;
    for (QChar c : niss)
        if (c.isDigit())
            chiffres.append(c);
    return chiffres;
}

// Lists the rows in error, in file order, with the status found by CheckRows. Despite the name,
// rows held in m_lignesAnomalie are not included.
QList<TAnomalieSiel> TSiel::Anomalies() const
{
    const TDispositionSiel &d = Disposition();
    QList<TAnomalieSiel> anomalies;
    for (int i : m_lignesErreur) {
        const QStringList &c = m_lignes.at(i).cellules;
        TAnomalieSiel a;
        a.Matricule = SielValeur(c, d, TChampSiel::Matricule);
        a.NomEleve = SielValeur(c, d, TChampSiel::Nom);
        a.PrenomEleve = SielValeur(c, d, TChampSiel::Prenom);
        // For Specialise the class shown comes from the column that GardeLigne also tests, not
        // from the ClasseCode position of the layout.
        a.CodeClasse = m_contexte.source == TSourceSiel::Specialise
                           ? c.value(kSielColonneSpecialite).trimmed()
                           : SielValeur(c, d, TChampSiel::ClasseCode);
        a.SousClasse = SielValeur(c, d, TChampSiel::SousClasse);
        if (m_contexte.source != TSourceSiel::Fondamental)
            a.Grille = SielValeur(c, d, TChampSiel::GrilleCode);
        a.Anomalie = m_lignes.at(i).statut;
        anomalies.append(a);
    }
    return anomalies;
}
