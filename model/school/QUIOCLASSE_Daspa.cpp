// Newcomers of the reception class (DASPA) integrated in ordinary classes,
// and the class dates of a study row.

#include "model/school/QUIOCLASSE.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "model/school/EcritureEleves.h"
#include "model/student/Class_Eleve.h"

using namespace EcritureEleves;

namespace {

// The class code that marks a study as the reception class itself: IntegreEleveDaspa compares the
// open study with it, and SetClasseDaspa searches the year's rows by it.
const QString kClasseDaspa = QStringLiteral("DASPA");

// The pupil's study record is read again at its next use: its open row
// changed.
void RelitEtude(TEleve &eleve)
{
    // The date is blanked on a local copy, so it takes effect only once SetEtude hands the copy
    // back. The empty INSCRIPTION_DATE alone serves as the mark; the other fields are handed back
    // with their old values.
    tEtudeEleve etude = eleve.GetEtude();
    etude.INSCRIPTION_DATE = TDateTime();
    eleve.SetEtude(etude);
}

// Callers run this before they open their transaction, so an unknown id stops them with nothing
// written, and afterwards they can use the pointer without testing it.
TEleve *EleveDaspaRequis(const TEcole &ecole, int eleveId)
{
    TEleve *eleve = ecole.GetEleveById(eleveId);
    if (!eleve)
        throw Exception(QStringLiteral("Aucun élève n'a été trouvé"));
    return eleve;
}

// The study rows of a class, grid, site and sub-class, NULL and blank alike;
// a blank grid or site of the DASPA class (a pupil who moved on from one
// integration to another keeps no DASPA grid) matches any.
QString FiltreClasse(bool toleranceVide, const QString &grille, const QString &site)
{
    // Class and sub-class are tested in both modes. With toleranceVide set, a blank grid and site
    // "A", the text contains :sCodeImplantation but no :sGrilleCode. Without toleranceVide both
    // conditions stay, and a blank grid then finds only rows whose grid is NULL or blank.
    QString sql = QStringLiteral("CLASSE_CODE = :sClasseCode AND COALESCE(SOUS_CLASSE, '') = :sSousClasse");
    if (!toleranceVide || !grille.isEmpty())
        sql += QStringLiteral(" AND COALESCE(GRILLE_CODE, '') = :sGrilleCode");
    if (!toleranceVide || !site.isEmpty())
        sql += QStringLiteral(" AND COALESCE(CODE_IMPLANTATION, '') = :sCodeImplantation");
    return sql;
}

// Binds what FiltreClasse wrote, so the SQL text must be complete before this call. The grid and
// site parameters may be absent, hence the FindParam tests. The filter compares with '', so a
// blank value has to arrive as empty text: a comparison with NULL would match no row.
void LieClasse(TQuery &q, const QString &classe, const QString &grille, const QString &site,
               const QString &sousClasse)
{
    Texte(q, "sClasseCode", classe, false);
    Texte(q, "sSousClasse", sousClasse, false);
    if (q.FindParam(QStringLiteral("sGrilleCode")))
        Texte(q, "sGrilleCode", grille, false);
    if (q.FindParam(QStringLiteral("sCodeImplantation")))
        Texte(q, "sCodeImplantation", site, false);
}

} // namespace

// Ends the pupil's open study, inserts a new one for the ordinary class with the DASPA class noted
// beside it, then brings the loaded pupil into line. The noted class is what
// ChangeClasseIntegration and AnnuleIntegration later search by.
void TEcole::IntegreEleveDaspa(int eleveId, const QString &codeImplantation, const QString &classeCode,
                               const QString &grilleCode, const QString &sousClasse,
                               TDateTime dateIntegration)
{
    // A class change: a year shown read-only keeps its studies.
    ExigeDroit({.AnneePassee = AnneePassee});
    TEleve *eleve = EleveDaspaRequis(*this, eleveId);
    // Taken before anything is written: the new row copies its enrolment date, religion, languages
    // and CODE_INTEXT from the study that is about to be closed.
    const tEtudeEleve etude = eleve->GetEtude();
    // From the reception class itself, or moving on from another
    // integration: the pupil keeps the DASPA class he came from.
    const bool depuisDaspa = etude.CLASSE_CODE == kClasseDaspa;
    const QString classeDaspa = depuisDaspa ? etude.CLASSE_CODE : eleve->CLASSE_CODE_DASPA;
    const QString grilleDaspa = depuisDaspa ? etude.GRILLE_CODE : QString();
    const QString sousClasseDaspa = depuisDaspa ? etude.SOUS_CLASSE : eleve->SOUS_CLASSE_DASPA;
    const QString siteDaspa = etude.CODE_IMPLANTATION;
    // Without its time part, the date gives whole days on both sides: for an integration on 10
    // October the old study is closed with 9 October and the new one starts on 10 October.
    const TDateTime jour = DateOnly(dateIntegration);
    // Read once, so that the closing and the new row are given the same stamp. AnnuleIntegration
    // later finds the DASPA row to reopen by its latest DATE_MAJ.
    const TDateTime maj = GetDateServeur();

    EnTransaction([&] {
        // This has to come before the insertion. The call names only the pupil and the year, not a
        // row, so a new row already present and open could not be told from the old one.
        FermeEtudeOuverte(eleveId, AnneeScolaire, jour - 1, maj);
        TQueryInternal q;
        // DATE_SORTIE is not among the columns: the new row counts as the pupil's open study as
        // long as that column is NULL, which is the test ChangeClasseIntegration and
        // SetClasseDaspa make.
        q.SQL().Add(QStringLiteral(
            "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, CLASSE_CODE, GRILLE_CODE, CODE_IMPLANTATION, "
            "INSCRIPTION_DATE, "
            "SOUS_CLASSE, CODE_RELIGION, CODE_LANGUE, CODE_LANGUE_2, CODE_LANGUE_3, CODE_INTEXT, "
            "DATE_INS_CLASSE, "
            "DATE_MAJ, CLASSE_CODE_DASPA, GRILLE_CODE_DASPA, SOUS_CLASSE_DASPA, CODE_IMPLANTATION_DASPA, "
            "DATE_INTEGRATION, ANNEE_SCOLAIRE) VALUES (:iEtudeId, :iEleveId, :sClasseCode, :sGrilleCode, "
            ":sCodeImplantation, :dtInscription, :sSousClasse, :sCodeReligion, :sCodeLangue1, :sCodeLangue2, "
            ":sCodeLangue3, :sCodeIntExt, :dtDateInsClasse, :dtMaj, :sClasseCodeDaspa, :sGrilleCodeDaspa, "
            ":sSousClasseDaspa, :sCodeImplantationDaspa, :dtDateIntegration, :iAnneeScolaire)"));
        Entier(q, "iEtudeId", NouvelleEtudeId());
        Entier(q, "iEleveId", eleveId);
        Texte(q, "sClasseCode", classeCode);
        Texte(q, "sGrilleCode", grilleCode);
        Texte(q, "sCodeImplantation", codeImplantation);
        // The enrolment date is carried over and not replaced by the day of the integration, which
        // goes into DATE_INS_CLASSE and DATE_INTEGRATION. ModifieDatesEtude also keeps one
        // enrolment date for all rows of the pupil's year.
        Date(q, "dtInscription", etude.INSCRIPTION_DATE);
        Texte(q, "sSousClasse", sousClasse);
        Texte(q, "sCodeReligion", etude.CODE_RELIGION);
        Texte(q, "sCodeLangue1", etude.CODE_LANGUE);
        Texte(q, "sCodeLangue2", etude.CODE_LANGUE_2);
        Texte(q, "sCodeLangue3", etude.CODE_LANGUE_3);
        Texte(q, "sCodeIntExt", etude.CODE_INTEXT);
        Date(q, "dtDateInsClasse", jour);
        Date(q, "dtMaj", maj);
        Texte(q, "sClasseCodeDaspa", classeDaspa);
        Texte(q, "sGrilleCodeDaspa", grilleDaspa);
        Texte(q, "sSousClasseDaspa", sousClasseDaspa);
        Texte(q, "sCodeImplantationDaspa", siteDaspa);
        Date(q, "dtDateIntegration", jour);
        Entier(q, "iAnneeScolaire", AnneeScolaire);
        q.ExecSQL();
        return true;
    });
    // The pupil stays in its class of the loaded year, with the DASPA class
    // the next moves and the cancellation look for.
    eleve->CLASSE_CODE_DASPA = classeDaspa;
    // The loaded pupil is changed only after the transaction has returned, so an exception in it
    // leaves these fields as they were.
    eleve->GRILLE_CODE_DASPA = grilleDaspa;
    eleve->SOUS_CLASSE_DASPA = sousClasseDaspa;
    eleve->CODE_IMPLANTATION_DASPA = siteDaspa;
    eleve->DATE_INTEGRATION = jour;
    RelitEtude(*eleve);
}

// Moves an integrated pupil to another ordinary class by rewriting his open row in place: no row
// is closed or added, and the former integration class is not kept. The DASPA columns are left
// alone, so a later cancellation still knows which class to return to.
void TEcole::ChangeClasseIntegration(int eleveId, const QString &codeImplantation, const QString &classeCode,
                                     const QString &grilleCode, const QString &sousClasse,
                                     TDateTime dateDebut)
{
    ExigeDroit({.AnneePassee = AnneePassee});
    TEleve *eleve = EleveDaspaRequis(*this, eleveId);
    const TDateTime jour = DateOnly(dateDebut);
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("UPDATE ETUDES SET CLASSE_CODE = :sClasseCode, GRILLE_CODE = :sGrilleCode, "
                       "CODE_IMPLANTATION = :sCodeImplantation, SOUS_CLASSE = :sSousClasse, DATE_INS_CLASSE "
                       "= :dtDateInsClasse, "
                       "DATE_MAJ = :dtMaj, DATE_INTEGRATION = :dtDateIntegration WHERE ELEVE_ID = :iEleveId "
                       "AND DATE_SORTIE IS NULL AND CLASSE_CODE_DASPA = :sClasseCodeDaspa AND ANNEE_SCOLAIRE "
                       "= :iAnneeScolaire"));
    Texte(q, "sClasseCode", classeCode);
    Texte(q, "sGrilleCode", grilleCode);
    Texte(q, "sCodeImplantation", codeImplantation);
    Texte(q, "sSousClasse", sousClasse);
    Date(q, "dtDateInsClasse", jour);
    Date(q, "dtMaj", GetDateServeur());
    Date(q, "dtDateIntegration", jour);
    Entier(q, "iEleveId", eleveId);
    // This equality keeps ordinary studies out: a row whose CLASSE_CODE_DASPA is NULL can never
    // satisfy it, even when it is the pupil's open row.
    Texte(q, "sClasseCodeDaspa", eleve->CLASSE_CODE_DASPA);
    Entier(q, "iAnneeScolaire", AnneeScolaire);
    EnTransaction([&] {
        q.ExecSQL();
        // No row means that the pupil has no open integration this year. The test stands inside
        // the transaction so that the exception leaves it before it returns true.
        if (q.RowsAffected() < 1)
            throw Exception(QStringLiteral("Cet élève n'est intégré dans aucune classe cette année : "
                                           "rien n'a été modifié."));
        return true;
    });
    // Only the date needs updating here, since the move keeps the DASPA class, grid, site and
    // sub-class the pupil was loaded with.
    eleve->DATE_INTEGRATION = jour;
    RelitEtude(*eleve);
}

// Deletes the integration row and reopens the DASPA row it replaced. The arguments describe the
// integration class to remove; the DASPA class to return to is taken from the loaded pupil. Both
// steps share one transaction, because a deletion without the reopening would leave the pupil with
// no current study.
void TEcole::AnnuleIntegration(int eleveId, const QString &codeImplantation, const QString &classeCode,
                               const QString &grilleCode, const QString &sousClasse)
{
    ExigeDroit({.AnneePassee = AnneePassee});
    TEleve *eleve = EleveDaspaRequis(*this, eleveId);
    const QString classeDaspa = eleve->CLASSE_CODE_DASPA;
    const QString grilleDaspa = eleve->GRILLE_CODE_DASPA;
    const QString siteDaspa = eleve->CODE_IMPLANTATION_DASPA;
    const QString sousClasseDaspa = eleve->SOUS_CLASSE_DASPA;

    EnTransaction([&] {
        // Only this year's integration row: the pupil's earlier rows in that
        // class are his history.
        TQueryInternal d;
        // The filter is strict here, as it selects rows to delete: a blank grid or site matches
        // only blank ones and does not widen the deletion. The test on DATE_INTEGRATION spares an
        // ordinary study in the same class.
        d.SQL().Add(
            QStringLiteral("DELETE FROM ETUDES WHERE ELEVE_ID = :iEleveId AND ANNEE_SCOLAIRE = :iAnnee "
                           "AND DATE_INTEGRATION IS NOT NULL AND ") +
            FiltreClasse(false, grilleCode, codeImplantation));
        Entier(d, "iEleveId", eleveId);
        Entier(d, "iAnnee", AnneeScolaire);
        LieClasse(d, classeCode, grilleCode, codeImplantation, sousClasse);
        d.ExecSQL();
        if (d.RowsAffected() < 1)
            throw Exception(
                QStringLiteral("Aucune intégration de cet élève dans cette classe n'a été trouvée "
                               "cette année : rien n'a été modifié."));

        // The DASPA row closed last becomes current again.
        const QString filtreDaspa = FiltreClasse(true, grilleDaspa, siteDaspa);
        // The search and the update below share the same filter text, so the stamp found belongs
        // to a row the update can reach. The integration row is already deleted and cannot supply
        // the maximum.
        TQueryInternal m;
        m.SetRequestLive(false);
        m.SQL().Add(QStringLiteral("SELECT MAX(DATE_MAJ) FROM ETUDES WHERE ELEVE_ID = :iEleveId "
                                   "AND ANNEE_SCOLAIRE = :iAnnee AND ") +
                    filtreDaspa);
        Entier(m, "iEleveId", eleveId);
        Entier(m, "iAnnee", AnneeScolaire);
        LieClasse(m, classeDaspa, grilleDaspa, siteDaspa, sousClasseDaspa);
        m.Open();
        // MAX without GROUP BY returns one row even when nothing matches, and its value is then
        // NULL. The null test is therefore what detects a missing DASPA row; testing for an empty
        // result would not.
        const TDateTime dernier = m.Fields(0).IsNull() ? TDateTime() : m.Fields(0).AsDateTime();
        if (dernier.IsZero())
            throw Exception(QStringLiteral("La classe DASPA de cet élève n'a pas été retrouvée cette année : "
                                           "l'intégration n'a pas été annulée."));
        // One second as a fraction of a day, 1/86400. The stamp is looked for within a second on
        // either side, as an exact comparison could miss it through rounding: for 10:15:30 the
        // range runs from 10:15:29 to 10:15:31.
        const TDateTime seconde = TDateTime::EncodeTime(0, 0, 1);
        TQueryInternal u;
        u.SQL().Add(
            QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = NULL WHERE ELEVE_ID = :iEleveId "
                           "AND ANNEE_SCOLAIRE = :iAnnee AND DATE_MAJ >= :dtDebut AND DATE_MAJ <= :dtFin "
                           "AND ") +
            filtreDaspa);
        Entier(u, "iEleveId", eleveId);
        Entier(u, "iAnnee", AnneeScolaire);
        Date(u, "dtDebut", dernier - seconde.Value());
        Date(u, "dtFin", dernier + seconde.Value());
        LieClasse(u, classeDaspa, grilleDaspa, siteDaspa, sousClasseDaspa);
        u.ExecSQL();
        return true;
    });
    eleve->DATE_INTEGRATION = TDateTime();
    RelitEtude(*eleve);
}

// Corrects the noted DASPA class without moving the pupil. The first update writes it on his open
// row, the second carries grid and sub-class to the DASPA row itself, both with the same stamp.
// Neither counts its rows, so a pupil without a matching row raises no error.
void TEcole::SetClasseDaspa(int eleveId, const QString &classeCode, const QString &grilleCode,
                            const QString &sousClasse)
{
    // Unlike the three class moves above, this check is not given AnneePassee, and neither is the
    // one in ModifieDatesEtude.
    ExigeDroit();
    EleveDaspaRequis(*this, eleveId);
    const TDateTime maj = GetDateServeur();
    EnTransaction([&] {
        TQueryInternal a;
        a.SQL().Add(QStringLiteral(
            "UPDATE ETUDES SET CLASSE_CODE_DASPA = :sClasseCode, SOUS_CLASSE_DASPA = :sSousClasse, DATE_MAJ "
            "= :dtMaj "
            "WHERE ELEVE_ID = :iEleveId AND DATE_SORTIE IS NULL AND ANNEE_SCOLAIRE = :iAnneeScolaire"));
        Texte(a, "sClasseCode", classeCode);
        Texte(a, "sSousClasse", sousClasse);
        Date(a, "dtMaj", maj);
        Entier(a, "iEleveId", eleveId);
        Entier(a, "iAnneeScolaire", AnneeScolaire);
        a.ExecSQL();

        // The pupil's last DASPA row of the year takes the file's grid and
        // sub-class.
        TQueryInternal b;
        // A genuine DASPA row has the DASPA code as its class and no CLASSE_CODE_DASPA. Both
        // conditions are repeated outside the subquery because a stamp does not identify one row:
        // IntegreEleveDaspa uses the same one for the closing and for the new row, and the
        // integration row must not receive these values.
        b.SQL().Add(QStringLiteral(
            "UPDATE ETUDES SET SOUS_CLASSE = :sSousClasse, GRILLE_CODE = :sGrilleCode, DATE_MAJ = :dtMaj "
            "WHERE ELEVE_ID = :iEleveId AND ANNEE_SCOLAIRE = :iAnneeScolaire AND DATE_MAJ IN "
            "(SELECT MAX(E2.DATE_MAJ) FROM ETUDES E2 WHERE E2.ELEVE_ID = :iEleveId "
            "AND E2.ANNEE_SCOLAIRE = :iAnneeScolaire AND E2.CLASSE_CODE_DASPA IS NULL "
            "AND E2.CLASSE_CODE = :sDaspa) AND CLASSE_CODE_DASPA IS NULL AND CLASSE_CODE = :sDaspa"));
        Texte(b, "sSousClasse", sousClasse);
        Texte(b, "sGrilleCode", grilleCode);
        Date(b, "dtMaj", maj);
        Entier(b, "iEleveId", eleveId);
        Entier(b, "iAnneeScolaire", AnneeScolaire);
        Texte(b, "sDaspa", kClasseDaspa);
        b.ExecSQL();
        return true;
    });
}

// Changes the dates of one study, then realigns the enrolment date of the pupil's whole year. The
// row is recognised by pupil, year and the two original dates in etude, so these must be the dates
// as stored: if they have changed in the meantime, the first update finds nothing.
void TEcole::ModifieDatesEtude(int eleveId, const tEtudeEleve &etude, TDateTime dateInsClasse,
                               TDateTime dateSortie)
{
    ExigeDroit();
    TEleve *eleve = EleveDaspaRequis(*this, eleveId);
    bool inscriptionChangee = false;
    EnTransaction([&] {
        TQueryInternal a;
        // An empty original date is NULL in the row: "= NULL" would find nothing.
        a.SQL().Add(QStringLiteral(
                        "UPDATE ETUDES SET DATE_INS_CLASSE = :dtDateInsClasse, DATE_SORTIE = :dtDateSortie "
                        "WHERE ELEVE_ID = :iEleveId AND ANNEE_SCOLAIRE = :iAnneeScolaire AND ") +
                    (etude.DATE_INS_CLASSE.IsZero()
                         ? QStringLiteral("DATE_INS_CLASSE IS NULL")
                         : QStringLiteral("DATE_INS_CLASSE = :dtDateInsClasseOri")) +
                    QStringLiteral(" AND ") +
                    (etude.DATE_SORTIE.IsZero() ? QStringLiteral("DATE_SORTIE IS NULL")
                                                : QStringLiteral("DATE_SORTIE = :dtDateSortieClasseOri")));
        Date(a, "dtDateInsClasse", dateInsClasse);
        // An exit date of zero or below stands for no exit and is passed on as an empty date.
        Date(a, "dtDateSortie", dateSortie.Value() > 0 ? dateSortie : TDateTime());
        Entier(a, "iEleveId", eleveId);
        Entier(a, "iAnneeScolaire", AnneeScolaire);
        // These two tests must stay in step with the ones that built the SQL: the parameter exists
        // only when the original date is not empty.
        if (!etude.DATE_INS_CLASSE.IsZero())
            Date(a, "dtDateInsClasseOri", etude.DATE_INS_CLASSE);
        if (!etude.DATE_SORTIE.IsZero())
            Date(a, "dtDateSortieClasseOri", etude.DATE_SORTIE);
        a.ExecSQL();

        // Every row of the pupil's year starts on his first day in a class
        // of the year.
        const QString premier =
            QStringLiteral("(SELECT MIN(COALESCE(E2.DATE_INS_CLASSE, E2.INSCRIPTION_DATE)) FROM ETUDES E2 "
                           "WHERE E2.ELEVE_ID = :iEleveId AND E2.ANNEE_SCOLAIRE = :iAnneeScolaire)");
        // Runs after the first update so that the minimum sees the new class date. With class
        // dates of 1 September and 10 October, moving the first to 4 September gives both rows an
        // enrolment date of 4 September. A row without a class date counts with its own enrolment
        // date.
        TQueryInternal b;
        // Rows already holding the right date are left out, so the row count tells whether
        // anything really changed. The last condition covers a year without any date: the minimum
        // is then NULL, and rows going from NULL to NULL would otherwise count as changed.
        b.SQL().Add(QStringLiteral("UPDATE ETUDES SET INSCRIPTION_DATE = ") + premier +
                    QStringLiteral(" WHERE ELEVE_ID = :iEleveId AND ANNEE_SCOLAIRE = :iAnneeScolaire AND "
                                   "(INSCRIPTION_DATE IS NULL OR INSCRIPTION_DATE <> ") +
                    premier + QStringLiteral(") AND ") + premier + QStringLiteral(" IS NOT NULL"));
        Entier(b, "iEleveId", eleveId);
        Entier(b, "iAnneeScolaire", AnneeScolaire);
        b.ExecSQL();
        inscriptionChangee = b.RowsAffected() > 0;
        return true;
    });
    if (inscriptionChangee)
        RelitEtude(*eleve);
}

namespace {

// The DASPA report card's two models: the current one, then the older one.
constexpr int kModelesBulletinDaspa[] = {308, 801};

} // namespace

// Fills the table with the periods numbered below 4, from the year before the loaded one onwards.
// For 2023 that is 2022 and 2023, and three periods in each take up the six places. Entries not
// filled keep their blank value.
void TEcole::ChargePeriodesDaspa(TPeriodeDaspa (&periodes)[6])
{
    for (TPeriodeDaspa &p : periodes)
        p = TPeriodeDaspa();
    // The models are tried in order and the first one with any period supplies the whole table.
    // Periods of the two are never mixed.
    for (int modele : kModelesBulletinDaspa) {
        // One entry per year and period, whatever the dates of the class
        // definitions: the earliest start, the latest end.
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral(
            "SELECT BULLETIN_CLASSE.ANNEESCOLAIRE, P.PERIODENUM, MIN(P.DATE_DEBUT), MAX(P.DATE_FIN) "
            "FROM BULLETIN_CLASSE, BULLETIN_CLASSE_PERIODE P WHERE BULLETIN_CLASSE.MODELEID = :iModele "
            "AND BULLETIN_CLASSE.BULLETINCLASSEID = P.BULLETINCLASSEID AND P.PERIODENUM < :iPeriodeMax "
            "AND BULLETIN_CLASSE.ANNEESCOLAIRE >= :iAnnee "
            "GROUP BY BULLETIN_CLASSE.ANNEESCOLAIRE, P.PERIODENUM "
            "ORDER BY BULLETIN_CLASSE.ANNEESCOLAIRE, P.PERIODENUM"));
        Entier(q, "iModele", modele);
        Entier(q, "iPeriodeMax", 4);
        Entier(q, "iAnnee", AnneeScolaire - 1);
        q.Open();
        if (q.IsEmpty())
            continue;
        int n = 0;
        for (q.First(); !q.Eof(); q.Next(), ++n) {
            // Tested before the entry is taken, so a seventh row raises the exception instead of
            // writing past the array.
            if (n == 6)
                throw Exception(QStringLiteral("Le nombre maximal de périodes (6) a été dépassé. "
                                               "Veuillez contacter votre responsable Quio."));
            TPeriodeDaspa &p = periodes[n];
            p.AnneeScolaire = q.Fields(0).AsInteger();
            p.Periode = q.Fields(1).AsInteger();
            p.DateDebut = q.Fields(2).IsNull() ? TDateTime() : q.Fields(2).AsDateTime();
            p.DateFin = q.Fields(3).IsNull() ? TDateTime() : q.Fields(3).AsDateTime();
            // Two periods of a year never share a day: a period starting on
            // or before the end of the one before starts the day after it.
            if (n > 0) {
                // The ORDER BY makes the entry before this one the preceding period. If it ends on
                // 15 December and this one also starts on 15 December, the start becomes 16
                // December. The first period of a new year is not compared with the last of the
                // year before.
                const TPeriodeDaspa &avant = periodes[n - 1];
                if (avant.AnneeScolaire == p.AnneeScolaire && p.DateDebut <= avant.DateFin)
                    p.DateDebut = avant.DateFin + 1;
            }
        }
        return;
    }
}

// Blanks the result first, so a period that is not found comes back as a blank entry without an
// error. All periods are loaded even for one, because a start date may be shifted by the end of
// the period before it.
void TEcole::GetPeriodeDaspa(int anneeScolaire, int periode, TPeriodeDaspa &resultat)
{
    resultat = TPeriodeDaspa();
    TPeriodeDaspa periodes[6];
    ChargePeriodesDaspa(periodes);
    for (const TPeriodeDaspa &p : periodes)
        if (p.AnneeScolaire == anneeScolaire && p.Periode == periode) {
            resultat = p;
            return;
        }
}
