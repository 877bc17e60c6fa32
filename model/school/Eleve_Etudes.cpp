// The writers of the pupil's study rows (ETUDES) and its study history:
// members of the student object that need the school year's bounds.

#include "model/school/QUIOCLASSE.h"
#include "model/school/EcritureEleves.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/MajConditionnee.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "model/student/Class_Eleve.h"
#include "model/student/EcritureEleve.h"

using namespace EcritureEleve;

namespace {

// "DATE_x IS NULL" for a zero date, else "DATE_x = :param" (bound by the
// caller with LieDate): "= NULL" would find nothing.
QString EtudesEleveCondDate(const char *colonne, const char *param, TDateTime date)
{
    // A zero date leaves no placeholder in the text, so every caller binds the parameter only
    // after testing the date with IsZero.
    return date.IsZero() ? QStringLiteral("%1 IS NULL").arg(QLatin1String(colonne))
                         : QStringLiteral("%1 = :%2").arg(QLatin1String(colonne), QLatin1String(param));
}

// The cached row keeps these flags as text, so the new value goes into it as "1" or "0" although
// the page hands a bool.
QString EtudesEleveDrapeau(bool actif)
{
    return actif ? QStringLiteral("1") : QStringLiteral("0");
}

// Each row `where` selects, its columns written over the values the page
// shows (core/MajConditionnee.h); the rows found.
int EtudesEleveMajAffichee(const QString &where, const std::function<void(TQuery &)> &lie,
                           const QList<TColonneAffichee> &colonnes)
{
    // Works in two steps: `where` only picks the keys, then each row is updated by its own
    // ETUDE_ID. The condition may therefore be a plain filter or a subselect, as the callers use
    // both.
    TQueryInternal s;
    s.SetRequestLive(false);
    s.SQL().Add(QStringLiteral("SELECT ETUDE_ID FROM ETUDES WHERE ") + where);
    // The caller binds exactly the parameters its `where` names, since this helper knows nothing
    // of them.
    lie(s);
    s.Open();
    int lignes = 0;
    // A row that has gone between the SELECT and its own write comes back as LigneAbsente and is
    // not counted. With two rows selected and one gone, the result is 1.
    for (; !s.Eof(); s.Next())
        if (MajConditionnee(QStringLiteral("ETUDES"), {{QStringLiteral("ETUDE_ID"), s.Fields(0).AsInteger()}},
                            colonnes) != TMajConditionnee::LigneAbsente)
            ++lignes;
    return lignes;
}

// The open row of the pupil's year: the row the year's writers change.
const QString kEtudesEleveLigneOuverte =
    QStringLiteral("ELEVE_ID = :nEleveId AND ANNEE_SCOLAIRE = :nAnnee AND DATE_SORTIE IS NULL");

} // namespace

// Moves the exit date from the value this object holds to `date`, then brings the object and its
// cached row into line. The old date is part of the WHERE: for a pupil held as still enrolled, the
// row must still have DATE_SORTIE NULL, and if another user has already closed it the UPDATE
// touches no row. A zero `date` stands for no exit.
void TEleve::SetDateSortie(TDateTime date)
{
    // Copied before the write because DATE_SORTIE is overwritten below, while the old value is
    // still needed to compare with the cached row.
    const TDateTime ancienne = DATE_SORTIE;
    // Read once, so that the table and the cached row carry the same change time.
    const TDateTime maj = DataModule1->GetServerDateTime();
    Ecrit(
        [&] {
            TQueryInternal q;
            q.SQL().Add(QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = :dSortie, DATE_MAJ = :dMaj "
                                       "WHERE ELEVE_ID = :nEleveId AND ANNEE_SCOLAIRE = :nAnnee AND ") +
                        EtudesEleveCondDate("DATE_SORTIE", "dAncienne", ancienne));
            LieDate(q, "dSortie", date);
            LieDate(q, "dMaj", maj);
            q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
            q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(AnneeScolaire);
            // With no former date the condition is "IS NULL" and :dAncienne does not exist in the
            // statement.
            if (!ancienne.IsZero())
                LieDate(q, "dAncienne", ancienne);
            q.ExecSQL();
            // Zero here means that no row of the year still had the former exit date; the message
            // below is worded for that case.
            return q.RowsAffected();
        },
        QStringLiteral("Cet élève n'etait déjà plus inscrit dans l'établissement."));
    // The members change only after Ecrit has returned, so an exception leaving it keeps the
    // object as it was loaded.
    DATE_SORTIE = date;
    // The cached row may be another study row than the one just changed. It follows only when it
    // held the same former exit date.
    if (m_etude.Value().DATE_SORTIE == ancienne) {
        m_etude->DATE_SORTIE = date;
        m_etude->DATE_MAJ = maj;
    }
    // With a school year at hand the exit mark is worked out against the end of that year; without
    // one, any exit date marks the pupil as gone.
    if (Ecole)
        MarqueSortie(Ecole->GetDateFinAnnee());
    else
        FlgSortie = !date.IsZero();
}

// Finds the row by the pupil, the enrolment date and the exit date, not by the year. One match is
// updated; two or more raise an exception; none falls back on the open row of the year, unless
// anneePassee is set, in which case nothing is written. The two dates only serve to find the row
// and are not changed.
void TEleve::SetInfosEtude(bool anneePassee, bool dispense, TDateTime dateInscription, TDateTime dateSortie,
                           TDateTime dateLibre, bool ignorePhase, bool demandeRecouvrement, bool libre)
{
    // The same condition text serves the count and the update, so both look at the same set of
    // rows.
    const QString parDates = QStringLiteral("ELEVE_ID = :nEleveId AND ") +
                             EtudesEleveCondDate("INSCRIPTION_DATE", "dInscription", dateInscription) +
                             QStringLiteral(" AND ") +
                             EtudesEleveCondDate("DATE_SORTIE", "dSortie", dateSortie);
    // Goes with parDates: a zero date became "IS NULL" there and has no parameter to bind. It is
    // passed to both queries, hence a named lambda.
    auto lieDates = [&](TQuery &q) {
        q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
        if (!dateInscription.IsZero())
            LieDate(q, "dInscription", dateInscription);
        if (!dateSortie.IsZero())
            LieDate(q, "dSortie", dateSortie);
    };
    // Both values depend on `libre`. With libre false, a dateLibre of 1 March and a recovery
    // request are dropped: the date is written as empty and the request as false.
    const TDateTime libreLe = libre ? dateLibre : TDateTime();
    const bool recouvrement = libre && demandeRecouvrement;
    // What the page shows is the cached row of the year.
    const tEtudeEleve vu = GetEtude();
    // A zero date becomes an invalid QVariant, so that "no date" is not compared or written as a
    // real day.
    const auto date = [](TDateTime d) { return d.IsZero() ? QVariant() : QVariant(d.ToDateTime()); };
    // Each entry gives the column, the label for the user, the value shown and the new value. The
    // flags ask for the Drapeau comparison because the two sides can differ in type: DISPENSE_CG
    // is text in the cached row and a bool in the argument.
    const QList<TColonneAffichee> colonnes{
        {QStringLiteral("DISPENSE_CG"), QStringLiteral("Dispensé des cours généraux"), vu.DISPENSE_CG, dispense,
         TComparaison::Drapeau},
        {QStringLiteral("DATE_LIBRE"), QStringLiteral("Eleve libre depuis le"), date(vu.DATE_LIBRE), date(libreLe)},
        {QStringLiteral("IGNORE_AN_PHASE"),
         QStringLiteral("Ne pas recopier les compétences seuils de l'année précédente"), vu.IGNORE_AN_PHASE,
         ignorePhase, TComparaison::Drapeau},
        {QStringLiteral("DEMANDE_RECOUVREMENT"), QStringLiteral("En demande de recouvrement"),
         vu.FlgDemandeRecouvrement, recouvrement, TComparaison::Drapeau}};
    // The count and the write run inside the same Ecrit call, so the choice of the row is made
    // just before it is changed.
    Ecrit([&] {
        TQueryInternal c;
        c.SetRequestLive(false);
        c.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ") + parDates);
        lieDates(c);
        c.Open();
        const int lignes = c.Fields(0).AsInteger();
        // The dates cannot tell those rows apart: which one to change is
        // not for the program to guess.
        if (lignes >= 2)
            throw Exception(QStringLiteral(
                "Impossible de modifier ces informations. Veuillez contacter votre support QUIO"));
        // For a past year the dates must find the row themselves. With no match this is still
        // true, the update then selects nothing and returns 0, and the open row is never touched
        // in its place.
        const bool parLigneTrouvee = lignes == 1 || anneePassee;
        if (parLigneTrouvee)
            return EtudesEleveMajAffichee(parDates, lieDates, colonnes);
        // Reached only when the dates match no row and the year is not a past one.
        return EtudesEleveMajAffichee(
            kEtudesEleveLigneOuverte,
            [&](TQuery &q) {
                q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
                q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(AnneeScolaire);
            },
            colonnes);
    });
    // The cached row takes the values actually written, libreLe and recouvrement, rather than the
    // raw arguments, so the next call compares with what the table holds.
    m_etude->DISPENSE_CG = EtudesEleveDrapeau(dispense);
    m_etude->DATE_LIBRE = libreLe;
    m_etude->FlgDateLibre = !libreLe.IsZero();
    m_etude->IGNORE_AN_PHASE = EtudesEleveDrapeau(ignorePhase);
    m_etude->FlgDemandeRecouvrement = recouvrement;
    // The pupil carries its own copy of this flag next to the cached row's; the two must change
    // together.
    FlgDateLibre = m_etude->FlgDateLibre;
}

// Writes the certificate date on the open row of the year or, when anneeCourante is false, on one
// closed or open row picked by class, grid, sub-class and enrolment date. A zero date clears the
// certificate.
void TEleve::SetDateCertificat(bool anneeCourante, TDateTime date)
{
    // Taken before the write: it gives both the keys of the row to look for and the certificate
    // date the page showed.
    const tEtudeEleve etude = GetEtude();
    Ecrit([&] {
        QString where;
        if (anneeCourante) {
            where = kEtudesEleveLigneOuverte;
        } else {
            // The shown class's row of that year that ended last: NULL exit
            // and change dates count as the latest on both servers.
            where = QStringLiteral("ETUDE_ID = (SELECT E.ETUDE_ID FROM ETUDES E WHERE E.ELEVE_ID = :nEleveId AND "
                                   "E.ANNEE_SCOLAIRE = :nAnnee AND COALESCE(E.CLASSE_CODE, '') = :sClasse AND "
                                   "COALESCE(E.GRILLE_CODE, '') = :sGrille AND COALESCE(E.SOUS_CLASSE, '') = "
                                   ":sSousClasse AND ") +
                    EtudesEleveCondDate("E.INSCRIPTION_DATE", "dInscription", etude.INSCRIPTION_DATE) +
                    QStringLiteral(" ORDER BY CASE WHEN E.DATE_SORTIE IS NULL THEN 0 ELSE 1 END, "
                                   "E.DATE_SORTIE DESC, CASE WHEN E.DATE_INS_CLASSE IS NULL THEN 0 ELSE 1 "
                                   "END, E.DATE_INS_CLASSE DESC, E.ETUDE_ID DESC LIMIT 1)");
        }
        return EtudesEleveMajAffichee(
            where,
            [&](TQuery &q) {
                // These parameters exist only in the subselect; the open-row condition names just
                // the pupil and the year.
                if (!anneeCourante) {
                    // The column side has its NULL replaced by COALESCE, so the parameter must not
                    // be null either: in SQL a comparison with NULL matches no row, and a row
                    // without a code would be missed. The grid and the sub-class follow the same
                    // rule.
                    q.ParamByName(QStringLiteral("sClasse"))
                        .SetAsString(etude.CLASSE_CODE.isNull() ? QStringLiteral("") : etude.CLASSE_CODE);
                    q.ParamByName(QStringLiteral("sGrille"))
                        .SetAsString(etude.GRILLE_CODE.isNull() ? QStringLiteral("") : etude.GRILLE_CODE);
                    q.ParamByName(QStringLiteral("sSousClasse"))
                        .SetAsString(etude.SOUS_CLASSE.isNull() ? QStringLiteral("") : etude.SOUS_CLASSE);
                    // As in the condition built above, a zero enrolment date has no placeholder.
                    if (!etude.INSCRIPTION_DATE.IsZero())
                        LieDate(q, "dInscription", etude.INSCRIPTION_DATE);
                }
                q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
                q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(AnneeScolaire);
            },
            {{QStringLiteral("DATE_CERTIFICAT"), QStringLiteral("Obtention du certificat"),
              etude.DATE_CERTIFICAT.IsZero() ? QVariant() : QVariant(etude.DATE_CERTIFICAT.ToDateTime()),
              date.IsZero() ? QVariant() : QVariant(date.ToDateTime())}});
    });
    m_etude->DATE_CERTIFICAT = date;
}

// Unlike the setters that are told which year they act on, this one reads it from Ecole. Without a
// school year attached, the pupil is treated as being in the current year and only an open row is
// changed.
void TEleve::SetCefaAnneeDegre(int anneeDegre)
{
    const bool anneePassee = Ecole && Ecole->AnneePassee;
    const int affiche = GetEtude().CEFA_ANNEE_DEGRE;
    Ecrit([&] {
        // A past year may have no open row left, so one row is chosen: a row without exit date
        // first, then the latest exit, then the highest ETUDE_ID. With exits on 15 January and 30
        // June, the row of 30 June is written.
        const QString where =
            anneePassee ? QStringLiteral("ETUDE_ID = (SELECT E.ETUDE_ID FROM ETUDES E WHERE E.ELEVE_ID = :nEleveId "
                                         "AND E.ANNEE_SCOLAIRE = :nAnnee ORDER BY CASE WHEN E.DATE_SORTIE IS NULL "
                                         "THEN 0 ELSE 1 END, E.DATE_SORTIE DESC, E.ETUDE_ID DESC LIMIT 1)")
                        : kEtudesEleveLigneOuverte;
        return EtudesEleveMajAffichee(
            where,
            [&](TQuery &q) {
                q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
                q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(AnneeScolaire);
            },
            {{QStringLiteral("CEFA_ANNEE_DEGRE"), QStringLiteral("Année de formation dans le degré"), affiche,
              anneeDegre}});
    });
    m_etude->CEFA_ANNEE_DEGRE = anneeDegre;
}

// Writes the languages, the former school and the titular in one go. Returns false, with the
// cached row unchanged, when the row is not found; the caller must then inform the user.
bool TEleve::SetEtudeAffichee(const QString &langue1, const QString &langue2, const QString &langue3,
                              const QString &ancienneEcole, int titulaireId)
{
    // Comes first so that a refused right stops the call before any query or change.
    ExigeDroit({.AnneePassee = Ecole && Ecole->AnneePassee});
    const tEtudeEleve vu = GetEtude();
    // Any value of zero or below means no titular: it is kept as 0 in memory and written as NULL
    // in the table.
    const int titulaire = titulaireId > 0 ? titulaireId : 0;
    const TDateTime maj = DataModule1->GetServerDateTime();
    // Carries the outcome out of the lambda, whose own bool result belongs to EnTransaction.
    bool absente = false;
    // The page tells the user itself, as for the row's first write.
    EcritureEleves::EnTransaction([&] {
        // The year's load does not keep the key: the row is the one the
        // year's writer of this page changes, the first open one.
        int etudeId = vu.ETUDE_ID;
        // The key found here stays local. The cached row keeps its missing key, so a later call
        // searches again.
        if (etudeId <= 0) {
            TQueryInternal l;
            l.SetRequestLive(false);
            // Should the year have several open rows, the lowest ETUDE_ID is taken, which makes
            // the choice the same at each call.
            l.SQL().Add(QStringLiteral("SELECT ETUDE_ID FROM ETUDES WHERE ") + kEtudesEleveLigneOuverte +
                        QStringLiteral(" ORDER BY ETUDE_ID LIMIT 1"));
            l.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
            l.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(AnneeScolaire);
            l.Open();
            if (l.IsEmpty()) {
                // A missing row is reported through `absente` alone; the lambda still returns
                // true, as on the normal path.
                absente = true;
                return true;
            }
            etudeId = l.Fields(0).AsInteger();
        }
        // ELEVE_ID is part of the key, so an ETUDE_ID that belongs to another pupil matches
        // nothing. DATE_MAJ goes in the separate last list because it has no shown value to be
        // compared with.
        absente = MajConditionnee(QStringLiteral("ETUDES"),
                                  {{QStringLiteral("ETUDE_ID"), etudeId}, {QStringLiteral("ELEVE_ID"), ELEVE_ID}},
                                  {{QStringLiteral("CODE_LANGUE"), QStringLiteral("Langue 1"), vu.CODE_LANGUE, langue1},
                                   {QStringLiteral("CODE_LANGUE_2"), QStringLiteral("Langue 2"), vu.CODE_LANGUE_2,
                                    langue2},
                                   {QStringLiteral("CODE_LANGUE_3"), QStringLiteral("Langue 3"), vu.CODE_LANGUE_3,
                                    langue3},
                                   {QStringLiteral("ANCIENNE_ECOLE"), QStringLiteral("Ancienne école"),
                                    vu.ANCIENNE_ECOLE, ancienneEcole},
                                   {QStringLiteral("TITULAIRE_ID"), QStringLiteral("Nom du titulaire"),
                                    vu.TITULAIRE_ID, titulaire > 0 ? QVariant(titulaire) : QVariant()}},
                                  {{QStringLiteral("DATE_MAJ"), maj.ToDateTime()}}) ==
                  TMajConditionnee::LigneAbsente;
        return true;
    });
    // Must precede the assignments below, or the cached row would show values that were never
    // stored.
    if (absente)
        return false;
    m_etude->CODE_LANGUE = langue1;
    m_etude->CODE_LANGUE_2 = langue2;
    m_etude->CODE_LANGUE_3 = langue3;
    m_etude->ANCIENNE_ECOLE = ancienneEcole;
    m_etude->TITULAIRE_ID = titulaire;
    return true;
}

// Changes the cached row only and sends nothing to the database. Mind the order of the arguments:
// the third language comes after the titular.
void TEleve::SetLanguesTitulaire(const QString &langue1, const QString &langue2, int titulaireId,
                                 const QString &langue3)
{
    m_etude->CODE_LANGUE = langue1;
    m_etude->CODE_LANGUE_2 = langue2;
    m_etude->CODE_LANGUE_3 = langue3;
    // The pages hand -1 for "no titular of its own".
    m_etude->TITULAIRE_ID = titulaireId > 0 ? titulaireId : 0;
}

// Reads the pupil's rows of all years, newest enrolment first, and stops at 49: for a longer
// history the oldest rows are left out.
QList<tEtudeEleve> TEleve::GetHistoriqueEtudes() const
{
    QList<tEtudeEleve> historique;
    // A pupil without a valid key has no rows to look for, so the empty list is returned without a
    // query.
    if (ELEVE_ID <= 0)
        return historique;
    TQueryInternal q;
    q.SetRequestLive(false);
    // LEFT JOINs: a row of a class the school no longer has stays in the
    // history. Newest first; a missing enrolment, class change or update
    // date counts as the oldest, a missing exit date (the row still open)
    // as the newest, alike on both servers.
    q.SQL().Add(QStringLiteral(
        "SELECT ETUDES.*, CLASSE.NIVEAU, CLASSE.TYPE_ENSEIGNEMENT, GRILLE.DESCRIPTIF FROM ETUDES "
        "LEFT JOIN CLASSE ON CLASSE.CLASSE_CODE = ETUDES.CLASSE_CODE "
        "LEFT JOIN GRILLE ON GRILLE.CLASSE_CODE = ETUDES.CLASSE_CODE AND GRILLE.GRILLE_CODE = "
        "ETUDES.GRILLE_CODE "
        "WHERE ETUDES.ELEVE_ID = :nEleveId ORDER BY "
        "CASE WHEN ETUDES.INSCRIPTION_DATE IS NULL THEN 1 ELSE 0 END, ETUDES.INSCRIPTION_DATE DESC, "
        "CASE WHEN ETUDES.DATE_INS_CLASSE IS NULL THEN 1 ELSE 0 END, ETUDES.DATE_INS_CLASSE DESC, "
        "CASE WHEN ETUDES.DATE_MAJ IS NULL THEN 1 ELSE 0 END, ETUDES.DATE_MAJ DESC, "
        "CASE WHEN ETUDES.DATE_SORTIE IS NULL THEN 0 ELSE 1 END, ETUDES.DATE_SORTIE DESC, "
        "ETUDES.ETUDE_ID DESC LIMIT 49"));
    q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
    q.Open();
    for (; !q.Eof(); q.Next())
        historique.append(LitEtude(q));
    return historique;
}

namespace {

// In the cached row 0 means "nothing chosen", which the table stores as NULL: 0 gives a null
// QVariant that still has the int type, 3 gives 3. Applied to both the shown and the new value, it
// keeps 0 and NULL from looking like a change.
QVariant EtudesEleveEntierOuNul(int valeur)
{
    return valeur == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(valeur);
}

// The row a decision is written on: the open row of the current year, else
// the year's row that ended last.
QString EtudesEleveLigneDecision(bool anneeCourante)
{
    // Both texts name the same two parameters, nEleveId and nAnnee, which lets EcritDecision bind
    // them without knowing which one it received. A new parameter in either would have to be bound
    // there.
    if (anneeCourante)
        return kEtudesEleveLigneOuverte;
    // The choice ignores the class, unlike the one made for the certificate: a pupil who changed
    // class during the year gets the decision on the row that ended last, or on one that has no
    // exit date.
    return QStringLiteral("ETUDE_ID = (SELECT E.ETUDE_ID FROM ETUDES E WHERE E.ELEVE_ID = :nEleveId AND "
                          "E.ANNEE_SCOLAIRE = :nAnnee ORDER BY CASE WHEN E.DATE_SORTIE IS NULL THEN 0 ELSE 1 "
                          "END, E.DATE_SORTIE DESC, E.ETUDE_ID DESC LIMIT 1)");
}

} // namespace

namespace {

// Common path of the decision setters below: it picks the row, binds the pupil and the year, and
// writes the given columns. It does not touch the cached row, which each setter updates once this
// has returned.
void EcritDecision(TEleve &eleve, bool anneeCourante, const QList<TColonneAffichee> &colonnes)
{
    Ecrit([&] {
        return EtudesEleveMajAffichee(
            EtudesEleveLigneDecision(anneeCourante),
            [&](TQuery &q) {
                q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(eleve.ELEVE_ID);
                q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(eleve.AnneeScolaire);
            },
            colonnes);
    });
}

// Pairs the shown and the new value of each decision field, so both arguments must be complete
// rows. SetResultat and ClearResultat share this list; a field added here must be set in both,
// otherwise its old value is simply written back.
QList<TColonneAffichee> ColonnesDecision(const tEtudeEleve &vu, const tEtudeEleve &nouveau)
{
    QList<TColonneAffichee> c{
        {QStringLiteral("RESULTAT"), QStringLiteral("Session"), EtudesEleveEntierOuNul(vu.RESULTAT),
         EtudesEleveEntierOuNul(nouveau.RESULTAT)},
        {QStringLiteral("TYPE_RESULTAT"), QStringLiteral("Décision"), EtudesEleveEntierOuNul(vu.TYPE_RESULTAT),
         EtudesEleveEntierOuNul(nouveau.TYPE_RESULTAT)},
        {QStringLiteral("RESTRICTIONS"), QStringLiteral("Restrictions"), vu.RESTRICTIONS, nouveau.RESTRICTIONS},
        {QStringLiteral("CONSEIL"), QStringLiteral("Conseil"), vu.CONSEIL, nouveau.CONSEIL},
        {QStringLiteral("ATTESTATION_ID"), QStringLiteral("Attestation"), EtudesEleveEntierOuNul(vu.ATTESTATION_ID),
         EtudesEleveEntierOuNul(nouveau.ATTESTATION_ID)},
        {QStringLiteral("FORME_SECTION_AUTORISE"), QStringLiteral("Formes et sections"),
         EtudesEleveEntierOuNul(vu.FORME_SECTION_AUTORISE), EtudesEleveEntierOuNul(nouveau.FORME_SECTION_AUTORISE)}};
    // The arrays count from 0 and the columns from 1: i = 0 gives RESTRICTION1,
    // RESTRICTION1_FORMESECTION, CONSEIL1 and CONSEIL1_FORMESECTION. Five rounds of four columns
    // add 20 to the 6 above.
    for (int i = 0; i < 5; ++i) {
        const QString r = QStringLiteral("RESTRICTION%1").arg(i + 1);
        const QString o = QStringLiteral("CONSEIL%1").arg(i + 1);
        // The text and its form-and-section column share one label, so the user sees them as the
        // same item.
        c << TColonneAffichee{r, r, vu.RESTRICTION_N[i], nouveau.RESTRICTION_N[i]}
          << TColonneAffichee{r + QStringLiteral("_FORMESECTION"), r,
                              EtudesEleveEntierOuNul(vu.RESTRICTION_N_FORMESECTION[i]),
                              EtudesEleveEntierOuNul(nouveau.RESTRICTION_N_FORMESECTION[i])}
          << TColonneAffichee{o, o, vu.CONSEIL_N[i], nouveau.CONSEIL_N[i]}
          << TColonneAffichee{o + QStringLiteral("_FORMESECTION"), o,
                              EtudesEleveEntierOuNul(vu.CONSEIL_N_FORMESECTION[i]),
                              EtudesEleveEntierOuNul(nouveau.CONSEIL_N_FORMESECTION[i])};
    }
    return c;
}

} // namespace

// The orientations come before the restrictions here, and likewise `conseil` before `restriction`;
// since the types are the same, swapped arguments would compile. The array references accept
// exactly five entries, which the loop below relies on.
void TEleve::SetResultat(int session, int typeResultat, const TRestriction (&orientations)[5],
                         const TRestriction (&restrictions)[5], int formesSections, int attestationId,
                         bool anneeCourante, const QString &conseil, const QString &restriction)
{
    const tEtudeEleve vu = GetEtude();
    // Starts from a full copy so that fields outside the decision, such as the motivation or the
    // reserve, survive when the whole cached row is replaced at the end.
    tEtudeEleve nouveau = vu;
    nouveau.RESULTAT = session;
    nouveau.TYPE_RESULTAT = typeResultat;
    nouveau.RESTRICTIONS = restriction;
    nouveau.CONSEIL = conseil;
    nouveau.ATTESTATION_ID = attestationId;
    nouveau.FORME_SECTION_AUTORISE = formesSections;
    for (int i = 0; i < 5; ++i) {
        nouveau.RESTRICTION_N[i] = restrictions[i].Texte;
        nouveau.RESTRICTION_N_FORMESECTION[i] = restrictions[i].FormeSection;
        // The orientations are stored in the CONSEIL columns.
        nouveau.CONSEIL_N[i] = orientations[i].Texte;
        nouveau.CONSEIL_N_FORMESECTION[i] = orientations[i].FormeSection;
    }
    // Written before the cached row is replaced: if an exception leaves this call, m_etude still
    // holds what the page shows.
    EcritDecision(*this, anneeCourante, ColonnesDecision(vu, nouveau));
    m_etude = nouveau;
}

// Empties the same fields that SetResultat fills and writes them through the same column list, the
// zeros becoming NULL. The motivation, the reserve flag and the stages are not part of it and keep
// their values.
void TEleve::ClearResultat(bool anneeCourante)
{
    const tEtudeEleve vu = GetEtude();
    tEtudeEleve nouveau = vu;
    nouveau.RESULTAT = 0;
    nouveau.TYPE_RESULTAT = 0;
    nouveau.RESTRICTIONS.clear();
    nouveau.CONSEIL.clear();
    nouveau.ATTESTATION_ID = 0;
    nouveau.FORME_SECTION_AUTORISE = 0;
    for (int i = 0; i < 5; ++i) {
        nouveau.RESTRICTION_N[i].clear();
        nouveau.RESTRICTION_N_FORMESECTION[i] = 0;
        nouveau.CONSEIL_N[i].clear();
        nouveau.CONSEIL_N_FORMESECTION[i] = 0;
    }
    EcritDecision(*this, anneeCourante, ColonnesDecision(vu, nouveau));
    m_etude = nouveau;
}

void TEleve::SetMotivation(bool anneeCourante, const QString &motivation)
{
    const tEtudeEleve vu = GetEtude();
    // A text made only of spaces counts as no motivation and becomes a null string. Any other text
    // is kept as typed, with its leading and trailing spaces.
    const QString texte = motivation.trimmed().isEmpty() ? QString() : motivation;
    EcritDecision(*this, anneeCourante,
                  {{QStringLiteral("MOTIVATION"), QStringLiteral("Motivation"), vu.MOTIVATION, texte}});
    m_etude->MOTIVATION = texte;
}

// Removing the reserve writes NULL and not 0, through EtudesEleveEntierOuNul; the cached row holds
// 0 for the same state.
void TEleve::SetSousReserve(bool anneeCourante, bool sousReserve)
{
    const tEtudeEleve vu = GetEtude();
    EcritDecision(*this, anneeCourante,
                  {{QStringLiteral("FLG_SOUS_RESERVE"), QStringLiteral("Décision sous réserve"),
                    EtudesEleveEntierOuNul(vu.FLG_SOUS_RESERVE), EtudesEleveEntierOuNul(sousReserve ? 1 : 0)}});
    m_etude->FLG_SOUS_RESERVE = sousReserve ? 1 : 0;
}

// A `valeur` of 0 clears the column to NULL; any other number is written unchanged, with no range
// check here.
void TEleve::SetStageEffectue(bool anneeCourante, int valeur)
{
    const tEtudeEleve vu = GetEtude();
    EcritDecision(*this, anneeCourante,
                  {{QStringLiteral("STAGE_EFFECTUE"), QStringLiteral("Stages effectués"),
                    EtudesEleveEntierOuNul(vu.STAGE_EFFECTUE), EtudesEleveEntierOuNul(valeur)}});
    m_etude->STAGE_EFFECTUE = valeur;
}
