/*
 * Turns a list of pupils and a report choice into DASPA sheets, held as named values and rows for
 * up to four page kinds: information, competences, period complement and last page. FeuillesEleves
 * is the batch path: it decodes the choice, reads the pupils' data together, builds the sheets
 * pupil by pupil and then releases what was read. The Build functions give a single sheet through
 * the same internal builders. The builders share a TContexteFeuilles, which caches competences,
 * results and repeated rows for one printing. Results have to be read into it before the
 * competence sheets use them; otherwise the pupil's own list serves.
 */
#include "pedagogy/ImpressionDaspa.h"

#include "absences/Class_Absences.h"
#include "core/GlobalRecords.h"
#include "core/SqlValues.h"
#include "core/base/DateRoutines.h"
#include "model/evaluation/Class_BulletinDASPA.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_CompetencesEleve.h"
#include "model/evaluation/Class_CompetencesGenerales.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/BulletinDaspa.h"
#include "platform/TQuery.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace ImpressionDaspa {

namespace {

// The competences of the first period's subjects, read once for every card
// with the same subjects during one run.
class TCompetencesConnues
{
public:
    // The returned list belongs to this object and stays at the same address while other lists are
    // added, so callers may keep the pointer as long as the object lives. The key is the exact
    // sequence of ids: (3, 5) and (5, 3) are read as two lists.
    TCompetencesGenerales *Pour(const QList<int> &matiereIds)
    {
        auto it = m_listes.find(matiereIds);
        if (it == m_listes.end()) {
            QStringList ids;
            for (int id : matiereIds)
                ids << QString::number(id);
            it = m_listes.emplace(matiereIds, std::make_unique<TCompetencesGeneralesMatieres>(ids)).first;
        }
        return it->second.get();
    }

private:
    std::map<QList<int>, std::unique_ptr<TCompetencesGeneralesMatieres>> m_listes;
};

QString DateFeuilleDaspa(TDateTime date)
{
    return FormatDateShort(date);
}

// The school's address as the information sheet prints it.
QString AdresseEcoleDaspa()
{
    QString adresse = GlobalParams.ADRS_ECOLE;
    // A blank number leaves no dangling comma: the street is then followed directly by the line
    // break and the postcode with the town.
    const QString numero = GetParamValeur(NumeroParam(QLatin1String("NUM_ECOLE")));
    if (!numero.trimmed().isEmpty())
        adresse += QStringLiteral(", ") + numero;
    adresse += QLatin1Char('\n') + GlobalParams.CP_ECOLE + QLatin1Char(' ') + GlobalParams.LOCA_ECOLE;
    return adresse;
}

// A DASPA result as the competence sheet takes it.
struct TResultatImprime
{
    int Matiere = 0;
    // This is the DASPA period number, not the report card's period number.
    int Periode = 0;
    int Competence = 0;
    QString Resultat;
};

// The DASPA results of the pupils printed, read for the print alone: making
// and releasing each pupil's list of results cost more than the sheets they
// fill. A pupil whose list is in memory (the window's) keeps it.
class TResultatsImprimes
{
public:
    // The results of those pupils, of DASPA period `periode` (0: all).
    void Lit(const QList<TEleve *> &eleves, int periode)
    {
        // Pupils whose results are already in memory are left out, so Lus stays false for them and
        // the competence sheet reads their own list.
        QList<int> ids;
        // A repeated pupil must be asked for once only: in a later batch he would have his range
        // reset and his rows stored a second time.
        QSet<int> vus;
        for (TEleve *e : eleves)
            if (e && e->Cache.Slot(TCacheEleve::CompetencesEleve).IsEmpty() && !vus.contains(e->ELEVE_ID)) {
                vus.insert(e->ELEVE_ID);
                ids << e->ELEVE_ID;
            }
        // The statement has a fixed number of places, so its text serves for each batch. With 300
        // pupils there are two readings, of 256 and then 44 ids.
        constexpr int kParLecture = 256;
        static const TListeEntiersSql places(QStringLiteral("e"), kParLecture);
        // Ordering by pupil first is what makes a pupil's rows adjacent, which the ranges in
        // m_places depend on. The second key gives the identifier order that PourChaque promises.
        const QString texte =
            QStringLiteral("SELECT ELEVE_ID, MATIERE_ID, PERIODE_NUM, COMPETENCE_GENERALE_ID, RESULTAT "
                           "FROM COMPETENCE_ELEVE WHERE ELEVE_ID IN (") +
            places.Places() + QLatin1Char(')') +
            (periode > 0 ? QStringLiteral(" AND PERIODE_NUM = :iPeriode") : QString()) +
            QStringLiteral(" ORDER BY ELEVE_ID, COMPETENCE_ELEVE_ID");
        for (qsizetype debut = 0; debut < ids.size(); debut += kParLecture) {
            const qsizetype fin = std::min<qsizetype>(debut + kParLecture, ids.size());
            // Each pupil asked for gets an empty range before the query. One without any result
            // therefore still counts as read and does not trigger a second reading.
            for (qsizetype i = debut; i < fin; ++i)
                m_places.insert(ids[i], {0, 0});
            TQueryInternal q;
            q.SetRequestLive(false);
            q.SQL().Add(texte);
            // The batch is bound from its own start: in the second batch place 0 takes ids[256].
            // The last batch may have fewer ids than places.
            places.Lie(q, fin - debut, [&](int i) { return ids.at(debut + i); });
            if (periode > 0)
                q.ParamByName(QStringLiteral("iPeriode")).SetAsInteger(periode);
            q.Open();
            // No pupil has been met yet, so the first row opens a range.
            int eleveId = -1;
            for (; !q.Eof(); q.Next()) {
                const int id = q.Fields(0).AsInteger();
                if (id != eleveId) {
                    eleveId = id;
                    // A range opens at the index the next row will take. If pupil 7 has three rows
                    // and pupil 9 two, they get 0 to 3 and 3 to 5, the end being excluded.
                    m_places[id].first = int(m_lus.size());
                }
                m_lus.push_back({q.Fields(1).AsInteger(), q.Fields(2).AsInteger(), q.Fields(3).AsInteger(),
                                 q.Fields(4).AsString()});
                // The end moves with each row, so the last pupil's range is closed without any
                // work after the loop.
                m_places[id].second = int(m_lus.size());
            }
        }
    }
    // Whether the pupil's results were read here.
    bool Lus(int eleveId) const { return m_places.contains(eleveId); }
    // `f(competence, resultat)` for each result read of the pupil in that
    // subject and DASPA period, in identifier order.
    template <class F> void PourChaque(int eleveId, int matiere, int periode, F &&f) const
    {
        // An unknown pupil gives the default pair (0, 0), and the loop does not run.
        const std::pair<int, int> place = m_places.value(eleveId);
        for (int i = place.first; i < place.second; ++i) {
            const TResultatImprime &r = m_lus[i];
            if (r.Matiere == matiere && r.Periode == periode)
                f(r.Competence, r.Resultat);
        }
    }

private:
    // The rows of the pupils follow one another in a single vector. Places are kept as indexes
    // because the vector may move its contents as it grows.
    std::vector<TResultatImprime> m_lus;
    // Each pupil's first and past-the-last result in m_lus.
    QHash<int, std::pair<int, int>> m_places;
};

// What the sheets of one printing share: worked out once, not per pupil.
struct TContexteFeuilles
{
    explicit TContexteFeuilles(TEcole &e)
        : Ecole(e), LibelleAnnee(e.GetLibelleAnneeScolaire()), Adresse(AdresseEcoleDaspa())
    {
    }
    // Held by reference: the school must outlive the context.
    TEcole &Ecole;
    const QString LibelleAnnee;
    const QString Adresse;
    // Owns the competences whose addresses are keys in LignesResultats, so its lists must not be
    // dropped while those rows are in use.
    TCompetencesConnues Connues;
    TResultatsImprimes Resultats;
    // A competence's row for a result: the pupils with that result share the
    // record, as the blank rows do.
    QHash<std::pair<const TCompetenceGenerale *, QString>, TLigneFeuille> LignesResultats;

    // Makes the row the first time a competence and result meet, then returns the stored one. The
    // key compares the competence by address, which works because Connues keeps its lists for the
    // whole printing. The reference points into the hash and may not survive a later insertion, so
    // the caller copies the row at once.
    const TLigneFeuille &LigneResultat(const TCompetenceGenerale *c, const QString &resultat)
    {
        auto it = LignesResultats.find({c, resultat});
        if (it == LignesResultats.end()) {
            TLigneFeuille d(c->LIBELLE);
            d.Reserve(2);
            d.Pose(QStringLiteral("NOMCOMPETENCE"), c->LIBELLE);
            d.Pose(QStringLiteral("RESULTAT"), resultat);
            it = LignesResultats.insert({c, resultat}, std::move(d));
        }
        return *it;
    }
};

// What a pupil's sheets repeat, read once for the pupil.
struct TEleveFeuilles
{
    // The pupil must not be null; callers test this first. NomPrenom is made from NomMajuscule, so
    // NomMajuscule has to stay declared before it: members are initialised in declaration order,
    // not in the order written here.
    explicit TEleveFeuilles(TEleve *e)
        : Eleve(e), NomMajuscule(e->GetNomMajuscule()),
          NomPrenom(NomMajuscule + QLatin1Char(' ') + e->PRENOM),
          Inscription(DateFeuilleDaspa(e->GetEtude().INSCRIPTION_DATE))
    {
    }
    TEleve *const Eleve;
    const QString NomMajuscule;
    const QString NomPrenom;
    const QString Inscription;
};

// Writes 4 as "4" through the short path and 2.5 as "2,5" through the Belgian French locale.
// Negative numbers, negative zero and values from 1000 up also go through the locale.
QString NombreDaspa(double n)
{
    // Hours and maxima are mostly small whole numbers, which the locale
    // writes as plain digits.
    if (!std::signbit(n) && n < 1000 && n == std::trunc(n))
        return QString::number(int(n));
    // Looked up once: a sheet writes a number per subject line.
    static const QLocale belge(QLocale::French, QLocale::Belgium);
    // Six significant digits are kept: 12.34567 gives "12,3457".
    return belge.toString(n, 'g', 6);
}

QString ProfesseursLigneDaspa(const TBulletinEleveMatiere *ligne)
{
    QString texte;
    ligne->GetProfesseurs(texte);
    return texte;
}

// The class printed on the competence and complement sheets: the class
// label in a DASPA class, replaced for an integrated pupil by his DASPA class
// code and sub-class.
QString ClasseDaspaFeuille(const TEleve *eleve)
{
    // Stays empty for a pupil who is neither in a DASPA class nor integrated.
    QString classe;
    if (eleve->IsCodeClasseDASPA() && eleve->Classe)
        classe = eleve->Classe->GetLibelle();
    // Tested second so that integration overrides the label just set. When the DASPA class itself
    // is not found, the codes stored on the pupil are used in the same "code sub-class" form.
    if (eleve->IsIntegre()) {
        if (const TClasse *daspa = eleve->GetClasseDaspa())
            classe = daspa->ClasseCode + QLatin1Char(' ') + daspa->SousClasse;
        else
            classe = eleve->CLASSE_CODE_DASPA + QLatin1Char(' ') + eleve->SOUS_CLASSE_DASPA;
    }
    return classe;
}

// Sets one flag per name, the names standing for levels 1, 2, 3 and so on. Level 2 with three
// names gives 0, 1, 0; level 0, or one beyond the names, gives only zeros. The order of the names
// is therefore part of the meaning and must follow the stored codes.
void PoseNiveaux(TLigneFeuille &l, int niveau, std::initializer_list<QString> noms)
{
    int i = 0;
    for (const QString &nom : noms)
        l.Pose(nom, Drapeau(niveau, ++i));
}

// Same rule for lists prepared in advance: the name at index i stands for level i + 1.
void PoseNiveaux(TLigneFeuille &l, int niveau, const QStringList &noms)
{
    for (int i = 0; i < noms.size(); ++i)
        l.Pose(noms[i], Drapeau(niveau, i + 1));
}

// Names ending in a number, made once: every sheet sets the same ones.
// `suffixe` follows the number ("DISC3P").
QStringList NomsNumerotes(const char *prefixe, int dernier, const char *suffixe = "")
{
    QStringList noms;
    for (int k = 1; k <= dernier; ++k)
        noms << QLatin1String(prefixe) + QString::number(k) + QLatin1String(suffixe);
    return noms;
}

// The complement sheet's names of mark line `k` (from 1).
QString NomLigneComplement(int colonne, int k)
{
    // The index in this table is the column number PeriodSheetDaspa passes: 0 subject, 1 teachers,
    // 2 mark, 3 remarks, 4 class and hours. Reordering it would put values under the wrong names.
    static const char *const prefixes[] = {"DISC", "PROF", "RES", "COM", "CLASSINT"};
    constexpr int kNommees = 24;
    static const QList<QStringList> noms = [] {
        QList<QStringList> l;
        for (const char *p : prefixes)
            l << NomsNumerotes(p, kNommees, "P");
        return l;
    }();
    if (k <= kNommees)
        return noms[colonne][k - 1];
    return QLatin1String(prefixes[colonne]) + QString::number(k) + QLatin1Char('P');
}

// The suffixes are in level order, from NF for 1 to B2 for 6, as PoseNiveaux expects. With the
// prefix "REOR", level 3 raises the flag "REORA1".
QStringList NiveauxFrancais(const QString &prefixe)
{
    QStringList noms;
    for (const char *suffixe : {"NF", "A11", "A1", "A2", "B1", "B2"})
        noms << prefixe + QLatin1String(suffixe);
    return noms;
}

// The competence sheet gives the pupil his report card when he has none, so
// that the period behind a DASPA period of the year is there to print; a
// grid without a report-card model leaves him without one.
void AssureBulletinDaspa(TEleve &eleve, int annee, int periodeDaspa)
{
    // The period must already lie between 1 and kNbPeriodes, since it indexes the array;
    // CompetenceSheetDaspa checks this before calling.
    const TPlaceDaspa lien = eleve.GetBulletinDASPA()->GetDetail()->P[periodeDaspa - 1];
    // A DASPA period attached to another year, or to none, creates nothing.
    if (lien.Annee != annee || annee == 0)
        return;
    try {
        // Called for its exception alone: ENoBulletinEleve is the sign that a card has to be
        // created.
        eleve.GetBulletin();
    } catch (const ENoBulletinEleve &) {
        try {
            // If the grid has no model, the exception ends here and one pupil without a card does
            // not stop the printing of the others.
            eleve.CreeBulletin();
        } catch (const ENoModeleBulletinAssigned &) {
        }
    } catch (const ENoModeleBulletinAssigned &) {
    }
}

// Gives nothing when the period is out of range or has no report card period behind it. The
// context is not const because the call adds to its competence lists and rows.
std::optional<TFeuilleDaspa> CompetenceSheetDaspa(TContexteFeuilles &contexte, const TEleveFeuilles &el,
                                                  int periodeDaspa, int position, int pas)
{
    TEleve *eleve = el.Eleve;
    TEcole &ecole = contexte.Ecole;
    if (periodeDaspa < 1 || periodeDaspa > TDetailDASPA::kNbPeriodes)
        return std::nullopt;
    // Must come before the period is looked up, otherwise a pupil whose card has yet to be created
    // would lose his sheet.
    AssureBulletinDaspa(*eleve, ecole.AnneeScolaire, periodeDaspa);
    TBulletinElevePeriode *periode =
        BulletinDaspa::GetReportCardPeriod(*eleve, ecole.AnneeScolaire, periodeDaspa);
    if (!periode)
        return std::nullopt;
    TBulletinElevePeriodes *periodes = eleve->GetBulletin()->GetPeriodes();
    // The competences are chosen from the subjects of the card's first period, whichever period is
    // printed. The lines printed further down come from the requested period.
    QList<int> matiereIds;
    if (periodes->Count() > 0) {
        TBulletinEleveMatieres *premieres = periodes->GetItem(0)->GetMatieres();
        for (int i = 0; i < premieres->Count(); ++i) {
            // A line without a class subject has no identifier to look competences up by, so it is
            // passed over.
            const TMatiereClasse *mc = premieres->GetItem(i)->GetMatiereClasse();
            if (mc && mc->Matiere)
                matiereIds << mc->Matiere->Id;
        }
    }
    TCompetencesGenerales *competences = contexte.Connues.Pour(matiereIds);

    TFeuilleDaspa f;
    f.Modele = kModeleCompetences;
    // Each page kind has its own band of numbers. With a step of 1000, the fifth pupil gets 5 for
    // information, 1005 here, 2005 for the complement and 3005 for the last page.
    f.Numero = position + pas;
    TBulletinEleveMatieres *lignes = periode->GetMatieres();
    for (int i = 0; i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *ligne = lignes->GetItem(i);
        const TMatiereClasse *mc = ligne->GetMatiereClasse();
        if (!mc || !mc->Matiere)
            continue;
        // The pupil's results of the subject and period, in identifier order;
        // one whose competence is gone leaves no row.
        QList<TLigneFeuille> details;
        details.reserve(kLignesCompetences);
        // Counts the results found, including those whose competence no longer exists. A subject
        // with only such results is still printed, with blank rows.
        int resultats = 0;
        // Both sources of results go through this one function, so the preloaded rows and the
        // pupil's own list print alike.
        auto ajoute = [&](int competence, const QString &resultat) {
            ++resultats;
            if (const TCompetenceGenerale *c = competences->FindById(competence))
                details.append(contexte.LigneResultat(c, resultat));
        };
        // Results read in advance are preferred. The other branch serves a single sheet, and a
        // pupil whose list was already in memory when the batch was read.
        if (contexte.Resultats.Lus(eleve->ELEVE_ID)) {
            contexte.Resultats.PourChaque(eleve->ELEVE_ID, mc->Matiere->Id, periodeDaspa, ajoute);
        } else {
            QList<TCompetenceEleve *> liste;
            eleve->GetCompetencesEleve()->ListeParMatierePeriode(mc->Matiere->Id, periodeDaspa, liste);
            for (const TCompetenceEleve *r : std::as_const(liste))
                ajoute(r->COMPETENCE_GENERALE_ID, r->RESULTAT);
        }
        // A subject without any result in this period takes no place on the sheet.
        if (resultats == 0)
            continue;
        TLigneFeuille matiere(ligne->GetLibelleMatiere());
        matiere.Pose(QStringLiteral("MATIERE"), matiere.Titre());
        matiere.Pose(QStringLiteral("NOMPROFESSEUR"), ProfesseursLigneDaspa(ligne));
        // The sheet keeps its height whatever the number of competences;
        // the blank rows share one record.
        static const TLigneFeuille vide = [] {
            TLigneFeuille l(QStringLiteral("vide"));
            l.Pose(QStringLiteral("NOMCOMPETENCE"), QString());
            l.Pose(QStringLiteral("RESULTAT"), QString());
            return l;
        }();
        // Fills up to kLignesCompetences rows. A subject with more competences than that keeps
        // them all, as nothing is cut.
        while (details.size() < kLignesCompetences)
            details.append(vide);
        matiere.Details() = std::move(details);
        matiere.Pose(QStringLiteral("Reussites"), ligne->REUSSITES);
        matiere.Pose(QStringLiteral("Recommandations"), ligne->RECOMMANDATIONS);
        f.Lignes.append(std::move(matiere));
    }
    // These are set even when no subject was kept: a pupil without results still gets a sheet,
    // with its heading and no subject.
    f.Variables = {
        {QStringLiteral("AnneeScolaire"), contexte.LibelleAnnee},
        {QStringLiteral("NomEcole"), GlobalParams.NOM_OFFIC},
        {QStringLiteral("NOMELEVE"), el.NomMajuscule},
        {QStringLiteral("PRENOMELEVE"), eleve->PRENOM},
        {QStringLiteral("CLASSEDASPA"), ClasseDaspaFeuille(eleve)},
        {QStringLiteral("CLASSEDATEIN"), el.Inscription},
        {QStringLiteral("P"), QString::number(periodeDaspa)},
    };
    return f;
}

} // namespace

// Both constructors allocate the data, so the accessors need no null test.
TLigneFeuille::TLigneFeuille() : d(new TDonnees) {}

TLigneFeuille::TLigneFeuille(const QString &titre) : d(new TDonnees)
{
    d->Titre = titre;
}

// Looks in the first block, then in the following blocks in order, and the first match wins. An
// absent name gives an empty text, which the caller cannot tell from a value set empty.
QString TValeursFeuille::Valeur(const QString &nom) const
{
    for (const auto &v : m_premier)
        if (v.first == nom)
            return v.second;
    for (const auto &bloc : m_suite)
        for (const auto &v : bloc)
            if (v.first == nom)
                return v.second;
    return {};
}

// The first variable of that name wins; an unknown name gives an empty text.
QString TFeuilleDaspa::Variable(const QString &nom) const
{
    for (const auto &v : Variables)
        if (v.first == nom)
            return v.second;
    return {};
}

// The position in this list is the index ChoixImpression decodes: 0 to 2, 3 to 8, 9 to 14, then
// 15. Adding or moving a name means changing both functions together.
QStringList NomsRapports(const QString &libelleAnnee)
{
    QStringList noms;
    for (int p = 1; p <= 3; ++p)
        noms << QStringLiteral("Bulletin complet (Année scolaire ") + libelleAnnee +
                    QStringLiteral(") période ") + QString::number(p);
    for (int p = 1; p <= 6; ++p)
        noms << QStringLiteral("Bulletin complet période DASPA ") + QString::number(p);
    for (int p = 1; p <= 6; ++p)
        noms << QStringLiteral("Évaluations de la période DASPA ") + QString::number(p);
    noms << QStringLiteral("Feuilles d'informations");
    return noms;
}

// Decodes a position in NomsRapports into a DASPA period, a school period and the sheets wanted.
// Index 4 gives DASPA period 2 with all sheets; index 10 gives the same period with only the
// competence and complement sheets.
std::optional<TChoixImpression> ChoixImpression(int index)
{
    // DASPA period 0 means "not fixed": FeuillesEleves then works it out for each pupil from the
    // school period.
    if (index >= 0 && index <= 2)
        return TChoixImpression{0, index + 1, TFeuilles::Toutes};
    if (index >= 3 && index <= 8)
        return TChoixImpression{index - 2, 0, TFeuilles::Toutes};
    if (index >= 9 && index <= 14)
        return TChoixImpression{index - 8, 0, TFeuilles::CompetencesEtComplement};
    // The information report has no period in its name, but FeuillesEleves prints nothing for
    // period 0. Period 1 lets the information sheet through and is the one the last page is tested
    // against.
    if (index == 15)
        return TChoixImpression{1, 0, TFeuilles::InfosEtDernierePage};
    // An index outside the list, negative ones included, gives no choice, and FeuillesEleves then
    // returns no sheets.
    return std::nullopt;
}

// Rounds the number of pupils up to a whole thousand, with 1000 as the least: 0, 30 and 1000
// pupils give 1000, and 1001 give 2000. Because the step is never smaller than the number of
// pupils, the number bands of the four page kinds cannot overlap.
int PasNumeros(int nombreEleves)
{
    return std::max(1000, (nombreEleves + 999) / 1000 * 1000);
}

QString Drapeau(int niveau, int valeur)
{
    return niveau == valeur ? QStringLiteral("1") : QStringLiteral("0");
}

// Each of the three counts becomes a group of three flags. Justified and unjustified absences go
// through the same classification, while late arrivals have their own.
QList<QPair<QString, QString>> DrapeauxAbsences(int absJustifiees, int absNonJustifiees, int retards)
{
    auto un = [](bool b) -> QString { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    const BulletinDaspa::TDrapeaux jus = BulletinDaspa::DrapeauxAbsences(absJustifiees);
    const BulletinDaspa::TDrapeaux njus = BulletinDaspa::DrapeauxAbsences(absNonJustifiees);
    const BulletinDaspa::TDrapeaux ret = BulletinDaspa::DrapeauxRetards(retards);
    return {
        {QStringLiteral("AJM10"), un(jus.Moins)},   {QStringLiteral("AJM20"), un(jus.Entre)},
        {QStringLiteral("AJP20"), un(jus.Plus)},    {QStringLiteral("ANJM10"), un(njus.Moins)},
        {QStringLiteral("ANJM20"), un(njus.Entre)}, {QStringLiteral("ANJP20"), un(njus.Plus)},
        {QStringLiteral("RETM3"), un(ret.Moins)},   {QStringLiteral("RETM5"), un(ret.Entre)},
        {QStringLiteral("RETP5"), un(ret.Plus)},
    };
}

// Case and surrounding spaces do not matter: " g " gives "Garçon". Any other code, an empty one
// included, gives an empty label.
QString LibelleSexe(const QString &sexeType)
{
    const QString s = sexeType.trimmed().toUpper();
    if (s == QLatin1String("M") || s == QLatin1String("G"))
        return QStringLiteral("Garçon");
    if (s == QLatin1String("F"))
        return QStringLiteral("Fille");
    return {};
}

namespace {

// Needs no report card period, so it always yields a sheet. Its values all go into a single row
// and the sheet has no variables.
TFeuilleDaspa InfoSheetDaspa(const TContexteFeuilles &contexte, const TEleveFeuilles &el, int position)
{
    TEleve *eleve = el.Eleve;
    const TDetailDASPA *d = eleve->GetBulletinDASPA()->GetDetail();
    TFeuilleDaspa f;
    f.Modele = kModeleInfos;
    f.Numero = position;
    TLigneFeuille l(el.NomPrenom);
    // Room is taken at once because well over a hundred values may follow, one after another.
    l.Reserve(128);
    const QString sexe = eleve->GetInfo().SEXE_TYPE;
    l.Pose(QStringLiteral("NOMELEVE"), el.NomMajuscule);
    l.Pose(QStringLiteral("PRENOMELEVE"), eleve->PRENOM);
    l.Pose(QStringLiteral("SEXEELEVE"), sexe);
    l.Pose(QStringLiteral("MySexeEleve"), LibelleSexe(sexe));
    l.Pose(QStringLiteral("DATENAISSANCE"), DateFeuilleDaspa(eleve->NAISSANCE_DATE));
    // This table and the values below go together by index: name, address, telephone, registration
    // date. The two must keep the same order and length.
    static const QStringList nomsEtab[] = {NomsNumerotes("NOMETAB", 3), NomsNumerotes("ADRETAB", 3),
                                           NomsNumerotes("TELETAB", 3), NomsNumerotes("INSCETAB", 3)};
    const QString etab[] = {GlobalParams.NOM_OFFIC, contexte.Adresse, GlobalParams.TEL_ECOLE, el.Inscription};
    // Only the first of the three school columns is filled, with this school. The other two are
    // set blank so that their names exist on the sheet.
    for (size_t i = 0; i < std::size(etab); ++i) {
        l.Pose(nomsEtab[i][0], etab[i]);
        l.Pose(nomsEtab[i][1], QString());
        l.Pose(nomsEtab[i][2], QString());
    }
    l.Pose(QStringLiteral("DateInscriptionDaspa"), DateFeuilleDaspa(d->DATE_ENTREE_DASPA));
    // These two are fixed at 0 on this page; the exit decision is printed by LastPageDaspa under
    // its own names.
    l.Pose(QStringLiteral("CONINT"), QStringLiteral("0"));
    l.Pose(QStringLiteral("EQUIV"), QStringLiteral("0"));
    static const QStringList integrations = NomsNumerotes("DATEDEBINT", 3) + NomsNumerotes("DATEFININT", 3) +
                                            NomsNumerotes("CLASSEINT", 3) + NomsNumerotes("COPEINT", 3);
    for (const QString &nom : integrations)
        l.Pose(nom, QString());
    l.Pose(QStringLiteral("DateDiagnotic"), DateFeuilleDaspa(d->DATE_DIAGNOSTIC));
    // Code 1 raises the first flag and code 2 the second; any other code leaves both at 0.
    l.Pose(QStringLiteral("SCOANTO"), Drapeau(d->FLG_SCOLARITE_ANTERIEURE, 1));
    l.Pose(QStringLiteral("SCOANTN"), Drapeau(d->FLG_SCOLARITE_ANTERIEURE, 2));
    l.Pose(QStringLiteral("CLAPAYSORI"), d->DERNIERE_CLASSE_PAYS);
    l.Pose(QStringLiteral("L1LA"), d->LANGUE1);
    l.Pose(QStringLiteral("L1COM"), d->LANGUE1_COMMENTAIRE);
    l.Pose(QStringLiteral("L1SCOLA"), d->LANGUE_SCOLAR);
    l.Pose(QStringLiteral("L1SCOCOM"), d->LANGUE_SCOLAR_COMMENTAIRE);
    l.Pose(QStringLiteral("AUTSCOLA"), d->LANGUE_AUTRE);
    l.Pose(QStringLiteral("AUTSCOCOM"), d->LANGUE_AUTRE_COMMENTAIRE);
    // The names stand for levels 1, 2 and 3 in this order, here and in the similar calls that
    // follow.
    PoseNiveaux(l, d->NIVEAU_LECT_CARAC_NON_LATIN,
                {QStringLiteral("NLATODEB"), QStringLiteral("NLATOCON"), QStringLiteral("NLATON")});
    PoseNiveaux(l, d->NIVEAU_LECT_CARAC_LATIN,
                {QStringLiteral("LATODEB"), QStringLiteral("LATOCON"), QStringLiteral("LATON")});
    PoseNiveaux(l, d->NIVEAU_MAITRISE_GEST_GRAPH,
                {QStringLiteral("GRAPHODEB"), QStringLiteral("GRAPHOCON"), QStringLiteral("GRAPHN")});
    PoseNiveaux(l, d->NIVEAU_ECRIT_SCRIPT,
                {QStringLiteral("SCRIPODEB"), QStringLiteral("SCRIPOCON"), QStringLiteral("SCRIPN")});
    PoseNiveaux(l, d->NIVEAU_ECRIT_CURSIVE,
                {QStringLiteral("CURSODEB"), QStringLiteral("CURSOCON"), QStringLiteral("CURSN")});
    // Named once: a school's sheets are built pupil after pupil.
    static const QStringList receptionOrale = NiveauxFrancais(QStringLiteral("REOR"));
    static const QStringList productionOrale = NiveauxFrancais(QStringLiteral("PROOR"));
    static const QStringList receptionEcrite = NiveauxFrancais(QStringLiteral("REEC"));
    static const QStringList productionEcrite = NiveauxFrancais(QStringLiteral("PROEC"));
    // Six names per skill: level 4, for example, raises "REORA2" and leaves the other five at 0.
    PoseNiveaux(l, d->NIVEAU_FRANCAIS_RECEPT_ORALE, receptionOrale);
    PoseNiveaux(l, d->NIVEAU_FRANCAIS_PRODUCT_ORALE, productionOrale);
    PoseNiveaux(l, d->NIVEAU_FRANCAIS_RECEPT_ECRIT, receptionEcrite);
    PoseNiveaux(l, d->NIVEAU_FRANCAIS_PRODUCT_ECRITE, productionEcrite);
    PoseNiveaux(l, d->NIVEAU_MATH_DENOMBRER,
                {QStringLiteral("DENODEB"), QStringLiteral("DENOCON"), QStringLiteral("DENN")});
    PoseNiveaux(l, d->NIVEAU_MATH_CALCULER,
                {QStringLiteral("CALODEB"), QStringLiteral("CALOCON"), QStringLiteral("CALN")});
    l.Pose(QStringLiteral("NOOP"), d->HABILETE_MATH_NOMBRE);
    l.Pose(QStringLiteral("SOFI"), d->HABILETE_MATH_SOLIDE);
    l.Pose(QStringLiteral("TRDO"), d->HABILETE_MATH_TRAIT_DONNEES);
    l.Pose(QStringLiteral("GRAN"), d->HABILETE_MATH_GRANDEUR);
    f.Lignes.append(std::move(l));
    return f;
}

// Unlike the competence sheet, this one does not create a report card. In a batch it is built
// after that sheet and so finds the card made there. Without a period behind the DASPA period
// there is no sheet.
std::optional<TFeuilleDaspa> PeriodSheetDaspa(const TContexteFeuilles &contexte, const TEleveFeuilles &el,
                                              int periodeDaspa, int position, int pas)
{
    TEleve *eleve = el.Eleve;
    TBulletinElevePeriode *periode =
        BulletinDaspa::GetReportCardPeriod(*eleve, contexte.Ecole.AnneeScolaire, periodeDaspa);
    if (!periode)
        return std::nullopt;
    TFeuilleDaspa f;
    f.Modele = kModeleComplement;
    f.Numero = position + 2 * pas;
    // The class is a variable of the sheet; the other values go into its single row.
    f.Variables = {{QStringLiteral("CLASSEDASPA"), ClasseDaspaFeuille(eleve)}};
    TLigneFeuille l(el.NomPrenom);
    // The same two dates are printed and bound the count of absences and late arrivals further
    // down.
    const TDateTime debut = periode->GetDateDebut();
    const TDateTime fin = periode->GetDateFin();
    l.Pose(QStringLiteral("P"), QString::number(periodeDaspa));
    l.Pose(QStringLiteral("DATEDEBP"), DateFeuilleDaspa(debut));
    l.Pose(QStringLiteral("DATEFINP"), DateFeuilleDaspa(fin));
    l.Pose(QStringLiteral("NOMELEVE"), el.NomMajuscule);
    l.Pose(QStringLiteral("PRENOMELEVE"), eleve->PRENOM);
    l.Pose(QStringLiteral("CLASSEDATEIN"), el.Inscription);
    // This is the pupil's own class, shown beside the hours, not the class ClasseDaspaFeuille
    // works out. Without a class object his class code is used.
    const QString classe = eleve->Classe ? eleve->Classe->GetLibelle() : eleve->CLASSE_CODE;
    // One maximum, that of the period, is printed behind the mark of each line.
    const QString maximum = NombreDaspa(periode->GetCoteTotale());
    TBulletinEleveMatieres *lignes = periode->GetMatieres();
    double heures = 0;
    int n = 0;
    for (int i = 0; i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *ligne = lignes->GetItem(i);
        const TMatiereClasse *mc = ligne->GetMatiereClasse();
        // A line without a class subject passes this test and is printed with 0 hours if it has a
        // mark.
        if (mc && mc->TYPE_MATIERE == 4)
            continue;
        QString cote;
        ligne->GetCoteFormatee(cote);
        if (cote.isEmpty())
            continue;
        // The lines without mark leave no gap: the numbering closes up.
        const int k = ++n;
        // Hours are added after both skips, so the total covers only the lines that are printed.
        const double h = mc ? mc->NB_HEURE_MATIERE : 0;
        heures += h;
        l.Pose(NomLigneComplement(0, k), ligne->GetLibelleMatiere());
        l.Pose(NomLigneComplement(1, k), ProfesseursLigneDaspa(ligne));
        // With the mark "14" and a maximum of 20 the text is "14 / 20".
        l.Pose(NomLigneComplement(2, k), cote + QStringLiteral(" / ") + maximum);
        l.Pose(NomLigneComplement(3, k), ligne->GetRemarques());
        // The class stands on the first line and the hours on the second: 2.5 hours are written "
        // (2,5 h.)".
        l.Pose(NomLigneComplement(4, k),
               classe + QStringLiteral("\n (") + NombreDaspa(h) + QStringLiteral(" h.)"));
    }
    l.Pose(QStringLiteral("DATEDEBINT"), FormatDateLong(eleve->DATE_INTEGRATION));
    // The sum of the hours of the printed lines: 4 and 2.5 give "6,5".
    l.Pose(QStringLiteral("NOMPINT"), NombreDaspa(heures));
    l.Pose(QStringLiteral("NOMPER1P"), QString());
    TAbsences *absences = eleve->GetAbsences();
    // Absences are counted in half-days, late arrivals one by one, all between the first and last
    // day of the period.
    const int absJus = absences->CountHalfDaysJustified(debut, fin);
    const int absNJus = absences->CountHalfDaysUnjustified(debut, fin);
    const int retards = absences->CountUnjustifiedLateArrivals(debut, fin);
    l.Pose(QStringLiteral("ABSJUS"), QString::number(absJus));
    l.Pose(QStringLiteral("ABSNJUS"), QString::number(absNJus));
    l.Pose(QStringLiteral("RET"), QString::number(retards));
    // The flags are derived from the counts just printed, so the figures and the boxes agree.
    for (const auto &v : DrapeauxAbsences(absJus, absNJus, retards))
        l.Pose(v.first, v.second);
    l.Pose(QStringLiteral("COMPIND"), periode->REMARQUES_EDUCATEUR);
    l.Pose(QStringLiteral("COMPREL"), periode->COMPORTEMENT_RELATIONNEL);
    l.Pose(QStringLiteral("COMPAPP"), periode->COMPORTEMENT_APPRENTISSAGE);
    l.Pose(QStringLiteral("RECCONS"), periode->GetCommentaireTitulaire());
    f.Lignes.append(std::move(l));
    return f;
}

// The period serves only as a condition: without a report card period behind it there is no page.
// The values themselves come from the pupil's DASPA card and are the same whichever period is
// asked for.
std::optional<TFeuilleDaspa> LastPageDaspa(const TContexteFeuilles &contexte, const TEleveFeuilles &el,
                                           int periodeDaspa, int position, int pas)
{
    TEleve *eleve = el.Eleve;
    if (!BulletinDaspa::GetReportCardPeriod(*eleve, contexte.Ecole.AnneeScolaire, periodeDaspa))
        return std::nullopt;
    const TDetailDASPA *d = eleve->GetBulletinDASPA()->GetDetail();
    TFeuilleDaspa f;
    f.Modele = kModeleDernierePage;
    f.Numero = position + 3 * pas;
    TLigneFeuille l(el.NomPrenom);
    // Decision 1 raises the first flag and 2 the second; with any other value both stay at 0.
    l.Pose(QStringLiteral("CONINTFIN"), Drapeau(d->DECISION_SORTIE, 1));
    l.Pose(QStringLiteral("EQUIVFIN"), Drapeau(d->DECISION_SORTIE, 2));
    l.Pose(QStringLiteral("NIVETFIN"), d->NIVEAU_ETUDE_ATTRIBUE);
    l.Pose(QStringLiteral("AVNCCC"), d->AVIS_CONSEIL_CLASSE);
    l.Pose(QStringLiteral("REUEPCER"), d->REUSSITE_EPREUVE);
    l.Pose(QStringLiteral("DATESDASPA"), DateFeuilleDaspa(d->DATE_SORTIE_DASPA));
    f.Lignes.append(std::move(l));
    return f;
}

} // namespace

std::optional<TFeuilleDaspa> BuildInfoSheet(TEcole &ecole, TEleve *eleve, int position, int pas)
{
    // The step is accepted for the sake of a call like those of the other sheets; the information
    // sheet is in the first band and needs no offset.
    Q_UNUSED(pas);
    if (!eleve)
        return std::nullopt;
    // The temporary context lives until the sheet has been returned, which is long enough as the
    // sheet keeps no reference to it.
    return InfoSheetDaspa(TContexteFeuilles(ecole), TEleveFeuilles(eleve), position);
}

std::optional<TFeuilleDaspa> BuildCompetenceSheet(TEcole &ecole, TEleve *eleve, int periodeDaspa,
                                                  int position, int pas)
{
    if (!eleve)
        return std::nullopt;
    // Named rather than temporary because the competence sheet modifies the context. No results
    // are read into it here, so the pupil's own list is used.
    TContexteFeuilles contexte(ecole);
    return CompetenceSheetDaspa(contexte, TEleveFeuilles(eleve), periodeDaspa, position, pas);
}

// Builds the complement sheet alone. The pupil's data stays in memory afterwards: only
// FeuillesEleves releases it.
std::optional<TFeuilleDaspa> BuildPeriodSheet(TEcole &ecole, TEleve *eleve, int periodeDaspa, int position,
                                              int pas)
{
    if (!eleve)
        return std::nullopt;
    return PeriodSheetDaspa(TContexteFeuilles(ecole), TEleveFeuilles(eleve), periodeDaspa, position, pas);
}

std::optional<TFeuilleDaspa> BuildLastPage(TEcole &ecole, TEleve *eleve, int periodeDaspa, int position,
                                           int pas)
{
    if (!eleve)
        return std::nullopt;
    return LastPageDaspa(TContexteFeuilles(ecole), TEleveFeuilles(eleve), periodeDaspa, position, pas);
}

// The sheets come out pupil by pupil, in the order of the list: information, competences,
// complement, last page, less those not chosen or not available. Null pupils are skipped, and an
// unknown index gives an empty list.
QList<TFeuilleDaspa> FeuillesEleves(TEcole &ecole, int index, const QList<TEleve *> &eleves,
                                    const TEleve *eleveAffiche,
                                    const std::function<void(int, int, const QString &)> &progression)
{
    QList<TFeuilleDaspa> feuilles;
    const std::optional<TChoixImpression> choix = ChoixImpression(index);
    if (!choix)
        return feuilles;
    // Is -1 for an empty list, so the loop below does not run; 0 means a single pupil, for whom
    // neither group reading nor progress is used.
    const int dernier = int(eleves.size()) - 1;
    const int pas = PasNumeros(int(eleves.size()));
    // Each test excludes the one choice that lacks those pages, so the choice of all sheets makes
    // both true.
    const bool infos = choix->Feuilles != TFeuilles::CompetencesEtComplement;
    const bool competences = choix->Feuilles != TFeuilles::InfosEtDernierePage;
    // The pupil must not be null. When the report names a school period, pupils of the same run
    // may get different DASPA periods, or 0 when none corresponds.
    auto periodeDe = [&](TEleve *e) {
        return choix->PeriodeDaspa > 0
                   ? choix->PeriodeDaspa
                   : e->GetBulletinDASPA()->GetNumPeriodeDaspa(e->AnneeScolaire, choix->PeriodeScolaire);
    };

    // One context for the whole run, so that the competence lists and rows made for one pupil
    // serve the next ones.
    TContexteFeuilles contexte(ecole);
    // Many pupils: their DASPA cards and results are read together, then the
    // report cards of those whose DASPA period lies in the year (that
    // period's lines only when it is the first for all) and their absences
    // over the span of the periods printed.
    if (dernier > 0) {
        // Comes first because finding each pupil's period, just below, reads his DASPA card.
        PrechargeDaspa(eleves);
        // A choice by school period passes 0 and so reads the results of all DASPA periods, since
        // the period may differ from pupil to pupil.
        if (competences)
            contexte.Resultats.Lit(eleves, choix->PeriodeDaspa);
        QList<TEleve *> dansAnnee;
        // Collects the distinct report card periods needed. Only when the set is exactly {1} can
        // the reading be limited to one period.
        QSet<int> numeros;
        for (TEleve *e : eleves) {
            if (!e)
                continue;
            const int periode = periodeDe(e);
            // Has to precede the access to P, which is indexed by period - 1.
            if (periode < 1 || periode > TDetailDASPA::kNbPeriodes)
                continue;
            const TPlaceDaspa place = e->GetBulletinDASPA()->GetDetail()->P[periode - 1];
            if (place.Annee == ecole.AnneeScolaire && place.NumPeriode > 0) {
                dansAnnee << e;
                numeros.insert(place.NumPeriode);
            }
        }
        if (!dansAnnee.isEmpty()) {
            // The competence sheet reads the first period's subjects too.
            PrechargeBulletins(dansAnnee, numeros == QSet<int>{1} ? 1 : -1);
            if (competences) {
                TDateTime debut, fin;
                for (TEleve *e : dansAnnee)
                    if (TBulletinElevePeriode *p =
                            BulletinDaspa::GetReportCardPeriod(*e, ecole.AnneeScolaire, periodeDe(e))) {
                        // A zero start means no period has been met yet. The loop keeps the
                        // earliest start and the latest end, so one reading of absences covers the
                        // periods of all these pupils.
                        if (debut.IsZero() || p->GetDateDebut() < debut)
                            debut = p->GetDateDebut();
                        if (p->GetDateFin() > fin)
                            fin = p->GetDateFin();
                    }
                // Without any period found there is no span, and no absences are read in advance.
                if (!debut.IsZero())
                    PrechargeAbsencesEleves(dansAnnee, debut, fin);
            }
        }
    }

    // An upper bound: 30 pupils with all sheets reserve 120 places, though some sheets may not be
    // made.
    feuilles.reserve(eleves.size() * ((infos ? 2 : 0) + (competences ? 2 : 0)));
    for (int p = 0; p <= dernier; ++p) {
        TEleve *e = eleves[p];
        if (!e)
            continue;
        // Reported from 0 to the last index, before the pupil's sheets are built. A single pupil
        // reports nothing, which also avoids a maximum of 0.
        if (progression && dernier > 0)
            progression(p, dernier, e->GetNomPrenom());
        const int periode = periodeDe(e);
        // Numbered from 1: a report number 0 would be taken as 1.
        const int position = p + 1;
        // A pupil without a DASPA period gets no page, not even the information sheet. His number
        // is not given to the next pupil, and his data is still released below.
        if (periode != 0) {
            const TEleveFeuilles el(e);
            if (infos)
                feuilles << InfoSheetDaspa(contexte, el, position);
            if (competences) {
                // Built before the complement and the last page, because it may create the report
                // card that both of them look for.
                if (auto f = CompetenceSheetDaspa(contexte, el, periode, position, pas))
                    feuilles << std::move(*f);
                if (auto f = PeriodSheetDaspa(contexte, el, periode, position, pas))
                    feuilles << std::move(*f);
            }
            if (infos)
                if (auto f = LastPageDaspa(contexte, el, periode, position, pas))
                    feuilles << std::move(*f);
        }
        // What was read for the sheets goes, except the window's pupil's: the
        // next reading shows what is stored.
        if (e != eleveAffiche) {
            // Done only once the pupil's last sheet is built, since the periods and lines used
            // above belong to the data released here. Lists already in memory before the printing
            // go too, unless the pupil is the one displayed.
            e->Cache.Release(TCacheEleve::BulletinDASPA);
            e->ReleaseBulletins();
            e->ReleaseCompetencesEleve();
            e->Cache.Release(TCacheEleve::Absences);
        }
    }
    return feuilles;
}

} // namespace ImpressionDaspa
