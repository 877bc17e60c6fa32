/*
 * Writes report-card models, subjects and class subjects straight into their tables with
 * parameterised INSERTs, and picks a pupil to attach them to. A model row goes in first, then its
 * period rows, which carry the model's id. Ids come from the caller, so they must be free in the
 * test database. Optional fields left at their default are stored as NULL through cleared
 * parameters. The functions share no state; each one builds and runs its own queries.
 */
#include "model/evaluation/tests/BulletinsBuilder.h"

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"
#include "tests/support/datamodule/TestDataModule.h"

namespace BulletinsBuilder {

namespace {
// An invalid date, which is what a default QDate is, becomes NULL, so a period given with just a
// number and a label has no bounds.
void SetDate(TParam &p, const QDate &d)
{
    if (d.isValid())
        p.SetAsDateTime(TDateTime::FromDate(d));
    else
        p.Clear();
}

// Empty text becomes NULL, so a column filled through here holds either NULL or real text.
void SetTexte(TParam &p, const QString &t)
{
    if (t.isEmpty())
        p.Clear();
    else
        p.SetAsString(t);
}
} // namespace

// An empty period list leaves just the model row.
void InsereModele(const Modele &modele)
{
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("INSERT INTO BULLETIN_MODELE (MODELEID, LIBELLE, TYPE_TOTAL, LAYOUT, OBSOLETE, "
                       "APPRECIATIONS, FLG_FONDAMENTAL, TYPE_ENSEIGNEMENT) VALUES (:iId, :sLibelle, "
                       ":iType, :bLayout, :sObsolete, :sAppreciations, :iFondamental, 1)"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(modele.id);
    q.ParamByName(QStringLiteral("sLibelle")).SetAsString(modele.libelle);
    q.ParamByName(QStringLiteral("iType")).SetAsInteger(modele.typeTotal);
    if (modele.layout.isEmpty())
        q.ParamByName(QStringLiteral("bLayout")).Clear();
    else
        q.ParamByName(QStringLiteral("bLayout")).SetAsBytes(modele.layout);
    // Stored as '1' or NULL, unlike OUVERT below, which gets '1' or '0'; a condition OBSOLETE =
    // '0' would match none of these rows.
    SetTexte(q.ParamByName(QStringLiteral("sObsolete")), modele.obsolete ? QStringLiteral("1") : QString());
    SetTexte(q.ParamByName(QStringLiteral("sAppreciations")), modele.appreciations);
    if (modele.fondamental)
        q.ParamByName(QStringLiteral("iFondamental")).SetAsInteger(1);
    else
        q.ParamByName(QStringLiteral("iFondamental")).Clear();
    q.ExecSQL();
    for (const PeriodeModele &p : modele.periodes) {
        // Declared inside the loop so that each period starts with an empty statement and fresh
        // parameters.
        TQueryInternal i;
        i.SQL().Add(QStringLiteral(
            "INSERT INTO BULLETIN_MODELE_PERIODE (MODELEID, PERIODENUM, LIBELLE, COTE_TOTAL, COTE_COMPOR, "
            "TYPE_COTE_COMPORT, DATE_DEBUT, DATE_FIN, OUVERT, TYPE_PERIODE, FLG_PARENT) VALUES (:iModele, "
            ":iNum, "
            ":sLibelle, :nTotal, :nCompor, :iTypeCompor, :dtDebut, :dtFin, :sOuvert, :iType, 0)"));
        i.ParamByName(QStringLiteral("iModele")).SetAsInteger(modele.id);
        i.ParamByName(QStringLiteral("iNum")).SetAsInteger(p.numero);
        i.ParamByName(QStringLiteral("sLibelle")).SetAsString(p.libelle);
        i.ParamByName(QStringLiteral("nTotal")).SetAsFloat(p.coteTotale);
        i.ParamByName(QStringLiteral("nCompor")).SetAsFloat(p.coteComportement);
        i.ParamByName(QStringLiteral("iTypeCompor")).SetAsInteger(p.typeComportement);
        SetDate(i.ParamByName(QStringLiteral("dtDebut")), p.debut);
        SetDate(i.ParamByName(QStringLiteral("dtFin")), p.fin);
        i.ParamByName(QStringLiteral("sOuvert"))
            .SetAsString(p.ouvert ? QStringLiteral("1") : QStringLiteral("0"));
        i.ParamByName(QStringLiteral("iType")).SetAsInteger(p.typePeriode);
        i.ExecSQL();
    }
}

// For 2024 the bounds are 1 September to 20 December 2024, 6 January to 31 March 2025 and 15 April
// to 30 June 2025. The days between, such as 2 April, lie in no period, and the tests of the
// current period depend on that gap. Fields after the end date keep the struct's defaults.
QList<PeriodeModele> TroisPeriodes(int anneeScolaire)
{
    return {{1, QStringLiteral("Noël"), QDate(anneeScolaire, 9, 1), QDate(anneeScolaire, 12, 20)},
            {2, QStringLiteral("Pâques"), QDate(anneeScolaire + 1, 1, 6), QDate(anneeScolaire + 1, 3, 31)},
            {3, QStringLiteral("Juin"), QDate(anneeScolaire + 1, 4, 15), QDate(anneeScolaire + 1, 6, 30)}};
}

void InsereMatiere(const Matiere &matiere)
{
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("INSERT INTO MATIERES (MATIEREID, LIBELLE_OFFICIEL, LIBELLE_COURT, TYPE_MATIERE, "
                       "TYPE_SOUSMATIERE, CODE_LIEN) VALUES (:iId, :sLibelle, :sCourt, :sType, :sSousType, "
                       ":sLien)"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(matiere.id);
    q.ParamByName(QStringLiteral("sLibelle")).SetAsString(matiere.libelle);
    SetTexte(q.ParamByName(QStringLiteral("sCourt")), matiere.libelleCourt);
    // The type is written in base 16 and the sub-type in base 10: a type of 10 is stored as "a", a
    // sub-type of 10 as "10".
    q.ParamByName(QStringLiteral("sType")).SetAsString(QString::number(matiere.type, 16));
    q.ParamByName(QStringLiteral("sSousType")).SetAsString(QString::number(matiere.sousType));
    SetTexte(q.ParamByName(QStringLiteral("sLien")), matiere.codeLien);
    q.ExecSQL();
}

// One row per entry, all for the same class, grid and year. The place in the grid comes from each
// entry's pos, not from its place in the list.
void InsereMatieresClasse(const QString &classeCode, const QString &grilleCode, int anneeScolaire,
                          const QList<MatiereClasse> &matieres)
{
    for (const MatiereClasse &m : matieres) {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral(
            "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, "
            "MATIEREID, POS, "
            "TYPE_MATIERE, ROOT_MATIERECLASSE, PROFID, NB_HEURE_MATIERE, FLG_GROUPE_ENSEIGNANT) VALUES "
            "(:iId, "
            ":sClasse, :sGrille, :iAnnee, :iMatiere, :iPos, :sType, :iParent, :iProf, 2, :iGroupe)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(m.id);
        q.ParamByName(QStringLiteral("sClasse")).SetAsString(classeCode);
        q.ParamByName(QStringLiteral("sGrille")).SetAsString(grilleCode);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(anneeScolaire);
        q.ParamByName(QStringLiteral("iMatiere")).SetAsInteger(m.matiereId);
        q.ParamByName(QStringLiteral("iPos")).SetAsInteger(m.pos);
        q.ParamByName(QStringLiteral("sType")).SetAsString(QString::number(m.type, 16));
        // Zero stands for no parent and is stored as NULL; the teacher below follows the same
        // rule.
        if (m.parentId)
            q.ParamByName(QStringLiteral("iParent")).SetAsInteger(m.parentId);
        else
            q.ParamByName(QStringLiteral("iParent")).Clear();
        if (m.professeurId)
            q.ParamByName(QStringLiteral("iProf")).SetAsInteger(m.professeurId);
        else
            q.ParamByName(QStringLiteral("iProf")).Clear();
        if (m.groupeEnseignant)
            q.ParamByName(QStringLiteral("iGroupe")).SetAsInteger(1);
        else
            q.ParamByName(QStringLiteral("iGroupe")).Clear();
        q.ExecSQL();
    }
}

EleveGrille PremierEleveGeneral(int anneeScolaire)
{
    EleveGrille e;
    // MIN makes the choice the same whatever the row order. With no match it yields NULL, and
    // eleveId becomes 0. arg() replaces %1 and leaves '%G' alone, since no digit follows that
    // percent sign.
    e.eleveId = FirstValue(QStringLiteral("SELECT MIN(ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                          "DATE_SORTIE IS NULL AND CLASSE_CODE LIKE '%G'")
                               .arg(anneeScolaire))
                    .toInt();
    const QString etude =
        QStringLiteral(" FROM ETUDES WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = %2").arg(e.eleveId).arg(anneeScolaire);
    e.classe = FirstValue(QStringLiteral("SELECT CLASSE_CODE") + etude).toString();
    e.grille = FirstValue(QStringLiteral("SELECT GRILLE_CODE") + etude).toString();
    return e;
}

} // namespace BulletinsBuilder
