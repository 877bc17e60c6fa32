/*
 * Links a pupil's DASPA periods to the school's periods, decides which can be edited, and saves
 * the card. NUM_PERIODE_DEPART and the links in P carry the state: LiePeriodes writes the links,
 * and the labels, warnings, edit rule and report-card lookup read them. DASPA periods are numbered
 * from 1 while P is indexed from 0, hence the many "- 1". The rest are small helpers for
 * one-choice rows, integration queries and attendance flags.
 */
#include "pedagogy/BulletinDaspa.h"

#include "core/SaveTransaction.h"
#include "core/TBaseClasse.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/school/EcritureEleves.h"
#include "model/student/Class_Eleve.h"

namespace BulletinDaspa {

namespace {

constexpr int kNbPeriodesDaspa = TDetailDASPA::kNbPeriodes;

QString TitrePeriodeDaspa(int n)
{
    return QStringLiteral("Période DASPA ") + QString::number(n);
}

// A school period is identified by its year and number together, since a number alone can recur in
// another year.
int TrouvePeriodeEcole(const TPeriodeDaspa (&periodes)[6], int annee, int periode)
{
    for (int i = 0; i < 6; ++i)
        if (periodes[i].AnneeScolaire == annee && periodes[i].Periode == periode)
            return i;
    return -1;
}

} // namespace

int NombrePeriodesEcole(const TPeriodeDaspa (&periodes)[6])
{
    int n = 0;
    for (const TPeriodeDaspa &p : periodes)
        if (p.AnneeScolaire > 0)
            ++n;
    return n;
}

// Unused entries are skipped, so a position in this list equals the array index only while the
// filled entries come first.
QStringList LibellesPeriodesEcole(const TPeriodeDaspa (&periodes)[6])
{
    QStringList items;
    for (const TPeriodeDaspa &p : periodes)
        if (p.AnneeScolaire > 0)
            items << QStringLiteral("du ") + FormatDateLong(p.DateDebut) + QStringLiteral(" au ") +
                         FormatDateLong(p.DateFin);
    return items;
}

// Finds the school period of the starting DASPA period, the reverse of what LiePeriodes stores. It
// gives -1 when the start is out of range, its link is empty or the linked period is not in
// `periodes`.
int IndexPeriodeEcole(const TDetailDASPA &carte, const TPeriodeDaspa (&periodes)[6])
{
    const int k = carte.NUM_PERIODE_DEPART;
    if (k < 1 || k > kNbPeriodesDaspa)
        return -1;
    const TPlaceDaspa &lien = carte.P[k - 1];
    if (lien.Annee <= 0)
        return -1;
    return TrouvePeriodeEcole(periodes, lien.Annee, lien.NumPeriode);
}

void LiePeriodes(TDetailDASPA &carte, const TPeriodeDaspa (&periodes)[6], int index, int nombre)
{
    // Old links are cleared before the checks, so an invalid index or start leaves the card with
    // no links rather than stale ones.
    carte.P.fill(TPlaceDaspa());
    const int k = carte.NUM_PERIODE_DEPART;
    if (index < 0 || k < 1 || k > kNbPeriodesDaspa)
        return;
    // School periods follow one another from the start. With a start of 3, index 1 and nombre 4,
    // periodes[1] to periodes[3] go to P[2] to P[4], and the other places stay empty.
    for (int j = 0; index + j < nombre && index + j < 6 && k + j <= kNbPeriodesDaspa; ++j)
        carte.P[k - 1 + j] = {periodes[index + j].AnneeScolaire, periodes[index + j].Periode};
}

// Walks the school periods beside the DASPA ones, beginning at the linked start; numbers before
// the start are out of school.
QStringList LibellesPeriodesDaspa(const TDetailDASPA &carte, const TPeriodeDaspa (&periodes)[6])
{
    const int depart = carte.NUM_PERIODE_DEPART;
    TPeriodeDaspa marche;
    if (const int i = IndexPeriodeEcole(carte, periodes); i >= 0)
        marche = periodes[i];
    QStringList items;
    QString precedentes;
    for (int n = 1; n <= kNbPeriodesDaspa; ++n) {
        QString dates;
        QString item = TitrePeriodeDaspa(n) + QStringLiteral(" (hors école)");
        if (n >= depart) {
            dates =
                FormatDateShort(marche.DateDebut) + QStringLiteral(" au ") + FormatDateShort(marche.DateFin);
            item = TitrePeriodeDaspa(n) + QStringLiteral(" ( ") + dates + QStringLiteral(" )");
            const int j = TrouvePeriodeEcole(periodes, marche.AnneeScolaire, marche.Periode);
            // On the last school period the walk stays where it is, so the next number gets the
            // same dates again.
            if (j >= 0 && j < 5)
                marche = periodes[j + 1];
        }
        // Repeated dates mean the school periods have run out. If period 1 is linked to the last
        // entry, period 2 shows the same dates and is therefore marked out of school, as are those
        // after it.
        if (dates == precedentes)
            item = TitrePeriodeDaspa(n) + QStringLiteral(" (hors école)");
        precedentes = dates;
        items << item;
    }
    return items;
}

// Checks in the order the user must fill things in: first the starting period, then its dates. One
// link with a year is enough to silence the warning.
QString AvertissementPeriode(const TDetailDASPA &carte)
{
    if (carte.NUM_PERIODE_DEPART == 0)
        return QStringLiteral(
            "Veuillez indiquer la période d'évaluation initiale de l'élève dans l'onglet \"Parcours DASPA\"");
    for (const TPlaceDaspa &p : carte.P)
        if (p.Annee != 0)
            return QString();
    return QStringLiteral(
        "Veuillez préciser les dates de la période d'évaluation initiale dans l'onglet \"Parcours DASPA\"");
}

bool IsPeriodEditable(const TDetailDASPA *carte, int index, int annee)
{
    if (!carte)
        return false;
    // A negative index stands for no numbered period, and is editable only while no start is set.
    if (index < 0)
        return carte->NUM_PERIODE_DEPART == 0;
    if (index >= kNbPeriodesDaspa)
        return false;
    // The index counts from 0: with a start of 3, indexes 0 and 1 are locked, and index 2 opens
    // only if its link is in the given year.
    return index + 1 >= carte->NUM_PERIODE_DEPART && carte->P[index].Annee == annee;
}

// Returns the column of the first "1" counted from 1, which leaves 0 free to mean no choice.
int GetChoice(const QStringList &cellules)
{
    for (int i = 0; i < cellules.size(); ++i)
        if (cellules[i] == QLatin1String("1"))
            return i + 1;
    return 0;
}

QStringList ToggleChoice(const QStringList &cellules, int colonne)
{
    QStringList ligne = cellules;
    if (colonne < 1 || colonne > ligne.size())
        return ligne;
    // A filled cell is simply emptied, so the row can return to no choice. Otherwise all cells are
    // cleared first, which keeps at most one filled.
    if (!ligne[colonne - 1].isEmpty()) {
        ligne[colonne - 1].clear();
        return ligne;
    }
    for (QString &c : ligne)
        c.clear();
    ligne[colonne - 1] = QStringLiteral("1");
    return ligne;
}

// Builds the row that GetChoice reads back; a level of 0 or above `nombre` gives a row of blanks.
QStringList SetChoice(int niveau, int nombre)
{
    QStringList ligne;
    for (int i = 1; i <= nombre; ++i)
        ligne << (i == niveau ? QStringLiteral("1") : QString());
    return ligne;
}

// Saves the card and, when the starting period moves, shifts the pupil's competence results by the
// same distance. Returns true only if such rows were moved.
bool EnregistreCarte(TBulletinDASPA &bulletin, const TDetailDASPA &valeurs)
{
    TDetailDASPA *carte = bulletin.GetDetail();
    const int ancien = carte->NUM_PERIODE_DEPART;
    const int nouveau = valeurs.NUM_PERIODE_DEPART;
    const auto valide = [](int k) { return k >= 1 && k <= kNbPeriodesDaspa; };
    // The shift applies only between two valid starts; setting a first start or removing one moves
    // no results.
    const int ecart = valide(ancien) && valide(nouveau) ? nouveau - ancien : 0;
    const TDetailDASPA avant = *carte;
    bool deplace = false;
    TDetailDASPA *listee = nullptr;
    // Copies the values but puts back the target's own TBaseObject part, so the card in the list
    // does not take over the base state of the one it is copied from.
    const auto copie = [](TDetailDASPA &cible, const TDetailDASPA &source) {
        const TBaseObject base = cible;
        cible = source;
        static_cast<TBaseObject &>(cible) = base;
    };
    try {
        TSaveTransaction tx;
        // Shared by the check and the update, so that the rows tested are exactly those moved.
        const QString filtre = QStringLiteral(" WHERE ELEVE_ID = :iEleve AND PERIODE_NUM BETWEEN 1 AND 6");
        if (ecart != 0) {
            bool lignes = false;
            int premiere = 0;
            int derniere = 0;
            WithDistributorErrors([&] {
                TQueryInternal bornes;
                bornes.SetRequestLive(false);
                bornes.SQL().Add(
                    QStringLiteral("SELECT MIN(PERIODE_NUM), MAX(PERIODE_NUM) FROM COMPETENCE_ELEVE") +
                    filtre);
                bornes.ParamByName(QStringLiteral("iEleve")).SetAsInteger(bulletin.EleveId);
                bornes.Open();
                // MIN and MAX return one row even when nothing matches, with null fields; the null
                // test is what detects a pupil without results.
                if (!bornes.Eof() && !bornes.Fields(0).IsNull()) {
                    lignes = true;
                    premiere = bornes.Fields(0).AsInteger() + ecart;
                    derniere = bornes.Fields(1).AsInteger() + ecart;
                }
            });
            // Going from 2 to 4 shifts by 2, so results in periods 1 to 5 would land on 3 to 7 and
            // the change is refused. This happens before the card is touched.
            if (lignes && (premiere < 1 || derniere > kNbPeriodesDaspa))
                throw ERecalageRefuse(
                    QStringLiteral(
                        "La période DASPA de départ ne peut pas devenir la période %1 : des résultats "
                        "de compétences sortiraient des périodes DASPA 1 à 6. Rien n'a été modifié.")
                        .arg(nouveau));
        }
        WithDistributorErrors([&] {
            copie(*carte, valeurs);
            listee = bulletin.Add(carte);
            if (!bulletin.Save())
                throw Exception(QStringLiteral("La fiche DASPA de l'élève n'a pas pu être enregistrée."));
            if (ecart != 0) {
                // One statement moves every row at once: no row meets
                // another on its way.
                TQueryInternal maj;
                maj.SQL().Add(
                    QStringLiteral("UPDATE COMPETENCE_ELEVE SET PERIODE_NUM = PERIODE_NUM + :iEcart") +
                    filtre);
                maj.ParamByName(QStringLiteral("iEcart")).SetAsInteger(ecart);
                maj.ParamByName(QStringLiteral("iEleve")).SetAsInteger(bulletin.EleveId);
                maj.ExecSQL();
                deplace = maj.RowsAffected() > 0;
            }
            // Committed last, so the new start and the shifted results are stored together.
            tx.Commit();
        });
    } catch (...) {
        // The card shows what is stored.
        if (listee)
            copie(*listee, avant);
        throw;
    }
    return deplace;
}

TBulletinElevePeriode *GetReportCardPeriod(TEleve &eleve, int annee, int numDaspa)
{
    if (numDaspa < 1 || numDaspa > kNbPeriodesDaspa)
        return nullptr;
    const TPlaceDaspa lien = eleve.GetBulletinDASPA()->GetDetail()->P[numDaspa - 1];
    // An unset link has year 0, so without the second test asking for year 0 would match it.
    if (lien.Annee != annee || annee == 0)
        return nullptr;
    TBulletinEleve *bulletin = nullptr;
    try {
        bulletin = eleve.GetBulletin();
    } catch (const Exception &) {
        // No report card, or none can be made for his grid.
        return nullptr;
    }
    return bulletin ? bulletin->GetPeriodes()->GetByNum(lien.NumPeriode) : nullptr;
}

QList<TIntegration> ListeIntegrations(int eleveId)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT ANNEE_SCOLAIRE, DATE_INTEGRATION, CLASSE_CODE, SOUS_CLASSE, GRILLE_CODE "
                       "FROM ETUDES WHERE ELEVE_ID = :iEleve AND DATE_INTEGRATION IS NOT NULL "
                       "ORDER BY DATE_INTEGRATION, ETUDE_ID LIMIT 10"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.Open();
    QList<TIntegration> liste;
    // Fields are read by position and must stay in the order of the SELECT. A pupil with no
    // integration date gives an empty list.
    for (; !q.Eof(); q.Next())
        liste.append({q.Fields(0).AsInteger(), q.Fields(1).AsDateTime(), q.Fields(2).AsString(),
                      q.Fields(3).AsString(), q.Fields(4).AsString()});
    return liste;
}

// Gives one run of text such as "Français (4,5) Histoire (2) ", with a space after each course,
// and an empty text when the class has none.
QString CoursIntegration(const TIntegration &integration)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT M.LIBELLE_OFFICIEL, MC.NB_HEURE_MATIERE FROM MATIERES_CLASSES MC, MATIERES M "
        "WHERE M.MATIEREID = MC.MATIEREID AND MC.CODEETUDE = :sClasse AND MC.CODEGRILLE = :sGrille "
        "AND MC.ANNEESCOLAIRE = :iAnnee ORDER BY MC.POS, MC.MATIERESCLASSEID LIMIT 36"));
    q.ParamByName(QStringLiteral("sClasse")).SetAsString(integration.ClasseCode);
    q.ParamByName(QStringLiteral("sGrille")).SetAsString(integration.GrilleCode);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(integration.AnneeScolaire);
    q.Open();
    QString texte;
    for (; !q.Eof(); q.Next())
        texte += q.Fields(0).AsString() + QStringLiteral(" (") +
                 QString::number(q.Fields(1).AsFloat(), 'g', 6).replace(QLatin1Char('.'), QLatin1Char(',')) +
                 QStringLiteral(") ");
    return texte;
}

// Exactly one flag is set: 9 half-days give the first, 10 and 20 the second, 21 the third.
TDrapeaux DrapeauxAbsences(int demiJours)
{
    return {demiJours < 10, demiJours >= 10 && demiJours <= 20, demiJours > 20};
}

// Same scheme with closer bounds: 2 gives the first flag, 3 and 5 the second, 6 the third.
TDrapeaux DrapeauxRetards(int retards)
{
    return {retards < 3, retards >= 3 && retards <= 5, retards > 5};
}

} // namespace BulletinDaspa
